#include "report/report.h"

#include <algorithm>

#include "base/format.h"
#include "console/console.h"
#include "console/fatal.h"
#include "report/json_writer.h"
#include "report/report_file.h"
#include "report/report_text.h"
#include "report/web_page.h"

namespace {

ReportTextSettings textSettingsOf(const ReportOptions& options, const Edition& newer, const Edition& older) {
  return {newer.name,          older.name,
          newer.date,          older.date,
          options.range,       options.nodeNumbersOnly,
          options.briefReport, options.detailedReport};
}

[[noreturn]] void refuseOverwrite(const char* what, const std::string& path, const std::string& nodelist) {
  consolePrintf("%s %s would overwrite nodelist file %s\n\r", what, visibleText(path).c_str(),
                visibleText(nodelist).c_str());
  abortRun(exitRefused);
}

// A finished file that takes its name at the end: the report, the JSON or
// the web page (one for standard output has none to take).
struct Placed {
  ReplacedFile* file;
  const std::string* path;
  const char* what;  // as the refusal names it
};

// Puts the finished files in place. Every name is looked at first, and a
// name that has come to hold a nodelist or a folder ends the run before any
// file takes its name, so that last week's files stay together. Only a
// rename that fails even so leaves some replaced, and the console names
// them.
void putInPlace(const std::vector<Placed>& files, const Edition& newer, const Edition& older) {
  const std::vector<FileIdentity> nodelists = {newer.identity, older.identity};
  const Edition* const editions[] = {&newer, &older};
  for (const Placed& placed : files) {
    size_t keptAt = 0;
    const Commit look = checkReplaced(*placed.file, nodelists, &keptAt);
    if (look == Commit::WouldOverwrite) refuseOverwrite(placed.what, *placed.path, editions[keptAt]->path);
    if (look == Commit::Failed) abortWriteError(*placed.path, reasonOf(errno));
  }
  std::string replaced;
  for (const Placed& placed : files) {
    size_t keptAt = 0;
    const Commit commit = commitReplaced(*placed.file, nodelists, &keptAt);
    if (commit != Commit::Done && !replaced.empty())
      consolePrintf("Files already replaced: %s\n\r", visibleText(replaced).c_str());
    if (commit == Commit::Failed) abortWriteError(*placed.path, reasonOf(placed.file->error));
    if (commit == Commit::WouldOverwrite) refuseOverwrite(placed.what, *placed.path, editions[keptAt]->path);
    if (!placed.file->inPlace) replaced += (replaced.empty() ? "" : ", ") + *placed.path;
  }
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
  WebPage page;
  if (options.webPage) {
    if (!openWebPage(page, options.webPagePath, options.hooks.unnamedFiles, options.webPageTarget))
      abortOpenError(page.path, reasonOf(errno));
    beginWebPage(page, newer, older, options.range);
  }
  const ReportTextSettings text = textSettingsOf(options, newer, older);
  writeReportHeader(report, text);
  reportFlush(report);

  const ListComparison comparison = compareLists(newer.list, older.list);
  const std::vector<Section>& sections = reportSections();
  std::vector<std::vector<Difference>> records(sections.size());
  std::vector<bool> scanned(sections.size(), false);
  // The JSON and the web page hold the lines and the fields whatever the
  // report shows.
  const bool forPeopleOrScripts = options.json || options.webPage;
  const ScanInput input{newer, older, comparison, !options.nodeNumbersOnly || forPeopleOrScripts, records.data()};
  for (const Section& section : sections) {
    if (!options.scans(section.kind)) continue;
    // A section that reads what another found is left out without it, and
    // one that the report does not show is not made without the JSON or
    // the web page.
    const auto notScanned = [&](DifferenceKind kind) { return !scanned[indexOf(kind)]; };
    if (std::any_of(section.needs.begin(), section.needs.end(), notScanned)) continue;
    if (!section.heading && !forPeopleOrScripts) continue;
    if (options.hooks.beforeSection) options.hooks.beforeSection(section.kind);
    if (section.consoleMessage) {
      if (section.clearFirst) consoleClearEol();
      consolePrintf(section.consoleMessage, visibleText(newer.name).c_str());
    }
    std::vector<Difference>& found = records[indexOf(section.kind)];
    found = section.scan(input);
    scanned[indexOf(section.kind)] = true;
    if (section.heading) {
      writeSectionHeading(report, text, section.heading);
      section.writeText(report, text, found);
      reportFlush(report);
    }
    if (options.json && section.jsonMember) {
      beginJsonMember(json, section.jsonMember);
      section.writeJson(json, found);
    }
    if (options.webPage && section.title) {
      beginPageSection(page, section.title, section.listed ? section.listed(found) : found.size());
      section.writePage(page, found);
      endPageSection(page);
    }
  }
  // Every file complete, and what goes to standard output written, before
  // any takes its name: a JSON or a page that fails leaves last week's
  // report too.
  finishReport(report);
  const std::string jsonShown = json.path.empty() ? "-" : json.path;
  const std::string pageShown = page.path.empty() ? "-" : page.path;
  int error = 0;
  if (options.json && !finishJsonReport(json, error)) abortWriteError(jsonShown, reasonOf(error));
  if (options.webPage && !finishWebPage(page, error)) abortWriteError(pageShown, reasonOf(error));
  // No nodelist is overwritten, whatever became of the names meanwhile.
  std::vector<Placed> files;
  if (!report.toStandardOutput) files.push_back({&report.file, &report.path, "Report file"});
  if (options.json && !json.path.empty()) files.push_back({&json.file, &json.path, "JSON file"});
  if (options.webPage && !page.path.empty()) files.push_back({&page.file, &page.path, "Web page"});
  putInPlace(files, newer, older);
}
