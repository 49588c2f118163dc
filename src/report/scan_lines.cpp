#include "console/console.h"
#include "nodelist/text_line.h"
#include "report/scans.h"

std::vector<Difference> scanLineChanges(const ScanInput& input) {
  std::vector<Difference> found;
  char olderBuffer[lineBufferSize];
  char newerBuffer[lineBufferSize];
  const std::vector<NodeEntry>& entries = input.newer.list.entries;
  for (size_t k = 0; k < entries.size(); ++k) {
    const NodeEntry& entry = entries[k];
    const NodeEntry* older = olderEntryOf(input.comparison, k);
    // Most lines are as they were, byte for byte.
    if (older && !storedAlike(input.older.bytes, older->lineOffset, input.newer.bytes, entry.lineOffset)) {
      const std::string_view olderLine = lineAt(input.older.bytes, older->lineOffset, olderBuffer);
      const std::string_view newerLine = lineAt(input.newer.bytes, entry.lineOffset, newerBuffer);
      if (olderLine != newerLine) {
        Difference& difference = found.emplace_back();
        difference.kind = DifferenceKind::LineChange;
        difference.entry = entry;
        difference.olderEntry = *older;
        difference.line = newerLine;
        difference.olderLine = olderLine;
      }
    }
    showEntryProgress(entry.address);
  }
  return found;
}
