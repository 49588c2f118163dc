#include <cstring>

#include "console/console.h"
#include "nodelist/text_line.h"
#include "report/parted_scan.h"
#include "report/read_back.h"
#include "report/scans.h"

void scanLineChanges(const ScanInput& input, const DifferenceSink& yield) {
  consolePrintf("Looking for node lines changes in nodelist %s...\n\r", input.newer.name.c_str());
  PartedScan parted;
  parted.count = input.newer.list.entries.size();
  // The older edition first, the newer second; both are read nearly whole.
  parted.first = &input.older.source;
  parted.second = &input.newer.source;
  parted.readsMostLines = true;
  parted.entry = [&](size_t k, ScanReaders& readers, std::vector<Difference>& found) {
    const NodeEntry& newerCursor = input.newer.list.entries[k];
    const NodeEntry* olderCursor = olderEntryOf(input.comparison, k);
    if (!olderCursor) return;
    char lineBuffer[lineBufferSize];
    char newerLineBuffer[lineBufferSize];
    readBackLine(readers.first, *olderCursor, lineBuffer);
    readBackLine(readers.second, newerCursor, newerLineBuffer);
    if (std::strcmp(lineBuffer, newerLineBuffer) == 0) return;
    Difference difference;
    difference.kind = DifferenceKind::LineChange;
    difference.entry = newerCursor;
    difference.olderEntry = *olderCursor;
    difference.line = newerLineBuffer;
    difference.olderLine = lineBuffer;
    if (input.splitFields) {
      difference.olderFields = splitLine(lineBuffer, *olderCursor);
      difference.newerFields = splitLine(newerLineBuffer, newerCursor);
    }
    found.push_back(std::move(difference));
  };
  parted.entryDone = [&](size_t k) { showEntryProgress(input.newer.list.entries[k]); };
  runPartedScan(parted, yield);
}
