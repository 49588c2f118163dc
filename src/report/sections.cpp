#include "report/sections.h"

const std::vector<Section>& reportSections() {
  static const std::vector<Section> sections = {
      {DifferenceKind::NewNode,
       "/SNEW",
       "Looking for new nodes in nodelist %s...\n\r",
       true,
       "\n\xFE New nodes in nodelist %s in comparison with nodelist %s:\n\n",
       "new",
       scanNewNodes,
       {}},
      {DifferenceKind::ExcommunicatedNode,
       "/SEXC",
       "Looking for excommunicated nodes in nodelist %s...\n\r",
       true,
       "\n\xFE Excommunicated nodes in nodelist %s in comparison with nodelist %s:\n\n",
       "excommunicated",
       scanExcommunicatedNodes,
       {}},
      // The counter's line is not blanked: the message overwrites it.
      {DifferenceKind::HubChange,
       "/SHUB",
       "Looking for nodes' hub changes in nodelist %s...\n\r",
       false,
       "\n\xFE Hub changes for nodes in nodelist %s in comparison with nodelist %s:\n\n",
       "hub_changes",
       scanHubChanges,
       {}},
      {DifferenceKind::LineChange,
       "/SLIN",
       "Looking for node lines changes in nodelist %s...\n\r",
       false,
       "\n\xFE Changes in node lines in nodelist %s in comparison with nodelist %s\n",
       "changed_lines",
       scanLineChanges,
       {}},
  };
  return sections;
}

const Section& sectionOf(DifferenceKind kind) { return reportSections()[indexOf(kind)]; }
