#include <cstring>

#include "console/console.h"
#include "report/compare.h"
#include "report/report.h"

void scanLineChanges(RunState& run) {
  const RunOptions& options = run.options;
  ReportFile& report = run.reportFile;
  // The older list first, the newer second.
  ScanFiles mainFiles;
  reopenNodelist(mainFiles.first, options.olderPath);
  reopenNodelist(mainFiles.second, options.newerPath);

  consolePrintf("Looking for node lines changes in nodelist %s...\n\r", options.newerBaseName.c_str());
  reportPrintf(report, "\n\xFE Changes in node lines in nodelist %s%s%s\n", options.newerBaseName.c_str(),
               comparisonText, options.olderBaseName.c_str());
  if (options.briefReport) reportWrite(report, "\n\xFE\xFE Brief Report (node lines only):\n\n");

  compareLists(run);
  bool noChange = true;
  PartedScan parted;
  parted.count = run.newerList.entries.size();
  parted.entry = [&](size_t k, ScanOutput& out, ScanFiles& files) -> const NodelistFile* {
    const NodeEntry& newerCursor = run.newerList.entries[k];
    const NodeEntry* olderCursor = olderEntryOf(run, k);
    if (!olderCursor) return nullptr;
    char lineBuffer[lineBufferSize];
    char newerLineBuffer[lineBufferSize];
    if (!readBackLine(files.first, *olderCursor, lineBuffer)) return &files.first;
    if (!readBackLine(files.second, newerCursor, newerLineBuffer)) return &files.second;
    if (std::strcmp(lineBuffer, newerLineBuffer) == 0) return nullptr;
    out.reported = true;
    if (options.briefReport) {
      reportRangePrefix(out.text, static_cast<uint32_t>(newerCursor.zone), static_cast<uint32_t>(newerCursor.region),
                        static_cast<uint32_t>(newerCursor.net));
      reportWrite(out.text, "Node ");
      reportNumber(out.text, static_cast<uint32_t>(newerCursor.node));
      reportWrite(out.text, "\n");
      if (!options.nodeNumbersOnly) {
        reportWrite(out.text, "Old Entry: ");
        reportWrite(out.text, lineBuffer);
        reportWrite(out.text, "New Entry: ");
        reportWrite(out.text, newerLineBuffer);
      }
    }
    if (options.detailedReport)
      splitChangedLines(out.oldFields, out.newFields, lineBuffer, newerLineBuffer, *olderCursor, newerCursor);
    return nullptr;
  };
  parted.openFiles = [&](ScanFiles& files) {
    return openForManyLines(files.first, options.olderPath) && openForManyLines(files.second, options.newerPath);
  };
  parted.entryDone = [&](size_t k) { showEntryProgress(run.newerList.entries[k]); };
  runPartedScan(parted, mainFiles, [&](ScanOutput& out) { takeScanOutput(run, out, noChange); });
  if (noChange) {
    reportWrite(report, "No matching entries found\n");
    if (options.detailedReport) reportWrite(report, "Detailed Report is unnecessary\n");
  } else if (options.detailedReport) {
    reportFlush(report);
    writeDetailedReport(run);
  }
  reportFlush(report);
}
