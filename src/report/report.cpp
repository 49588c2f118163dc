#include "report/report.h"

#include "console/console.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "report/compare.h"
#include "run/fatal.h"

void reportRangePrefix(ReportFile& report, uint32_t zone, uint32_t region, uint32_t net) {
  const char* labels[3] = {"Zone ", "Region ", "Net "};
  const uint32_t numbers[3] = {zone, region, net};
  for (int i = 0; i < 3; ++i) {
    if (numbers[i] == 0) continue;
    reportWrite(report, labels[i]);
    reportNumber(report, numbers[i]);
    reportWrite(report, ", ");
  }
}

bool readBackLine(NodelistFile& file, const NodeEntry& entry, char* buffer) {
  uint64_t next = 0;
  return readTextLine(file, entry.lineOffset, lineReadLimit, buffer, next) != 0;
}

const NodelistFile* reportEntryEnding(ReportFile& report, bool nodeNumbersOnly, NodelistFile& file,
                                      const NodeEntry& entry) {
  if (nodeNumbersOnly) {
    reportWrite(report, "\n");
    return nullptr;
  }
  char lineBuffer[lineBufferSize];
  if (!readBackLine(file, entry, lineBuffer)) return &file;
  reportWrite(report, ", Entry:");
  reportWrite(report, lineBuffer);
  return nullptr;
}

void finishSection(ReportFile& report, bool nothingReported) {
  if (nothingReported) reportWrite(report, "No matching entries found\n");
  reportFlush(report);
}

void reopenNodelist(NodelistFile& file, const std::string& path) {
  if (!openNodelist(file, path)) abortOpenError(path);
}

bool openForReportedLines(NodelistFile& file, const std::string& path, bool nodeNumbersOnly) {
  if (nodeNumbersOnly) return true;
  if (!openNodelist(file, path)) return false;
  file.pattern = ReadPattern::FewLines;
  return true;
}

void reopenForReportedLines(NodelistFile& file, const std::string& path, bool nodeNumbersOnly) {
  if (!openForReportedLines(file, path, nodeNumbersOnly)) abortOpenError(path);
}

bool openForManyLines(NodelistFile& file, const std::string& path) {
  if (!openNodelist(file, path)) return false;
  file.pattern = ReadPattern::Blocks;
  return true;
}

void takeScanOutput(RunState& run, ScanOutput& out, bool& nothingReported) {
  reportAppend(run.reportFile, out.text);
  if (out.reported) nothingReported = false;
  out.reported = false;
  run.oldFieldsList.splice(run.oldFieldsList.end(), out.oldFields);
  run.newFieldsList.splice(run.newFieldsList.end(), out.newFields);
}

void scanReportedEntries(RunState& run, ScanFiles& mainFiles, const NodeList& walked, const std::string& walkedPath,
                         ScanEntryWork entry) {
  const bool nodeNumbersOnly = run.options.nodeNumbersOnly;
  compareLists(run);
  bool nothingReported = true;
  PartedScan parted;
  parted.count = walked.entries.size();
  parted.entry = std::move(entry);
  parted.openFiles = [&](ScanFiles& files) { return openForReportedLines(files.first, walkedPath, nodeNumbersOnly); };
  parted.entryDone = [&](size_t k) { showEntryProgress(walked.entries[k]); };
  runPartedScan(parted, mainFiles, [&](ScanOutput& out) { takeScanOutput(run, out, nothingReported); });
  finishSection(run.reportFile, nothingReported);
}

void writeReport(RunState& run) {
  RunOptions& options = run.options;
  ReportFile& report = run.reportFile;
  // Cutting last week's report to nothing takes a while: the lists are
  // compared meanwhile.
  if (options.scanNew || options.scanExcommunicated || options.scanHubs || options.scanLines) beginComparing(run);
  if (!createReport(report, options.reportPath)) abortOpenError(upperCased(options.reportPath));
  const std::string olderDate = dateText(run.olderFileTime);
  const std::string newerDate = dateText(run.newerFileTime);
  options.newerBaseName = upperCased(options.newerBaseName);
  options.olderBaseName = upperCased(options.olderBaseName);

  reportPrintf(report,
               "\xFE Results of comparison between nodelist files:\n"
               "\xFE %s (dated %s, treated as newer) and\n"
               "\xFE %s (dated %s, treated as older)\n"
               "\xFE Created by ZELKA utility.\n"
               "\xFE Output Mode: %s\n"
               "\xFE Search Range: ",
               options.newerBaseName.c_str(), newerDate.c_str(), options.olderBaseName.c_str(), olderDate.c_str(),
               options.nodeNumbersOnly ? "Node numbers only" : "Node entries included");
  if (options.range.zone != 0) reportPrintf(report, "Zone %u ", static_cast<uint32_t>(options.range.zone));
  if (options.range.region != 0) reportPrintf(report, "Region %u ", static_cast<uint32_t>(options.range.region));
  if (options.range.net != 0) reportPrintf(report, "Net %u", static_cast<uint32_t>(options.range.net));
  reportWrite(report, "\n");
  reportFlush(report);

  if (options.scanNew) scanNewNodes(run);
  if (options.scanExcommunicated) scanExcommunicatedNodes(run);
  if (options.scanHubs) scanHubChanges(run);
  if (options.scanLines) scanLineChanges(run);
  closeReport(report);
}
