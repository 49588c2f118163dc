// The twin scans for nodes that one nodelist has and the other lacks.
#include "console/console.h"
#include "report/report.h"

namespace {

struct MissingNodeScan {
  const NodeList& walked;
  const NodeList& searched;
  const std::string& walkedPath;
  const char* consoleLine;
  const char* heading;
};

void scanMissingNodes(RunState& run, const MissingNodeScan& scan) {
  const RunOptions& options = run.options;
  ReportFile& report = run.reportFile;
  NodelistFile file;
  NodelistFileCloser closer{file};
  reopenForReportedLines(file, scan.walkedPath, options.nodeNumbersOnly);

  consoleClearEol();
  consolePrintf(scan.consoleLine, options.newerBaseName.c_str());
  reportPrintf(report, scan.heading, options.newerBaseName.c_str(), comparisonText, options.olderBaseName.c_str());

  bool nothingReported = true;
  for (const NodeEntry& entry : scan.walked.entries) {
    if (!findNodeEntry(scan.searched, entry.zone, entry.region, entry.net, entry.node)) {
      nothingReported = false;
      reportRangePrefix(report, static_cast<uint32_t>(entry.zone), static_cast<uint32_t>(entry.region),
                        static_cast<uint32_t>(entry.net));
      reportWrite(report, "Node ");
      reportNumber(report, static_cast<uint32_t>(entry.node));
      reportEntryEnding(report, options.nodeNumbersOnly, file, entry);
    }
    showEntryProgress(entry);
  }
  finishSection(report, nothingReported);
}

}  // namespace

void scanNewNodes(RunState& run) {
  scanMissingNodes(run, {run.newerList, run.olderList, run.options.newerPath,
                         "Looking for new nodes in nodelist %s...\n\r", "\n\xFE New nodes in nodelist %s%s%s:\n\n"});
}

void scanExcommunicatedNodes(RunState& run) {
  scanMissingNodes(run, {run.olderList, run.newerList, run.options.olderPath,
                         "Looking for excommunicated nodes in nodelist %s...\n\r",
                         "\n\xFE Excommunicated nodes in nodelist %s%s%s:\n\n"});
}
