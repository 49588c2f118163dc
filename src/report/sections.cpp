#include "report/sections.h"

#include <cstdlib>

const std::vector<Section>& reportSections() {
  static const std::vector<Section> sections = [] {
    std::vector<Section> rows = {
        newNodesSection(), excommunicatedNodesSection(), hubChangesSection(),    lineChangesSection(), movesSection(),
        summarySection(),  endpointChangesSection(),     reassignmentsSection(), faultsSection(),
    };
    // The records of each scan are kept at their kind's index.
    for (size_t k = 0; k < rows.size(); ++k)
      if (indexOf(rows[k].kind) != k) std::abort();
    return rows;
  }();
  return sections;
}

std::vector<bool> sectionDefaults() {
  std::vector<bool> on;
  for (const Section& section : reportSections()) on.push_back(section.onByDefault);
  return on;
}
