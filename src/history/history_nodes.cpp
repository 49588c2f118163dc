// A history's nodes and their events: in the report and on the page each
// node that had an event after the first edition, in the JSON every node.
#include <algorithm>
#include <cstdio>

#include "base/cp437.h"
#include "history/history_sections.h"

namespace {

std::string fieldsText(uint8_t fields) {
  std::string text;
  for (const char* name : historyFieldNames(fields)) text += (text.empty() ? "" : ", ") + std::string(name);
  return text;
}

// "back", or "back (another system)" where the number went to another.
std::string eventName(const HistoryEvent& event) {
  return std::string(historyEventName(event.kind)) + (event.reassigned ? " (another system)" : "");
}

bool hasFields(HistoryEventKind kind) {
  return kind == HistoryEventKind::Changed || kind == HistoryEventKind::Coordinator ||
         kind == HistoryEventKind::Reassigned;
}

void writeHistoryNodesText(ReportFile& report, const History& history) {
  bool any = false;
  for (const HistoryNode& node : history.nodes) {
    if (!hasEventsAfterFirst(node)) continue;
    reportPrintf(report, "%s%s\n", any ? "\n" : "",
                 ftnAddressText(node.address.zone, node.address.net, node.address.node).c_str());
    any = true;
    for (const HistoryEvent& event : node.events) {
      reportPrintf(report, "  %s %s", history.editions[event.edition].date.c_str(), eventName(event).c_str());
      if (hasFields(event.kind)) reportPrintf(report, " (%s)", fieldsText(event.fields).c_str());
      reportWrite(report, ": ");
      reportWrite(report, event.line);
      reportWrite(report, "\n");
    }
  }
  if (!any) reportWrite(report, "No matching entries found\n");
}

void writeHistoryNodesJson(JsonReport& json, const History& history) {
  beginJsonMember(json, "nodes");
  appendJsonArray(json, history.nodes, [&](Json& element, const HistoryNode& node, const JsonReport&) {
    element = Json::object();
    element["address"] = ftnAddressText(node.address.zone, node.address.net, node.address.node);
    element["first"] = history.editions[node.first].date;
    element["last"] = history.editions[node.last].date;
    Json& events = element["events"] = Json::array();
    for (const HistoryEvent& event : node.events) {
      Json& item = events.emplace_back(Json::object());
      item["date"] = history.editions[event.edition].date;
      item["kind"] = historyEventName(event.kind);
      if (event.kind == HistoryEventKind::Back) item["reassigned"] = event.reassigned;
      if (hasFields(event.kind)) {
        Json& fields = item["fields"] = Json::array();
        for (const char* name : historyFieldNames(event.fields)) fields.push_back(name);
      }
      setText(item["line"], event.line);
    }
  });
}

void writeHistoryNodesPage(WebPage& page, const History& history) {
  std::string& out = page.text;
  openTable(page, {"Node", "Date", "Event", "Line"}, "events");
  for (const HistoryNode& node : history.nodes) {
    if (!hasEventsAfterFirst(node)) continue;
    const std::string address = ftnAddressText(node.address.zone, node.address.net, node.address.node);
    openRowGroup(page);
    for (size_t k = 0; k < node.events.size(); ++k) {
      const HistoryEvent& event = node.events[k];
      openRow(page, k == 0 ? historyNodeId(node.address) : std::string());
      appendCell(out, k == 0 ? "<span class=\"address\">" + address + "</span>" : std::string());
      out += "<td class=\"date\">" + history.editions[event.edition].date + "</td>";
      std::string kind = eventName(event);
      if (hasFields(event.kind) && event.fields != 0) kind += " (" + fieldsText(event.fields) + ")";
      appendCell(out, kind);
      out += "<td>";
      // A change shows the line before it, as the event before left it,
      // marked field by field.
      if (hasFields(event.kind) && k > 0)
        appendLineChange(out, node.events[k - 1].line, event.line);
      else
        appendFlags(out, event.line);
      out += "</td></tr>";
    }
  }
  closeTable(page);
}

size_t nodesListed(const History& history) {
  size_t count = 0;
  for (const HistoryNode& node : history.nodes) count += hasEventsAfterFirst(node);
  return count;
}

}  // namespace

bool hasEventsAfterFirst(const HistoryNode& node) {
  return std::any_of(node.events.begin(), node.events.end(),
                     [](const HistoryEvent& event) { return event.edition != 0; });
}

std::string historyNodeId(const NodeAddress& address) {
  char id[48];
  std::snprintf(id, sizeof id, "n%u-%u-%u", static_cast<uint32_t>(address.zone), static_cast<uint32_t>(address.net),
                static_cast<uint32_t>(address.node));
  return id;
}

HistorySection historyNodesSection() {
  return {.heading = "\n\xFE Nodes with events after the first edition:\n\n",
          .pageId = "nodes",
          .title = "Nodes with events after the first edition",
          .listed = nodesListed,
          .writeText = writeHistoryNodesText,
          .writeJson = writeHistoryNodesJson,
          .writePage = writeHistoryNodesPage,
          .jsonRank = 1};
}
