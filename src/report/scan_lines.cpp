#include <cstring>

#include "console/console.h"
#include "report/report.h"

void scanLineChanges(RunState& run) {
  const RunOptions& options = run.options;
  ReportFile& report = run.reportFile;
  NodelistFile olderFile, newerFile;
  NodelistFileCloser olderCloser{olderFile}, newerCloser{newerFile};
  reopenNodelist(olderFile, options.olderPath);
  reopenNodelist(newerFile, options.newerPath);

  consolePrintf("Looking for node lines changes in nodelist %s...\n\r", options.newerBaseName.c_str());
  reportPrintf(report, "\n\xFE Changes in node lines in nodelist %s%s%s\n", options.newerBaseName.c_str(),
               comparisonText, options.olderBaseName.c_str());
  if (options.briefReport) reportWrite(report, "\n\xFE\xFE Brief Report (node lines only):\n\n");

  bool noChange = true;
  char lineBuffer[lineBufferSize];
  char newerLineBuffer[lineBufferSize];
  for (const NodeEntry& newerCursor : run.newerList.entries) {
    const NodeEntry* olderCursor =
        findNodeEntry(run.olderList, newerCursor.zone, newerCursor.region, newerCursor.net, newerCursor.node);
    if (olderCursor) {
      readBackLine(olderFile, *olderCursor, lineBuffer);
      readBackLine(newerFile, newerCursor, newerLineBuffer);
      if (std::strcmp(lineBuffer, newerLineBuffer) != 0) {
        noChange = false;
        if (options.briefReport) {
          reportRangePrefix(report, static_cast<uint32_t>(newerCursor.zone), static_cast<uint32_t>(newerCursor.region),
                            static_cast<uint32_t>(newerCursor.net));
          reportWrite(report, "Node ");
          reportNumber(report, static_cast<uint32_t>(newerCursor.node));
          reportWrite(report, "\n");
          if (!options.nodeNumbersOnly) {
            reportWrite(report, "Old Entry: ");
            reportWrite(report, lineBuffer);
            reportWrite(report, "New Entry: ");
            reportWrite(report, newerLineBuffer);
          }
        }
        if (options.detailedReport)
          splitChangedLines(run.oldFieldsList, run.newFieldsList, lineBuffer, newerLineBuffer, *olderCursor,
                            newerCursor);
      }
    }
    showEntryProgress(newerCursor);
  }
  if (noChange) {
    reportWrite(report, "No matching entries found\n");
    if (options.detailedReport) reportWrite(report, "Detailed Report is unnecessary\n");
  } else if (options.detailedReport) {
    reportFlush(report);
    writeDetailedReport(run);
  }
  reportFlush(report);
}
