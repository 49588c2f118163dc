// The twin scans for nodes that one nodelist has and the other lacks.
#include "console/console.h"
#include "report/compare.h"
#include "report/report.h"

namespace {

struct MissingNodeScan {
  const NodeList& walked;
  // Whether the other list has the address of the walked list's entry k.
  bool (*otherHasAddress)(const RunState& run, size_t k);
  const std::string& walkedPath;
  const char* consoleLine;
  const char* heading;
};

void scanMissingNodes(RunState& run, const MissingNodeScan& scan) {
  const RunOptions& options = run.options;
  ReportFile& report = run.reportFile;
  ScanFiles mainFiles;
  reopenForReportedLines(mainFiles.first, scan.walkedPath, options.nodeNumbersOnly);

  consoleClearEol();
  consolePrintf(scan.consoleLine, options.newerBaseName.c_str());
  reportPrintf(report, scan.heading, options.newerBaseName.c_str(), comparisonText, options.olderBaseName.c_str());

  const auto reportMissing = [&](size_t k, ScanOutput& out, ScanFiles& files) -> const NodelistFile* {
    if (scan.otherHasAddress(run, k)) return nullptr;
    const NodeEntry& entry = scan.walked.entries[k];
    out.reported = true;
    reportRangePrefix(out.text, static_cast<uint32_t>(entry.zone), static_cast<uint32_t>(entry.region),
                      static_cast<uint32_t>(entry.net));
    reportWrite(out.text, "Node ");
    reportNumber(out.text, static_cast<uint32_t>(entry.node));
    return reportEntryEnding(out.text, options.nodeNumbersOnly, files.first, entry);
  };
  scanReportedEntries(run, mainFiles, scan.walked, scan.walkedPath, reportMissing);
}

bool olderHasAddress(const RunState& run, size_t k) { return olderEntryOf(run, k) != nullptr; }

}  // namespace

void scanNewNodes(RunState& run) {
  scanMissingNodes(run, {run.newerList, olderHasAddress, run.options.newerPath,
                         "Looking for new nodes in nodelist %s...\n\r", "\n\xFE New nodes in nodelist %s%s%s:\n\n"});
}

void scanExcommunicatedNodes(RunState& run) {
  scanMissingNodes(run, {run.olderList, newerHasAddress, run.options.olderPath,
                         "Looking for excommunicated nodes in nodelist %s...\n\r",
                         "\n\xFE Excommunicated nodes in nodelist %s%s%s:\n\n"});
}
