#include "console/console.h"
#include "report/compare.h"
#include "report/report.h"

void scanHubChanges(RunState& run) {
  const RunOptions& options = run.options;
  ReportFile& report = run.reportFile;
  ScanFiles mainFiles;
  reopenForReportedLines(mainFiles.first, options.newerPath, options.nodeNumbersOnly);

  // No clearing first: the message overwrites the last counter from column 0.
  consolePrintf("Looking for nodes' hub changes in nodelist %s...\n\r", options.newerBaseName.c_str());
  reportPrintf(report, "\n\xFE Hub changes for nodes in nodelist %s%s%s:\n\n", options.newerBaseName.c_str(),
               comparisonText, options.olderBaseName.c_str());

  const auto reportHubChange = [&](size_t k, ScanOutput& out, ScanFiles& files) -> const NodelistFile* {
    const NodeEntry& entry = run.newerList.entries[k];
    const NodeEntry* older = hubChangeFrom(run.olderList, olderEntryOf(run, k), entry);
    if (!older) return nullptr;
    out.reported = true;
    reportRangePrefix(out.text, static_cast<uint32_t>(entry.zone), static_cast<uint32_t>(entry.region),
                      static_cast<uint32_t>(entry.net));
    reportPrintf(out.text, "Node %u, Old Hub /%u, New Hub /%u", static_cast<uint32_t>(entry.node),
                 static_cast<uint32_t>(older->hub), static_cast<uint32_t>(entry.hub));
    return reportEntryEnding(out.text, options.nodeNumbersOnly, files.first, entry);
  };
  scanReportedEntries(run, mainFiles, run.newerList, options.newerPath, reportHubChange);
}
