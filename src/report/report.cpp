#include "report/report.h"

#include <algorithm>

#include "base/format.h"
#include "console/console.h"
#include "console/fatal.h"
#include "documents/outputs.h"
#include "nodelist/nodediff_maker.h"
#include "report/newer_lines.h"
#include "report/report_text.h"

namespace {

ReportTextSettings textSettingsOf(const ReportOptions& options, const Edition& newer, const Edition& older) {
  return {.newerName = newer.name,
          .olderName = older.name,
          .newerDate = newer.date,
          .olderDate = older.date,
          .newerStated = newer.stated,
          .olderStated = older.stated,
          .range = options.range,
          .nodeNumbersOnly = options.nodeNumbersOnly,
          .briefReport = options.briefReport,
          .detailedReport = options.detailedReport};
}

// Whether a section is scanned: it is on, every section whose records it
// reads was scanned, and a document shows it (one that the report does
// not show is not made without the JSON or the web page).
bool scanWanted(const ReportOptions& options, const Section& section, const std::vector<bool>& scanned,
                bool forPeopleOrScripts) {
  if (!options.scans(section.kind)) return false;
  const auto notScanned = [&](DifferenceKind kind) { return !scanned[indexOf(kind)]; };
  if (std::any_of(section.needs.begin(), section.needs.end(), notScanned)) return false;
  return section.heading || forPeopleOrScripts;
}

// The page's sections in the order they are shown, each scanned one that
// has a title and is not shown within another, after the contents that
// list them.
void writePageSections(WebPage& page, const std::vector<bool>& scanned, const std::vector<SectionRecords>& records) {
  const std::vector<Section>& sections = reportSections();
  std::vector<const Section*> shown;
  std::vector<PageSectionHead> heads;
  for (const DifferenceKind kind : shownOrder()) {
    const Section& section = sections[indexOf(kind)];
    const bool elsewhere = section.onPageWithin && scanned[indexOf(*section.onPageWithin)];
    if (!scanned[indexOf(kind)] || !section.title || elsewhere) continue;
    const SectionRecords& found = records[indexOf(kind)];
    shown.push_back(&section);
    heads.push_back({section.pageId, section.title, section.listed ? section.listed(found) : recordCount(found)});
  }
  writePageContents(page, std::move(heads));
  for (const Section* section : shown) {
    beginPageSection(page);
    section->writePage(page, records[indexOf(section->kind)]);
    endPageSection(page);
  }
}

// The week's nodediff, written only once the nodediff reader, applied to
// the older edition, has rebuilt the newer one with it: never a wrong file.
void writeNodediff(Output& output, const Edition& newer, const Edition& older) {
  std::string nodediff, reason;
  if (!makeNodediff(older.bytes, older.crc.stated, newer.bytes, nodediff, reason)) {
    consolePrintf("Nodediff not written: it does not rebuild nodelist %s (%s)\n\r", visibleText(newer.path).c_str(),
                  visibleText(reason).c_str());
    abortRun(exitFileError);
  }
  output.buffer = std::move(nodediff);
  flushOutput(output);
}

}  // namespace

void writeReport(const ReportOptions& options, const Edition& newer, const Edition& older) {
  if (options.hooks.beforeReport) options.hooks.beforeReport();
  Documents documents;
  ReportFile& report = documents.report;
  JsonReport& json = documents.json;
  WebPage& page = documents.page;
  openOutputs(documents, options.outputs, options.hooks.unnamedFiles);
  if (options.wants(jsonOutput)) beginJsonReport(json, newer, older, options.range);
  if (options.wants(pageOutput)) beginWebPage(page, newer, older, options.range);
  const ReportTextSettings text = textSettingsOf(options, newer, older);
  writeReportHeader(report, text);
  reportFlush(report);

  const ListComparison comparison = compareLists(newer.list, older.list);
  const std::vector<Section>& sections = reportSections();
  std::vector<SectionRecords> records(sections.size());
  std::vector<bool> scanned(sections.size(), false);
  // The JSON and the web page hold the lines and the fields whatever the
  // report shows.
  const bool forPeopleOrScripts = options.wants(jsonOutput) || options.wants(pageOutput);
  NewerLines newerLines;
  const ScanInput input{newer,          older,    comparison, !options.nodeNumbersOnly || forPeopleOrScripts,
                        records.data(), &scanned, &newerLines};
  // The scans in the table's order, the JSON's members as they come; the
  // report's sections in the order they are shown, each as soon as what it
  // shows is settled; the page's in that order once all are, so that its
  // contents can go first.
  const std::vector<DifferenceKind>& order = shownOrder();
  size_t shown = 0;
  const auto showSettled = [&](size_t settled) {
    for (; shown < order.size(); ++shown) {
      const Section& section = sections[indexOf(order[shown])];
      const size_t within = section.onPageWithin ? indexOf(*section.onPageWithin) : 0;
      if (std::max(indexOf(section.kind), within) > settled) return;
      if (!scanned[indexOf(section.kind)] || !section.heading) continue;
      writeSectionHeading(report, text, section.heading);
      section.writeText(report, text, records[indexOf(section.kind)]);
      reportFlush(report);
    }
  };
  for (size_t k = 0; k < sections.size(); ++k) {
    const Section& section = sections[k];
    if (scanWanted(options, section, scanned, forPeopleOrScripts)) {
      if (options.hooks.beforeSection) options.hooks.beforeSection(section.kind);
      if (section.consoleMessage) {
        if (section.clearFirst) consoleClearEol();
        consolePrintf(section.consoleMessage, visibleText(newer.name).c_str());
      }
      records[k] = section.scan(input);
      scanned[k] = true;
      if (options.wants(jsonOutput) && section.jsonMember) {
        beginJsonMember(json, section.jsonMember);
        section.writeJson(json, records[k]);
      }
    }
    showSettled(k);
  }
  if (options.wants(pageOutput)) writePageSections(page, scanned, records);
  // Every output complete, and what goes to standard output written,
  // before any takes its name: a JSON or a page that fails leaves last
  // week's report too.
  if (options.wants(jsonOutput)) endJsonReport(json);
  if (options.wants(pageOutput)) endWebPage(page);
  if (options.wants(nodediffOutput)) writeNodediff(documents.nodediff, newer, older);
  // No nodelist is overwritten, whatever became of the names meanwhile.
  finishOutputs(documents, options.outputs, {newer.identity, older.identity}, {newer.path, older.path});
}
