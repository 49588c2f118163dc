// A history's editions, one a line in date order, with what each brought,
// and the nets' entries over time: the report's lines, the JSON's
// "editions" and "nets", and the page's charts and table.
#include <algorithm>
#include <cstdio>

#include "base/cp437.h"
#include "base/format.h"
#include "documents/charts.h"
#include "history/history_sections.h"
#include "platform/clock.h"

namespace {

const char* crcText(const CrcCheck& crc) {
  if (!crc.stated) return "no CRC";
  return crc.passes() ? "CRC ok" : "CRC fails";
}

// The step that kept an edition over the others of its day, as the report
// and the JSON name it.
struct ChoiceName {
  const char* text;
  const char* json;
};
constexpr ChoiceName choiceNames[] = {{"", ""},
                                      {"CRC", "crc"},
                                      {"nodediff", "nodediff"},
                                      {"commit", "commit"},
                                      {"next edition", "next_edition"},
                                      {"archive time", "archive_time"},
                                      {"file time", "file_time"},
                                      {"name", "name"}};

const ChoiceName& choiceName(VersionChoice choice) { return choiceNames[static_cast<size_t>(choice)]; }

Json crcJson(const CrcCheck& crc) {
  return crc.stated ? Json{{"stated", crc.statedValue}, {"computed", crc.computed}} : Json(nullptr);
}

void writeHistoryEditionsText(ReportFile& report, const History& history) {
  for (const HistoryEdition& edition : history.editions) {
    // Names come from the source: none may drive a terminal or start a line.
    reportPrintf(report, "%s %s: %u entries, +%u new, -%u gone, ", edition.date.c_str(),
                 visibleText(edition.name).c_str(), edition.counts.entries, edition.added, edition.gone);
    if (edition.back != 0) reportPrintf(report, "+%u back, ", edition.back);
    reportPrintf(report, "%u changed, faults %u (+%u, -%u, gone %u), %s", edition.changed, edition.faults,
                 edition.newFaults, edition.mendedFaults, edition.goneFaults, crcText(edition.crc));
    if (!edition.others.empty())
      reportPrintf(report, "; chosen by %s over %zu other version%s", choiceName(edition.chosenBy).text,
                   edition.others.size(), edition.others.size() == 1 ? "" : "s");
    reportWrite(report, "\n");
    for (const HistoryVersion& other : edition.others) {
      reportPrintf(report, "    not taken: %s ", visibleText(other.shown).c_str());
      if (other.crc.stated)
        reportPrintf(report, "(CRC %05u stated, %05u computed)\n", static_cast<unsigned>(other.crc.statedValue),
                     static_cast<unsigned>(other.crc.computed));
      else
        reportWrite(report, "(no CRC)\n");
    }
  }
}

void writeHistoryEditionsJson(JsonReport& json, const History& history) {
  beginJsonMember(json, "editions");
  appendJsonArray(json, history.editions, [](Json& element, const HistoryEdition& edition, const JsonReport&) {
    element = Json::object();
    element["date"] = edition.date;
    element["time"] = edition.timed ? Json(utcTimeText(edition.time)) : Json(nullptr);
    element["stated_date"] = edition.stated.stated ? Json(isoStatedDate(edition.stated)) : Json(nullptr);
    element["day_number"] = edition.stated.stated ? Json(edition.stated.dayNumber) : Json(nullptr);
    setText(element["name"], edition.name);
    setText(element["path"], edition.shown);
    element["chosen_by"] = edition.others.empty() ? Json(nullptr) : Json(choiceName(edition.chosenBy).json);
    Json& others = element["others"] = Json::array();
    for (const HistoryVersion& other : edition.others) {
      Json& version = others.emplace_back(Json::object());
      setText(version["path"], other.shown);
      version["crc"] = crcJson(other.crc);
      version["time"] = other.timed ? Json(utcTimeText(other.time)) : Json(nullptr);
    }
    element["source"] = formName(edition.form);
    element["from"] = edition.keptIn;
    element["crc"] = crcJson(edition.crc);
    element["counts"] = countsJson(edition.counts);
    element["new"] = edition.added;
    element["gone"] = edition.gone;
    element["back"] = edition.back;
    element["changed"] = edition.changed;
    element["faults"] = {{"count", edition.faults},
                         {"new", edition.newFaults},
                         {"mended", edition.mendedFaults},
                         {"gone", edition.goneFaults}};
  });
  beginJsonMember(json, "nets");
  appendJsonArray(json, history.nets, [](Json& element, const HistoryNet& net, const JsonReport&) {
    element = Json::object();
    element["zone"] = static_cast<uint32_t>(net.zone);
    element["net"] = static_cast<uint32_t>(net.net);
    element["address"] = ftnAddressText(net.zone, net.net, 0);
    // Only the editions where it has entries: a net of one week costs one pair.
    Json& entries = element["entries"] = Json::array();
    forEachNetEntry(net, [&](uint32_t at, const EntryCounts& counts) {
      entries.push_back(Json::array({at, countsJson(counts)}));
    });
  });
}

// The entries over time: the total, then the ten nets with the most
// entries in any edition.
TimeChart entriesChart(const History& history) {
  TimeChart chart;
  chart.caption = "Entries per edition: all, and the largest nets";
  for (const HistoryEdition& edition : history.editions) chart.dates.push_back(edition.date);
  ChartSeries& total = chart.series.emplace_back();
  total.label = "All entries";
  for (const HistoryEdition& edition : history.editions) total.values.push_back(edition.counts.entries);
  std::vector<const HistoryNet*> nets;
  for (const HistoryNet& net : history.nets) nets.push_back(&net);
  const auto peak = [](const HistoryNet* net) {
    uint32_t most = 0;
    for (const NetRun& run : net->runs) most = std::max(most, run.counts.entries);
    return most;
  };
  std::stable_sort(nets.begin(), nets.end(),
                   [&](const HistoryNet* a, const HistoryNet* b) { return peak(a) > peak(b); });
  if (nets.size() > 10) nets.resize(10);
  for (const HistoryNet* net : nets) {
    ChartSeries& line = chart.series.emplace_back();
    line.label = "Net " + ftnAddressText(net->zone, net->net, 0);
    line.values.assign(history.editions.size(), -1);  // -1: no entries then
    forEachNetEntry(*net, [&](uint32_t at, const EntryCounts& counts) { line.values[at] = counts.entries; });
  }
  return chart;
}

// The share of each edition's entries that offers each protocol.
TimeChart protocolsChart(const History& history) {
  TimeChart chart;
  chart.caption = "Share of the entries offering each internet protocol";
  chart.percent = true;
  for (const HistoryEdition& edition : history.editions) chart.dates.push_back(edition.date);
  for (size_t k = 0; k < protocolCount; ++k) {
    ChartSeries& line = chart.series.emplace_back();
    line.label = protocolNames[k];
    for (const HistoryEdition& edition : history.editions)
      line.values.push_back(edition.counts.entries ? 100.0 * edition.counts.protocols[k] / edition.counts.entries : 0);
  }
  return chart;
}

void appendNewAndGone(std::string& out, const History& history) {
  std::vector<std::string> dates;
  std::vector<uint32_t> added, gone;
  for (const HistoryEdition& edition : history.editions) {
    dates.push_back(edition.date);
    added.push_back(edition.added + edition.back);
    gone.push_back(edition.gone);
  }
  appendNewAndGoneChart(out, dates, added, gone);
}

void writeHistoryEditionsPage(WebPage& page, const History& history) {
  std::string& out = page.text;
  appendTimeChart(out, entriesChart(history));
  appendNewAndGone(out, history);
  appendTimeChart(out, protocolsChart(history));
  static const char* const columns[] = {"Date", "Edition", "Entries", "New", "Gone",
                                        "Back", "Changed", "Faults",  "CRC"};
  openTable(page, {std::begin(columns), std::end(columns)});
  for (const HistoryEdition& edition : history.editions) {
    openRow(page);
    out += "<td class=\"date\">" + edition.date + "</td>";
    // A day of several versions says which was kept, why, and the others.
    std::string name = "<span title=\"" + escapedText(edition.shown) + "\">" + escapedText(edition.name) + "</span>";
    if (!edition.others.empty()) {
      name += "<br><small>chosen by " + std::string(choiceName(edition.chosenBy).text) + " over " +
              std::to_string(edition.others.size()) + " other version" + (edition.others.size() == 1 ? "" : "s");
      for (const HistoryVersion& other : edition.others) {
        name += "<br>not taken: " + escapedText(other.shown);
        char crc[64] = "(no CRC)";
        if (other.crc.stated)
          std::snprintf(crc, sizeof crc, "(CRC %05u stated, %05u computed)",
                        static_cast<unsigned>(other.crc.statedValue), static_cast<unsigned>(other.crc.computed));
        name += std::string(" ") + crc;
      }
      name += "</small>";
    }
    appendCell(out, name);
    for (uint32_t count : {edition.counts.entries, edition.added, edition.gone, edition.back, edition.changed})
      appendCell(out, std::to_string(count));
    appendCell(out, std::to_string(edition.faults) + " (+" + std::to_string(edition.newFaults) + ", -" +
                        std::to_string(edition.mendedFaults) + ", gone " + std::to_string(edition.goneFaults) + ")");
    // Under its column's label: "ok" or "fails".
    appendCell(out, !edition.crc.stated ? "none" : edition.crc.passes() ? "ok" : "fails");
    out += "</tr>";
  }
  closeTable(page);
}

size_t editionsListed(const History& history) { return history.editions.size(); }

}  // namespace

const char* historyChoiceName(VersionChoice choice) { return choiceName(choice).json; }

HistorySection historyEditionsSection() {
  return {.heading = "\n\xFE Editions:\n\n",
          .pageId = "editions",
          .title = "Editions",
          .listed = editionsListed,
          .writeText = writeHistoryEditionsText,
          .writeJson = writeHistoryEditionsJson,
          .writePage = writeHistoryEditionsPage,
          .jsonRank = 0};
}
