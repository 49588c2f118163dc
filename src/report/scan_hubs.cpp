#include "console/console.h"
#include "nodelist/text_line.h"
#include "report/scans.h"

std::vector<Difference> scanHubChanges(const ScanInput& input) {
  std::vector<Difference> found;
  char buffer[lineBufferSize];
  const std::vector<NodeEntry>& entries = input.newer.list.entries;
  for (size_t k = 0; k < entries.size(); ++k) {
    const NodeEntry& entry = entries[k];
    if (const NodeEntry* older = hubChangeFrom(input.older.list, olderEntryOf(input.comparison, k), entry)) {
      Difference& difference = found.emplace_back();
      difference.kind = DifferenceKind::HubChange;
      difference.entry = entry;
      difference.olderEntry = *older;
      if (input.readLines) difference.line = lineAt(input.newer.bytes, entry.lineOffset, buffer);
    }
    showEntryProgress(entry.address);
  }
  return found;
}
