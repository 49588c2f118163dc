#include "console/console.h"
#include "report/parted_scan.h"
#include "report/reported_entries.h"
#include "report/scans.h"

void scanHubChanges(const ScanInput& input, const DifferenceSink& yield) {
  // No clearing first: the message overwrites the last counter from column 0.
  consolePrintf("Looking for nodes' hub changes in nodelist %s...\n\r", input.newer.name.c_str());
  const auto reportHubChange = [&](size_t k, ScanReaders& readers, std::vector<Difference>& found) {
    const NodeEntry& entry = input.newer.list.entries[k];
    const NodeEntry* older = hubChangeFrom(input.older.list, olderEntryOf(input.comparison, k), entry);
    if (!older) return;
    Difference difference;
    difference.kind = DifferenceKind::HubChange;
    difference.entry = entry;
    difference.olderEntry = *older;
    readReportedLine(input, readers.first, difference);
    found.push_back(std::move(difference));
  };
  scanReportedEntries(input.newer, reportHubChange, yield);
}
