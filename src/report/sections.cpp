/*
 * Builds the table of sections once, on first use, and derives from it the default switches and
 * the display order. A row out of step with its kind's index aborts the program on that first use,
 * so a kind's index can be relied on to reach its row.
 */
#include "report/sections.h"

#include <cstdlib>
#include <utility>

const std::vector<Section>& reportSections() {
  static const std::vector<Section> sections = [] {
    std::vector<Section> rows = {
        newNodesSection(),        excommunicatedNodesSection(),
        hubChangesSection(),      lineChangesSection(),
        movesSection(),           netMovesSection(),
        summarySection(),         coordinatorChangesSection(),
        endpointChangesSection(), reassignmentsSection(),
        faultsSection(),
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

// Swapping the kinds at indexes 5 and 6 puts the net moves after the summary; the table itself
// keeps the order of the scans.
const std::vector<DifferenceKind>& shownOrder() {
  static const std::vector<DifferenceKind> order = [] {
    std::vector<DifferenceKind> kinds;
    for (const Section& section : reportSections()) kinds.push_back(section.kind);
    std::swap(kinds[indexOf(DifferenceKind::NetMove)], kinds[indexOf(DifferenceKind::NetSummary)]);
    return kinds;
  }();
  return order;
}
