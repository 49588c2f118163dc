// The frame of a history's documents: the report's header, the
// JSON's head, the page's head, then each section of the history in turn.
#include <algorithm>
#include <array>
#include <ctime>

#include <algorithm>
#include "base/cp437.h"
#include "base/format.h"
#include "base/version.h"
#include "documents/outputs.h"

#include "history/history.h"
#include "history/history_sections.h"

namespace {

struct SkipCount {
  const char* label;     // the report's: "unreadable 3"
  const char* jsonName;  // the JSON's
  uint32_t HistorySkipped::*member;
};
constexpr SkipCount skipCounts[] = {
    {"unreadable", "unreadable", &HistorySkipped::unreadable},
    {"not editions", "not_edition", &HistorySkipped::notEdition},
    {"without their base", "no_base", &HistorySkipped::noBase},
    {"undated", "undated", &HistorySkipped::undated},
    {"out of range", "out_of_range", &HistorySkipped::outOfRange},
    {"failing their CRC check", "crc", &HistorySkipped::crc},
    {"republished", "republished", &HistorySkipped::republished},
};

std::string skippedText(const HistorySkipped& skipped) {
  std::string text;
  for (const SkipCount& count : skipCounts)
    text += (text.empty() ? "" : ", ") + std::string(count.label) + " " + std::to_string(skipped.*count.member);
  return text;
}

std::string datesText(const History& history) {
  const std::vector<HistoryEdition>& editions = history.editions;
  return std::to_string(editions.size()) + ", from " + editions.front().date + " to " + editions.back().date;
}

void writeTextHeader(ReportFile& report, const History& history) {
  reportPrintf(report,
               "\xFE History of the nodelist editions in %s\n"
               "\xFE Created by ZELKA utility.\n"
               "\xFE Search Range: %s\n"
               "\xFE Editions: %s\n"
               "\xFE Skipped: %s\n",
               visibleText(history.source).c_str(), rangeText(history.range).c_str(), datesText(history).c_str(),
               skippedText(history.skipped).c_str());
  if (history.shallow)
    reportWrite(report, "\xFE Shallow clone: the history before its oldest commits is not in this repository\n");
}

void beginHistoryJson(JsonReport& json, const History& history) {
  Json skipped = Json::object();
  for (const SkipCount& count : skipCounts) skipped[count.jsonName] = history.skipped.*count.member;
  beginJsonDocument(json, Json{{"program", programVersion},
                               {"source", utf8Text(history.source)},
                               {"range", rangeJson(history.range)},
                               {"skipped", std::move(skipped)},
                               {"shallow", history.shallow}});
}

void beginHistoryPage(WebPage& page, const History& history) {
  beginPageHead(page, "Nodelist history of " + escapedText(history.source));
  std::string& out = page.text;
  out += "<dl><dt>Source</dt><dd>" + escapedText(history.source) + "</dd>";
  out += "<dt>Search range</dt><dd>" + rangeText(history.range) + "</dd>";
  out += "<dt>Editions</dt><dd>" + datesText(history) + "</dd>";
  out += "<dt>Skipped</dt><dd>" + skippedText(history.skipped) + "</dd>";
  if (history.shallow)
    out += "<dt>Shallow clone</dt><dd>the history before its oldest commits is not in this repository</dd>";
  out += "</dl>";
}

// The filter above the nodes and the sysops: made by the page's one script,
// which reads the two tables as they stand and holds no data, so that a
// page without script reads, prints and links as before. A node's rows
// stand together, found by its address and its lines' system, location and
// sysop; a sysop's address rows by the sysop, the address and its systems,
// and the sysop's own row with any of them. Case is ignored, and "_" is a
// blank, as nodelists write names.
const char* const filterScript = R"(<script>
(function () {
  const nodes = document.getElementById('nodes'), sysops = document.getElementById('sysops');
  if (!nodes || !sysops) return;
  const box = document.createElement('p');
  box.className = 'filter';
  box.innerHTML = '<label>Filter the nodes and sysops: <input type="search"></label> <output></output>';
  nodes.before(box);
  const input = box.querySelector('input'), said = box.querySelector('output');
  const plain = text => text.toLowerCase().replace(/_/g, ' ');
  const groups = [];
  for (const group of nodes.querySelectorAll('tbody')) {
    const rows = [...group.rows].filter(row => row.cells.length == 4);
    const text = rows.map(row => row.cells[0].textContent + ' ' +
                                 row.cells[3].textContent.split(',').slice(2, 5).join(' ')).join(' ');
    if (rows.length) groups.push({head: null, items: [[rows, plain(text)]]});
  }
  for (const group of sysops.querySelectorAll('tbody')) {
    const [head, ...rows] = [...group.rows].filter(row => row.cells.length == 5);
    if (!head) continue;
    const name = head.cells[0].textContent;
    groups.push({head, items: rows.map(row => [[row], plain(name + ' ' + row.cells[1].textContent + ' ' +
                                                         row.cells[4].textContent)])});
  }
  const total = groups.reduce((sum, group) => sum + (group.head ? 1 : 0) +
                              group.items.reduce((rows, item) => rows + item[0].length, 0), 0);
  input.addEventListener('input', () => {
    const words = plain(input.value).split(/\s+/).filter(word => word);
    let standing = 0;
    for (const group of groups) {
      let any = false;
      for (const [rows, text] of group.items) {
        const kept = words.every(word => text.includes(word));
        for (const row of rows) row.hidden = !kept;
        if (kept) standing += rows.length;
        any = any || kept;
      }
      if (group.head) {
        group.head.hidden = !any;
        standing += any ? 1 : 0;
      }
    }
    if (words.length) for (const section of [nodes, sysops]) section.querySelector('details').open = true;
    said.textContent = words.length ? standing + ' of ' + total + ' rows stand' : '';
  });
})();
</script>)";

}  // namespace

void writeHistory(const History& history, const std::array<OutputRequest, outputCount>& requests, bool unnamedFiles) {
  Documents documents;
  ReportFile& report = documents.report;
  JsonReport& json = documents.json;
  WebPage& page = documents.page;
  openOutputs(documents, requests, unnamedFiles);
  writeTextHeader(report, history);
  if (requests[jsonOutput].wanted) beginHistoryJson(json, history);
  const HistorySection sections[] = {historyEditionsSection(), historyFaultsSection(), historyNodesSection(),
                                     historySysopsSection()};
  std::vector<const HistorySection*> jsonOrder;
  for (const HistorySection& section : sections) jsonOrder.push_back(&section);
  std::sort(jsonOrder.begin(), jsonOrder.end(),
            [](const HistorySection* a, const HistorySection* b) { return a->jsonRank < b->jsonRank; });
  if (requests[pageOutput].wanted) {
    beginHistoryPage(page, history);
    std::vector<PageSectionHead> heads;
    for (const HistorySection& section : sections)
      heads.push_back({section.pageId, section.title, section.listed(history)});
    writePageContents(page, std::move(heads));
  }
  for (const HistorySection& section : sections) {
    reportWrite(report, section.heading);
    section.writeText(report, history);
    reportFlush(report);
    if (requests[pageOutput].wanted) {
      beginPageSection(page);
      section.writePage(page, history);
      endPageSection(page);
    }
  }
  if (requests[jsonOutput].wanted) {
    for (const HistorySection* section : jsonOrder) section->writeJson(json, history);
    endJsonReport(json);
  }
  if (requests[pageOutput].wanted) {
    page.output.buffer += filterScript;
    endWebPage(page);
  }
  if (requests[databaseOutput].wanted) {
    // Made now, after both passes: a run killed before leaves no file.
    openOutputAsked(documents.database, databaseOutput, requests[databaseOutput], unnamedFiles);
    writeHistoryDatabase(history, documents.database);
  }
  finishOutputs(documents, requests, history.filesRead, history.filesReadShown);
}
