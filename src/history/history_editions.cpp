// A history's editions, one a line in date order, with what each brought,
// and the nets' entries over time: the report's lines, the JSON's
// "editions" and "nets", and the page's charts and table.
#include <algorithm>
#include <cstdio>

#include "base/cp437.h"
#include "base/format.h"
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

void writeEditionsText(ReportFile& report, const History& history) {
  for (const HistoryEdition& edition : history.editions) {
    // Names come from the source: none may drive a terminal or start a line.
    reportPrintf(report, "%s %s: %u entries, +%u new, -%u gone, ", edition.date.c_str(),
                 visibleText(edition.name).c_str(), edition.counts.entries, edition.added, edition.gone);
    if (edition.back != 0) reportPrintf(report, "+%u back, ", edition.back);
    reportPrintf(report, "%u changed, faults %u (+%u, -%u), %s", edition.changed, edition.faults, edition.newFaults,
                 edition.mendedFaults, crcText(edition.crc));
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

void writeEditionsJson(JsonReport& json, const History& history) {
  static const char* const origins[] = {"bare", "packed", "nodediff"};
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
    element["source"] = origins[static_cast<int>(edition.origin)];
    element["from"] = edition.from;
    element["crc"] = crcJson(edition.crc);
    element["counts"] = countsJson(edition.counts);
    element["new"] = edition.added;
    element["gone"] = edition.gone;
    element["back"] = edition.back;
    element["changed"] = edition.changed;
    element["faults"] = {{"count", edition.faults}, {"new", edition.newFaults}, {"mended", edition.mendedFaults}};
  });
  beginJsonMember(json, "nets");
  appendJsonArray(json, history.nets, [](Json& element, const HistoryNet& net, const JsonReport&) {
    element = Json::object();
    element["zone"] = static_cast<uint32_t>(net.zone);
    element["net"] = static_cast<uint32_t>(net.net);
    element["address"] = ftnAddressText(net.zone, net.net, 0);
    // Only the editions where it has entries: a net of one week costs one pair.
    Json& entries = element["entries"] = Json::array();
    for (const auto& [at, counts] : net.entries) entries.push_back(Json::array({at, countsJson(counts)}));
  });
}

// The lines of the chart: the total, then the ten nets with the most
// entries in any edition.
struct ChartLine {
  std::string label;
  std::vector<int64_t> points;
};

std::vector<ChartLine> chartLines(const History& history) {
  std::vector<ChartLine> lines;
  ChartLine& total = lines.emplace_back();
  total.label = "All entries";
  for (const HistoryEdition& edition : history.editions) total.points.push_back(edition.counts.entries);
  std::vector<const HistoryNet*> nets;
  for (const HistoryNet& net : history.nets) nets.push_back(&net);
  const auto peak = [](const HistoryNet* net) {
    uint32_t most = 0;
    for (const auto& [at, counts] : net->entries) most = std::max(most, counts.entries);
    return most;
  };
  std::stable_sort(nets.begin(), nets.end(),
                   [&](const HistoryNet* a, const HistoryNet* b) { return peak(a) > peak(b); });
  if (nets.size() > 10) nets.resize(10);
  for (const HistoryNet* net : nets) {
    ChartLine& line = lines.emplace_back();
    line.label = "Net " + ftnAddressText(net->zone, net->net, 0);
    line.points.assign(history.editions.size(), -1);  // -1: no entries then
    for (const auto& [at, counts] : net->entries) line.points[at] = counts.entries;
  }
  return lines;
}

constexpr int chartWidth = 320, chartHeight = 200, chartLeft = 40, chartBottom = 20;

// The x of edition k of n.
int chartX(size_t k, size_t n) {
  const int span = chartWidth - chartLeft - 4;
  return chartLeft +
         (n <= 1 ? span / 2 : static_cast<int>(static_cast<int64_t>(k) * span / static_cast<int64_t>(n - 1)));
}

void appendLineChart(std::string& out, const History& history) {
  static const char* const colours[] = {"#1b1b1b", "#3d5a80", "#c1121f", "#2a9d8f", "#e76f51", "#6a4c93",
                                        "#8a5a00", "#0077b6", "#588157", "#b5179e", "#555555"};
  static const char* const dashes[] = {"", "6 3", "2 2", "8 3 2 3", "1 3", "10 4", "4 1 1 1", "", "6 3", "2 2", "1 3"};
  const std::vector<ChartLine> lines = chartLines(history);
  int64_t largest = 1;
  for (const ChartLine& line : lines)
    for (int64_t point : line.points) largest = std::max(largest, point);
  const size_t n = history.editions.size();
  const int plotHeight = chartHeight - chartBottom - 8;
  const auto yOf = [&](int64_t count) { return 8 + static_cast<int>((largest - count) * plotHeight / largest); };
  char text[512];
  std::snprintf(text, sizeof text,
                "<figure><figcaption>Entries per edition: all, and the largest nets</figcaption>"
                "<svg class=\"over-time\" role=\"img\" aria-label=\"Entries per edition: all, and the largest nets\" "
                "viewBox=\"0 0 %d %d\" width=\"%d\" height=\"%d\">"
                "<text x=\"0\" y=\"14\">%lld</text><text x=\"0\" y=\"%d\">0</text>"
                "<text x=\"%d\" y=\"%d\">%s</text><text x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>"
                "<path d=\"M%d 8V%dH%d\" fill=\"none\" stroke=\"#c8c8c8\"/>",
                chartWidth, chartHeight, chartWidth, chartHeight, static_cast<long long>(largest),
                chartHeight - chartBottom, chartLeft, chartHeight - 4, history.editions.front().date.c_str(),
                chartWidth - 4, chartHeight - 4, history.editions.back().date.c_str(), chartLeft,
                chartHeight - chartBottom, chartWidth - 4);
  out += text;
  std::string legend = "<ul class=\"legend\">";
  for (size_t k = 0; k < lines.size(); ++k) {
    std::string path;
    bool drawing = false;
    for (size_t i = 0; i < n; ++i) {
      if (lines[k].points[i] < 0) {
        drawing = false;
        continue;
      }
      char point[48];
      std::snprintf(point, sizeof point, "%c%d %d", drawing ? 'L' : 'M', chartX(i, n), yOf(lines[k].points[i]));
      path += point;
      drawing = true;
    }
    out += std::string("<path d=\"") + path + "\" fill=\"none\" stroke=\"" + colours[k] + "\" stroke-width=\"" +
           (k == 0 ? "2" : "1.2") + "\" stroke-dasharray=\"" + dashes[k] + "\"/>";
    std::snprintf(text, sizeof text,
                  "<li><svg width=\"24\" height=\"10\" aria-hidden=\"true\"><path d=\"M0 5H24\" stroke=\"%s\" "
                  "stroke-width=\"2\" stroke-dasharray=\"%s\"/></svg> ",
                  colours[k], dashes[k]);
    legend += text;
    legend += escapedText(lines[k].label) + "</li>";
  }
  out += "</svg>" + legend + "</ul></figure>";
}

// A bar up for each edition's new nodes, one down for those gone.
void appendNewAndGone(std::string& out, const History& history) {
  uint32_t largest = 1;
  for (const HistoryEdition& edition : history.editions)
    largest = std::max({largest, edition.added + edition.back, edition.gone});
  const size_t n = history.editions.size();
  const int half = 60, middle = 8 + half;
  char text[512];
  std::snprintf(text, sizeof text,
                "<figure><figcaption>New (up) and gone (down) per edition</figcaption>"
                "<svg class=\"over-time\" role=\"img\" aria-label=\"New and gone per edition\" viewBox=\"0 0 %d %d\" "
                "width=\"%d\" "
                "height=\"%d\"><text x=\"0\" y=\"14\">+%u</text><text x=\"0\" y=\"%d\">-%u</text>"
                "<path d=\"M%d %dH%d\" stroke=\"#c8c8c8\"/>",
                chartWidth, 2 * half + 16, chartWidth, 2 * half + 16, largest, 2 * half + 12, largest, chartLeft,
                middle, chartWidth - 4);
  out += text;
  const int barWidth = std::max(1, (chartWidth - chartLeft - 4) / static_cast<int>(std::max<size_t>(n, 1)) - 1);
  for (size_t i = 0; i < n; ++i) {
    const HistoryEdition& edition = history.editions[i];
    const int x = chartX(i, n) - (n <= 1 ? barWidth / 2 : 0);
    const int up = static_cast<int>(static_cast<uint64_t>(edition.added + edition.back) * half / largest);
    const int down = static_cast<int>(static_cast<uint64_t>(edition.gone) * half / largest);
    std::snprintf(text, sizeof text,
                  "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#2a9d8f\"/>"
                  "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#c1121f\"/>",
                  x, middle - up, barWidth, up, x, middle, barWidth, down);
    out += text;
  }
  out += "</svg></figure>";
}

void writeEditionsPage(WebPage& page, const History& history) {
  std::string& out = page.text;
  appendLineChart(out, history);
  appendNewAndGone(out, history);
  static const char* const columns[] = {"Date", "Edition", "Entries", "New", "Gone",
                                        "Back", "Changed", "Faults",  "CRC"};
  openTable(out, {std::begin(columns), std::end(columns)});
  for (const HistoryEdition& edition : history.editions) {
    openRow(page);
    // Where the rows stand as blocks, each cell says what it holds.
    const auto cell = [&](size_t column, const std::string& escaped) {
      out += std::string("<td data-label=\"") + columns[column] + "\">" + escaped + "</td>";
    };
    out += std::string("<td data-label=\"Date\" class=\"date\">") + edition.date + "</td>";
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
    cell(1, name);
    size_t column = 2;
    for (uint32_t count : {edition.counts.entries, edition.added, edition.gone, edition.back, edition.changed})
      cell(column++, std::to_string(count));
    cell(7, std::to_string(edition.faults) + " (+" + std::to_string(edition.newFaults) + ", -" +
                std::to_string(edition.mendedFaults) + ")");
    cell(8, crcText(edition.crc));
    out += "</tr>";
  }
  closeTable(out);
}

size_t editionsListed(const History& history) { return history.editions.size(); }

}  // namespace

HistorySection historyEditionsSection() {
  return {.heading = "\n\xFE Editions:\n\n",
          .pageId = "editions",
          .title = "Editions",
          .listed = editionsListed,
          .writeText = writeEditionsText,
          .writeJson = writeEditionsJson,
          .writePage = writeEditionsPage};
}
