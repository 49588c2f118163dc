#include "console/console.h"
#include "report/report.h"

void scanHubChanges(RunState& run) {
  const RunOptions& options = run.options;
  ReportFile& report = run.reportFile;
  NodelistFile file;
  NodelistFileCloser closer{file};
  reopenForReportedLines(file, options.newerPath, options.nodeNumbersOnly);

  // No clearing first: the message overwrites the last counter from column 0.
  consolePrintf("Looking for nodes' hub changes in nodelist %s...\n\r", options.newerBaseName.c_str());
  reportPrintf(report, "\n\xFE Hub changes for nodes in nodelist %s%s%s:\n\n", options.newerBaseName.c_str(),
               comparisonText, options.olderBaseName.c_str());

  bool nothingReported = true;
  for (const NodeEntry& entry : run.newerList.entries) {
    if (const NodeEntry* older = findHubChange(run.olderList, entry)) {
      nothingReported = false;
      reportRangePrefix(report, static_cast<uint32_t>(entry.zone), static_cast<uint32_t>(entry.region),
                        static_cast<uint32_t>(entry.net));
      reportPrintf(report, "Node %u, Old Hub /%u, New Hub /%u", static_cast<uint32_t>(entry.node),
                   static_cast<uint32_t>(older->hub), static_cast<uint32_t>(entry.hub));
      reportEntryEnding(report, options.nodeNumbersOnly, file, entry);
    }
    showEntryProgress(entry);
  }
  finishSection(report, nothingReported);
}
