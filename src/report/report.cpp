#include "report/report.h"

#include "console/fatal.h"
#include "platform/files.h"
#include "report/report_text.h"
#include "report/scans.h"

namespace {

ReportTextSettings textSettingsOf(const ReportRun& run) {
  const ReportOptions& options = run.options;
  return {run.newer->name, run.older->name,         run.newer->source.modified, run.older->source.modified,
          options.range,   options.nodeNumbersOnly, options.briefReport,        options.detailedReport};
}

// One scan's section: its heading, a text for each difference, its end.
void writeSection(ReportRun& run, const ReportTextSettings& text, const ScanInput& input, DifferenceKind kind,
                  void (*scan)(const ScanInput&, const DifferenceSink&)) {
  ReportFile& report = run.reportFile;
  if (beforeSection) beforeSection(kind);
  writeSectionHeading(report, text, kind);
  bool nothingReported = true;
  const bool json = run.options.json;
  const bool moves = json && run.json.withMoves;
  if (json) beginJsonArray(run.json, kind);
  DifferenceSink sink;
  sink.render = [&text, json, moves](std::vector<Difference>& records, WrittenPart& part) {
    // The JSON first: the text moves the fields away.
    if (json) renderJson(records, part, moves);
    for (Difference& difference : records) {
      writeDifferenceText(part.text, text, difference);
      if (difference.kind == DifferenceKind::LineChange && text.detailedReport) {
        part.oldFields.push_back(std::move(difference.olderFields));
        part.newFields.push_back(std::move(difference.newerFields));
      }
    }
    part.records += records.size();
  };
  sink.take = [&](WrittenPart& part) {
    if (json) takeJson(run.json, part, kind);
    if (part.records > 0) nothingReported = false;
    part.records = 0;
    reportAppend(report, part.text);
    run.oldFieldsList.splice(run.oldFieldsList.end(), part.oldFields);
    run.newFieldsList.splice(run.newFieldsList.end(), part.newFields);
  };
  scan(input, sink);
  if (json) endJsonArray(run.json);
  if (kind == DifferenceKind::LineChange)
    finishLineChanges(report, text, nothingReported, run.oldFieldsList, run.newFieldsList);
  else
    finishSection(report, nothingReported);
}

}  // namespace

void (*beforeSection)(DifferenceKind kind) = nullptr;

void writeReport(ReportRun& run) {
  const ReportOptions& options = run.options;
  const bool anyScan = options.scanNew || options.scanExcommunicated || options.scanHubs || options.scanLines;
  // Cutting last week's report to nothing takes a while: the lists are
  // compared meanwhile.
  if (anyScan) beginComparing(run.comparison, run.newer->list, run.older->list);
  if (!createReport(run.reportFile, options.reportPath)) abortOpenError(run.reportFile.path);
  if (options.json) {
    if (!openJsonReport(run.json, options.jsonPath)) abortOpenError(run.json.path);
    beginJsonReport(run.json, *run.newer, *run.older, options.range, options.scanNew && options.scanExcommunicated);
  }
  const ReportTextSettings text = textSettingsOf(run);
  writeReportHeader(run.reportFile, text);
  reportFlush(run.reportFile);
  if (anyScan) compareLists(run.comparison, run.newer->list, run.older->list);

  // The JSON holds the lines and the fields whatever the report shows.
  const ScanInput input{*run.newer, *run.older, run.comparison, !options.nodeNumbersOnly || options.json,
                        options.detailedReport || options.json};
  if (options.scanNew) writeSection(run, text, input, DifferenceKind::NewNode, scanNewNodes);
  if (options.scanExcommunicated)
    writeSection(run, text, input, DifferenceKind::ExcommunicatedNode, scanExcommunicatedNodes);
  if (options.scanHubs) writeSection(run, text, input, DifferenceKind::HubChange, scanHubChanges);
  if (options.scanLines) writeSection(run, text, input, DifferenceKind::LineChange, scanLineChanges);
  closeReport(run.reportFile);
  if (options.json && !finishJsonReport(run.json)) abortWriteError(run.json.path.empty() ? "-" : run.json.path);
}
