// A history's faults over time: each fault from the edition that brought
// it to the one that mended it, in the report, the JSON's "faults" and the
// page's table.
#include <string>

#include "base/cp437.h"
#include "base/format.h"
#include "history/history_sections.h"

namespace {

// How a fault ended: "mended 2025-11-07", "gone with its node 2021-08-20",
// "still there".
std::string endText(const History& history, const HistoryFault& fault) {
  if (fault.mended < 0) return "still there";
  return std::string(fault.gone ? "gone with its node " : "mended ") +
         history.editions[static_cast<size_t>(fault.mended)].date;
}

// "2025-10-17 21:3/113 semicolon: DETAIL; mended 2025-11-07".
std::string faultText(const History& history, const HistoryFault& fault) {
  std::string text = history.editions[fault.first].date + " ";
  if (!fault.address.empty()) text += fault.address + " ";
  text += std::string(fault.kind) + ": " + fault.detail + "; " + endText(history, fault);
  return text;
}

// The date of an end of this kind, or null.
Json endDate(const History& history, const HistoryFault& fault, bool gone) {
  return fault.mended < 0 || fault.gone != gone ? Json(nullptr)
                                                : Json(history.editions[static_cast<size_t>(fault.mended)].date);
}

void writeFaultsOverTimeText(ReportFile& report, const History& history) {
  if (history.faults.empty()) reportWrite(report, "No matching entries found\n");
  // A detail quotes the line: its control characters are shown, not sent.
  for (const HistoryFault& fault : history.faults) reportWrite(report, visibleText(faultText(history, fault)) + "\n");
}

void writeFaultsOverTimeJson(JsonReport& json, const History& history) {
  beginJsonMember(json, "faults");
  appendJsonArray(json, history.faults, [&](Json& element, const HistoryFault& fault, const JsonReport&) {
    element = Json::object();
    element["address"] = fault.address.empty() ? Json(nullptr) : Json(fault.address);
    element["kind"] = fault.kind;
    setText(element["detail"], fault.detail);
    element["first"] = history.editions[fault.first].date;
    element["last"] = history.editions[fault.last].date;
    element["mended"] = endDate(history, fault, false);
    element["gone"] = endDate(history, fault, true);
    if (fault.address.empty())
      element["line"] = nullptr;
    else
      setText(element["line"], fault.line);
  });
}

void writeFaultsOverTimePage(WebPage& page, const History& history) {
  std::string& out = page.text;
  static const char* const columns[] = {"First", "Address", "Kind", "What is wrong", "Ended", "Line"};
  openTable(page, {std::begin(columns), std::end(columns)});
  for (const HistoryFault& fault : history.faults) {
    openRow(page);
    out += "<td class=\"date\">" + history.editions[fault.first].date + "</td>";
    appendCell(out, fault.address.empty() ? std::string() : "<span class=\"address\">" + fault.address + "</span>");
    out += std::string("<td class=\"kind\">") + fault.kind + "</td>";
    appendCell(out, escapedText(fault.detail));
    out += "<td class=\"date\">" + endText(history, fault) + "</td>";
    out += "<td>";
    appendFlags(out, fault.line);
    out += "</td></tr>";
  }
  closeTable(page);
}

size_t faultsListed(const History& history) { return history.faults.size(); }

}  // namespace

HistorySection historyFaultsSection() {
  return {.heading = "\n\xFE Faults over time:\n\n",
          .pageId = "faults",
          .title = "Faults over time",
          .listed = faultsListed,
          .writeText = writeFaultsOverTimeText,
          .writeJson = writeFaultsOverTimeJson,
          .writePage = writeFaultsOverTimePage,
          .jsonRank = 3};
}
