#include "report/reported_entries.h"

#include "nodelist/text_line.h"
#include "report/read_back.h"

void readReportedLine(const ScanInput& input, EditionReader& reader, Difference& difference) {
  if (!input.readLines) return;
  char lineBuffer[lineBufferSize];
  readBackLine(reader, difference.entry, lineBuffer);
  difference.line = lineBuffer;
}

void scanReportedEntries(const Edition& walked, ScanEntryWork entry, const DifferenceSink& yield) {
  PartedScan parted;
  parted.count = walked.list.entries.size();
  parted.entry = std::move(entry);
  parted.first = &walked.source;
  parted.entryDone = [&](size_t k) { showEntryProgress(walked.list.entries[k]); };
  runPartedScan(parted, yield);
}
