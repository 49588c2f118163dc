#include "report/report.h"

#include "console/console.h"
#include "console/fatal.h"
#include "report/json_writer.h"
#include "report/report_file.h"
#include "report/report_text.h"

namespace {

ReportTextSettings textSettingsOf(const ReportOptions& options, const Edition& newer, const Edition& older) {
  return {newer.name,          older.name,
          newer.date,          older.date,
          options.range,       options.nodeNumbersOnly,
          options.briefReport, options.detailedReport};
}

[[noreturn]] void refuseOverwrite(const char* what, const std::string& path, const std::string& nodelist) {
  consolePrintf("%s file %s would overwrite nodelist file %s\n\r", what, path.c_str(), nodelist.c_str());
  abortRun(exitRefused);
}

}  // namespace

void writeReport(const ReportOptions& options, const Edition& newer, const Edition& older) {
  if (options.hooks.beforeReport) options.hooks.beforeReport();
  ReportFile report;
  if (!createReport(report, options.reportToStandardOutput ? "" : options.reportPath, options.hooks.unnamedFiles,
                    options.reportTarget))
    abortOpenError(report.path, reasonOf(errno));
  JsonReport json;
  if (options.json) {
    if (!openJsonReport(json, options.jsonPath, options.hooks.unnamedFiles, options.jsonTarget))
      abortOpenError(json.path, reasonOf(errno));
    beginJsonReport(json, newer, older, options.range);
  }
  const ReportTextSettings text = textSettingsOf(options, newer, older);
  writeReportHeader(report, text);
  reportFlush(report);

  const ListComparison comparison = compareLists(newer.list, older.list);
  // The JSON holds the lines and the fields whatever the report shows.
  const ScanInput input{newer, older, comparison, !options.nodeNumbersOnly || options.json};
  std::array<std::vector<Difference>, sectionCount> records;
  std::array<bool, sectionCount> scanned{};
  const auto scan = [&](const Section& section) {
    if (section.consoleMessage) {
      if (section.clearFirst) consoleClearEol();
      consolePrintf(section.consoleMessage, newer.name.c_str());
    }
    records[indexOf(section.kind)] = section.scan(input);
    scanned[indexOf(section.kind)] = true;
  };
  for (const Section& section : reportSections()) {
    if (!options.scans(section.kind)) continue;
    if (options.hooks.beforeSection) options.hooks.beforeSection(section.kind);
    for (const DifferenceKind kind : section.needs)
      if (!scanned[indexOf(kind)]) scan(sectionOf(kind));
    scan(section);
    const std::vector<Difference>& found = records[indexOf(section.kind)];
    writeSectionText(report, text, section, found);
    if (options.json) writeJsonArray(json, section, found);
  }
  // The moved nodes are looked for where both the new and the
  // excommunicated nodes are.
  const std::vector<Difference>& fresh = records[indexOf(DifferenceKind::NewNode)];
  const std::vector<Difference>& gone = records[indexOf(DifferenceKind::ExcommunicatedNode)];
  if (options.json && options.scans(DifferenceKind::NewNode) && options.scans(DifferenceKind::ExcommunicatedNode))
    writeJsonMoves(json, fresh, gone);
  // Both files complete, and what goes to standard output written, before
  // either takes its name: a JSON that fails leaves last week's report too.
  finishReport(report);
  const std::string jsonShown = json.path.empty() ? "-" : json.path;
  int error = 0;
  if (options.json && !finishJsonReport(json, error)) abortWriteError(jsonShown, reasonOf(error));
  // No nodelist is overwritten, whatever became of the names meanwhile.
  const std::vector<FileIdentity> nodelists = {newer.identity, older.identity};
  const Edition* const editions[] = {&newer, &older};
  size_t keptAt = 0;
  if (putReportInPlace(report, nodelists, keptAt) == Commit::WouldOverwrite)
    refuseOverwrite("Report", report.path, editions[keptAt]->path);
  if (!options.json) return;
  const Commit commit = putJsonInPlace(json, nodelists, keptAt, error);
  if (commit == Commit::Failed) abortWriteError(jsonShown, reasonOf(error));
  if (commit == Commit::WouldOverwrite) refuseOverwrite("JSON", json.path, editions[keptAt]->path);
}
