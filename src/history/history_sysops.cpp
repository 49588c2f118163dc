// Who ran what: every sysop a history's lines name, each address they ran
// with its dates and the systems its lines gave there, from the nodes'
// events the history holds. The report's "Sysops and their nodes", the
// JSON's "sysops" and the page's section.
#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "base/letter_case.h"
#include "history/history_sections.h"
#include "nodelist/line.h"

namespace {

// An address as one sysop ran it: the first and last edition whose line
// there names them, and the system names those lines gave, in order, each
// once.
struct SysopAddress {
  const HistoryNode* node = nullptr;
  uint32_t from = 0, to = 0;
  std::vector<std::string_view> systems;
};

struct Sysop {
  std::string key;                      // as compared (sysopKey)
  std::string_view name;                // as first seen
  uint32_t seen = 0;                    // the edition it was first seen in
  std::vector<SysopAddress> addresses;  // in address order
  uint32_t from = 0, to = 0;
};

// A sysop's name as it is compared: ASCII case ignored, "_" and " " alike.
std::string sysopKey(std::string_view name) {
  std::string key = upperCased(std::string(name));
  std::replace(key.begin(), key.end(), '_', ' ');
  return key;
}

// Every sysop of the history, most addresses first, then by name. A line
// names its sysop from its event to the edition before the node's next
// event (a changed line or its leaving), or to the last edition it stands
// in.
std::vector<Sysop> sysopsOf(const History& history) {
  std::vector<Sysop> sysops;
  std::unordered_map<std::string, size_t> byKey;
  for (const HistoryNode& node : history.nodes) {
    for (size_t k = 0; k < node.events.size(); ++k) {
      const HistoryEvent& event = node.events[k];
      if (event.kind == HistoryEventKind::Gone) continue;
      const LineFields fields = splitLine(event.line);
      const std::string_view name = fields.field(sysopField);
      if (name.empty()) continue;
      const uint32_t to = k + 1 < node.events.size() ? node.events[k + 1].edition - 1 : node.last;
      std::string key = sysopKey(name);
      const auto [found, added] = byKey.try_emplace(key, sysops.size());
      if (added) {
        sysops.emplace_back();
        sysops.back().key = std::move(key);
        sysops.back().name = name;
        sysops.back().seen = event.edition;
      }
      Sysop& sysop = sysops[found->second];
      if (event.edition < sysop.seen) {
        sysop.name = name;
        sysop.seen = event.edition;
      }
      // The nodes come in address order: an address's runs of one sysop
      // follow each other.
      if (sysop.addresses.empty() || sysop.addresses.back().node != &node) {
        sysop.addresses.emplace_back();
        sysop.addresses.back().node = &node;
        sysop.addresses.back().from = event.edition;
      }
      SysopAddress& address = sysop.addresses.back();
      address.to = std::max(address.to, to);
      const std::string_view system = fields.field(systemField);
      if (std::find(address.systems.begin(), address.systems.end(), system) == address.systems.end())
        address.systems.push_back(system);
    }
  }
  for (Sysop& sysop : sysops) {
    sysop.from = sysop.addresses.front().from;
    sysop.to = sysop.addresses.front().to;
    for (const SysopAddress& address : sysop.addresses) {
      sysop.from = std::min(sysop.from, address.from);
      sysop.to = std::max(sysop.to, address.to);
    }
  }
  std::sort(sysops.begin(), sysops.end(), [](const Sysop& a, const Sysop& b) {
    if (a.addresses.size() != b.addresses.size()) return a.addresses.size() > b.addresses.size();
    return a.key < b.key;
  });
  return sysops;
}

std::string addressOf(const SysopAddress& address) {
  const NodeAddress& at = address.node->address;
  return ftnAddressText(at.zone, at.net, at.node);
}

std::string countText(size_t addresses) {
  return std::to_string(addresses) + (addresses == 1 ? " address" : " addresses");
}

void writeSysopsText(ReportFile& report, const History& history) {
  const std::vector<Sysop> sysops = sysopsOf(history);
  for (const Sysop& sysop : sysops) {
    if (&sysop != &sysops.front()) reportWrite(report, "\n");
    reportWrite(report, sysop.name);
    reportPrintf(report, ": %s, %s to %s\n", countText(sysop.addresses.size()).c_str(),
                 history.editions[sysop.from].date.c_str(), history.editions[sysop.to].date.c_str());
    for (const SysopAddress& address : sysop.addresses) {
      reportPrintf(report, "    %s %s to %s ", addressOf(address).c_str(), history.editions[address.from].date.c_str(),
                   history.editions[address.to].date.c_str());
      for (size_t k = 0; k < address.systems.size(); ++k) {
        if (k > 0) reportWrite(report, ", ");
        reportWrite(report, address.systems[k]);
      }
      reportWrite(report, "\n");
    }
  }
  if (sysops.empty()) reportWrite(report, "No matching entries found\n");
}

void writeSysopsJson(JsonReport& json, const History& history) {
  beginJsonMember(json, "sysops");
  appendJsonArray(json, sysopsOf(history), [&](Json& element, const Sysop& sysop, const JsonReport&) {
    element = Json::object();
    setText(element["name"], sysop.name);
    Json& addresses = element["addresses"] = Json::array();
    for (const SysopAddress& address : sysop.addresses) {
      Json& item = addresses.emplace_back(Json::object());
      item["address"] = addressOf(address);
      item["from"] = history.editions[address.from].date;
      item["to"] = history.editions[address.to].date;
      Json& systems = item["systems"] = Json::array();
      for (const std::string_view system : address.systems) setText(systems.emplace_back(), system);
    }
  });
}

// A sysop a group of rows: a row of their name, count and years, then a
// row an address. The filter keeps or hides the rows of a group.
void writeSysopsPage(WebPage& page, const History& history) {
  std::string& out = page.text;
  openTable(page, {"Sysop", "Addresses", "From", "To", "Systems"}, "sysops");
  for (const Sysop& sysop : sysopsOf(history)) {
    openRowGroup(page);
    openRow(page);
    out += "<td>";
    appendEscaped(out, sysop.name);
    out += "</td>";
    appendCell(out, std::to_string(sysop.addresses.size()));
    out += "<td class=\"date\">" + history.editions[sysop.from].date + "</td><td class=\"date\">" +
           history.editions[sysop.to].date + "</td><td></td></tr>";
    for (const SysopAddress& address : sysop.addresses) {
      openRow(page);
      const std::string shown = addressOf(address);
      out += "<td></td><td class=\"address\">";
      // Only a node with events after the first edition has rows to link to.
      out += hasEventsAfterFirst(*address.node)
                 ? "<a href=\"#" + historyNodeId(address.node->address) + "\">" + shown + "</a>"
                 : shown;
      out += "</td><td class=\"date\">" + history.editions[address.from].date + "</td><td class=\"date\">" +
             history.editions[address.to].date + "</td><td>";
      for (size_t k = 0; k < address.systems.size(); ++k) {
        if (k > 0) out += ", ";
        appendEscaped(out, address.systems[k]);
      }
      out += "</td></tr>";
    }
  }
  closeTable(page);
}

size_t sysopsListed(const History& history) { return sysopsOf(history).size(); }

}  // namespace

HistorySection historySysopsSection() {
  return {.heading = "\n\xFE Sysops and their nodes:\n\n",
          .pageId = "sysops",
          .title = "Sysops",
          .listed = sysopsListed,
          .writeText = writeSysopsText,
          .writeJson = writeSysopsJson,
          .writePage = writeSysopsPage,
          .jsonRank = 2};
}
