#include "report/web_page.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include <unistd.h>

#include "base/cp437.h"
#include "base/version.h"
#include "nodelist/flags.h"
#include "platform/clock.h"
#include "report/fields.h"
#include "report/report_text.h"

namespace {

// The style: plain tables that read on a phone (they scroll sideways) and on
// paper; a change is marked by more than its colour (struck through, or
// underlined).
const char* const style =
    "body{font-family:system-ui,sans-serif;margin:1rem auto;max-width:72rem;padding:0 1rem;color:#1b1b1b;"
    "line-height:1.4}"
    "h1{font-size:1.5rem}h2{font-size:1.2rem;margin-top:2rem;border-bottom:2px solid #3d5a80}"
    ".scroll{overflow-x:auto}table{border-collapse:collapse;width:100%;font-size:.9rem}"
    "th,td{border:1px solid #c8c8c8;padding:.2rem .4rem;text-align:left;vertical-align:top}"
    "th{background:#e8eef5}tr:target{outline:3px solid #e0a100}"
    "del{background:#fde2e2;text-decoration:line-through}ins{background:#dff3e3;text-decoration:underline}"
    ".address,.phone{white-space:nowrap}.address{font-family:ui-monospace,monospace}.none{color:#555}"
    ".flags{overflow-wrap:anywhere;min-width:12rem}"
    "dl{display:grid;grid-template-columns:max-content auto;gap:.1rem 1rem}dt{font-weight:bold}"
    "svg text{font-size:12px;font-family:system-ui,sans-serif}"
    "@media print{body{max-width:none}a{color:inherit;text-decoration:none}tr{break-inside:avoid}}";

// One character for the page: & < > " and ' escaped.
void appendEscapedChar(std::string& out, char c) {
  switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&#39;";
      break;
    default:
      out += c;
  }
}

// Nodelist text: up to a NUL byte, without its line end, as UTF-8 (valid
// UTF-8 as it is, any other text as code page 437) and escaped. Only ASCII
// needs escaping: no byte of a longer character is one.
void appendNodelistText(std::string& out, std::string_view text) {
  text = text.substr(0, text.find('\0'));
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  const bool utf8 = isValidUtf8(text);
  for (size_t k = 0; k < text.size(); ++k) {
    if (static_cast<unsigned char>(text[k]) < 0x80)
      appendEscapedChar(out, text[k]);
    else if (utf8)
      out += text[k];
    else
      appendUtf8FromCp437(out, text.substr(k, 1));
  }
}

std::string escapedText(std::string_view text) {
  std::string out;
  appendNodelistText(out, text);
  return out;
}

// "n2-240-5" for 2:240/5.
std::string baseIdOf(const std::string& address) {
  std::string id = "n" + address;
  std::replace(id.begin(), id.end(), ':', '-');
  std::replace(id.begin(), id.end(), '/', '-');
  return id;
}

// The address cell of a node's row: the row's own id where this is the
// entry's first row on the page, else a link to that row.
std::string addressCell(WebPage& page, const NodeEntry& entry, const NodeList& list, std::string& rowId) {
  const std::string address = ftnAddressOf(list, entry);
  const auto key = std::make_pair(&list, entry.lineOffset);
  const auto known = page.entryIds.find(key);
  if (known != page.entryIds.end()) {
    rowId.clear();
    return "<td class=\"address\"><a href=\"#" + known->second + "\">" + address + "</a></td>";
  }
  const std::string base = baseIdOf(address);
  const int uses = page.addressUses[base]++;
  rowId = uses == 0 ? base : base + "-" + std::to_string(uses + 1);
  page.entryIds.emplace(key, rowId);
  return "<td class=\"address\"><a href=\"#" + rowId + "\">" + address + "</a></td>";
}

void openRow(std::string& out, const std::string& rowId) {
  out += rowId.empty() ? "<tr>" : "<tr id=\"" + rowId + "\">";
}

void openTable(std::string& out, std::initializer_list<const char*> columns) {
  out += "<div class=\"scroll\"><table><thead><tr>";
  for (const char* column : columns) out += std::string("<th>") + column + "</th>";
  out += "</tr></thead><tbody>";
}

void closeTable(std::string& out) { out += "</tbody></table></div>"; }

void appendCell(std::string& out, const std::string& escaped) {
  out += "<td>";
  out += escaped;
  out += "</td>";
}

// A cell of nodelist text, of a class where one is named.
void appendTextCell(std::string& out, std::string_view text, const char* cellClass = nullptr) {
  out += cellClass ? std::string("<td class=\"") + cellClass + "\">" : std::string("<td>");
  appendNodelistText(out, text);
  out += "</td>";
}

// A node's fields as cells: status, system, location, sysop, phone, flags.
void appendFieldCells(std::string& out, std::string_view line) {
  const LineFields fields = splitLine(line, {});
  appendCell(out, statusName(fields.status));
  for (const std::string* text : {&fields.name, &fields.site, &fields.sysop}) appendTextCell(out, *text);
  appendTextCell(out, fields.phone, "phone");
  appendTextCell(out, fields.flags, "flags");
}

// A row for a node of the new or the excommunicated nodes, or of a hub
// change.
void appendNodeRow(WebPage& page, const Difference& difference, const NodeList& list) {
  std::string rowId;
  const std::string cell = addressCell(page, difference.entry, list, rowId);
  openRow(page.text, rowId);
  page.text += cell;
  if (difference.kind == DifferenceKind::HubChange) {
    appendCell(page.text, std::to_string(static_cast<uint32_t>(difference.olderEntry.hub)));
    appendCell(page.text, std::to_string(static_cast<uint32_t>(difference.entry.hub)));
  }
  appendFieldCells(page.text, difference.line);
  page.text += "</tr>";
}

// An old and a new value, each marked, or the value where they agree.
std::string changeOf(const std::string& older, const std::string& newer) {
  if (older == newer) return escapedText(newer);
  return "<del>" + escapedText(older) + "</del> <ins>" + escapedText(newer) + "</ins>";
}

// The new flags, those gained marked, then those lost struck through.
std::string flagsChangeOf(std::string_view olderLine, std::string_view newerLine) {
  const std::vector<std::string_view> older = lineFlags(olderLine), newer = lineFlags(newerLine);
  const std::vector<std::string_view> added = flagsLacking(newer, older), removed = flagsLacking(older, newer);
  std::string out;
  // The flags gained are some of the new ones, in their order.
  size_t next = 0;
  for (size_t k = 0; k < newer.size(); ++k) {
    if (k > 0) out += ",";
    const bool gained = next < added.size() && added[next].data() == newer[k].data();
    next += gained;
    out += gained ? "<ins>" + escapedText(newer[k]) + "</ins>" : escapedText(newer[k]);
  }
  for (const std::string_view flag : removed) out += " <del>" + escapedText(flag) + "</del>";
  return out;
}

void appendChangedRow(WebPage& page, const Difference& change) {
  std::string rowId;
  const std::string cell = addressCell(page, change.entry, page.newer->list, rowId);
  openRow(page.text, rowId);
  page.text += cell;
  const LineFields older = splitLine(change.olderLine, {}), newer = splitLine(change.line, {});
  appendCell(page.text, changeOf(statusName(older.status), statusName(newer.status)));
  appendCell(page.text, changeOf(older.name, newer.name));
  appendCell(page.text, changeOf(older.site, newer.site));
  appendCell(page.text, changeOf(older.sysop, newer.sysop));
  appendCell(page.text, changeOf(older.phone, newer.phone));
  appendCell(page.text,
             older.flags == newer.flags ? escapedText(newer.flags) : flagsChangeOf(change.olderLine, change.line));
  page.text += "</tr>";
}

std::string endpointsOf(const std::vector<Endpoint>& endpoints) {
  std::string out;
  for (const Endpoint& endpoint : endpoints) {
    if (!out.empty()) out += ", ";
    appendNodelistText(out, endpointText(endpoint));
  }
  return out.empty() ? "<span class=\"none\">none</span>" : out;
}

// A row that explains a changed line: its address (a link to its row) and
// the old and new values.
void appendExplainedRow(WebPage& page, const Difference& change) {
  std::string rowId;
  const std::string cell = addressCell(page, change.entry, page.newer->list, rowId);
  openRow(page.text, rowId);
  page.text += cell;
  if (change.kind == DifferenceKind::EndpointChange) {
    appendCell(page.text, "<del>" + endpointsOf(change.olderEndpoints) + "</del>");
    appendCell(page.text, "<ins>" + endpointsOf(change.endpoints) + "</ins>");
  } else {
    const LineFields older = splitLine(change.olderLine, {}), newer = splitLine(change.line, {});
    appendCell(page.text, "<del>" + escapedText(older.name) + ", " + escapedText(older.sysop) + "</del>");
    appendCell(page.text, "<ins>" + escapedText(newer.name) + ", " + escapedText(newer.sysop) + "</ins>");
  }
  page.text += "</tr>";
}

void appendMoveRow(WebPage& page, const Difference& move) {
  std::string fromId, toId;
  const std::string from = addressCell(page, move.olderEntry, page.older->list, fromId);
  const std::string to = addressCell(page, move.entry, page.newer->list, toId);
  openRow(page.text, fromId.empty() ? toId : fromId);
  page.text += from + to;
  const LineFields fields = splitLine(move.line, {});
  appendCell(page.text, escapedText(fields.name));
  appendCell(page.text, escapedText(fields.sysop));
  page.text += "</tr>";
}

// "Zone 2, Region 24, Net 240"; a range of one net given alone keeps no
// zone or region, and its nets' regions are all of it.
std::string netName(const NodeAddress& net) {
  std::string name;
  appendNodeName(name, net, false);
  return name.empty() ? "The range" : name;
}

// The entries of each region, newer beside older, as bars drawn inline.
void appendSummaryChart(std::string& out, const std::vector<Difference>& nets) {
  std::vector<std::pair<NodeAddress, std::pair<uint32_t, uint32_t>>> regions;
  for (const Difference& net : nets) {
    const NodeAddress region{net.entry.address.zone, net.entry.address.region, 0, 0};
    auto found = std::find_if(regions.begin(), regions.end(), [&](const auto& r) { return r.first == region; });
    if (found == regions.end()) found = regions.insert(regions.end(), {region, {0, 0}});
    found->second.first += net.newerCounts.entries;
    found->second.second += net.olderCounts.entries;
  }
  uint32_t largest = 1;
  for (const auto& region : regions) largest = std::max({largest, region.second.first, region.second.second});
  const int rowHeight = 28, labelWidth = 200, barWidth = 420;
  const int height = static_cast<int>(regions.size()) * rowHeight + 30;
  char head[256];
  std::snprintf(head, sizeof head,
                "<svg role=\"img\" aria-label=\"Entries of each region, newer beside older\" viewBox=\"0 0 %d %d\" "
                "width=\"100%%\" style=\"max-width:%dpx\">",
                labelWidth + barWidth + 80, height, labelWidth + barWidth + 80);
  out += head;
  out +=
      "<defs><pattern id=\"older\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\">"
      "<path d=\"M0,6 L6,0\" stroke=\"#3d5a80\" stroke-width=\"1.5\"/></pattern></defs>"
      "<rect x=\"0\" y=\"2\" width=\"12\" height=\"10\" fill=\"#3d5a80\"/><text x=\"16\" y=\"11\">newer</text>"
      "<rect x=\"70\" y=\"2\" width=\"12\" height=\"10\" fill=\"url(#older)\" stroke=\"#3d5a80\"/>"
      "<text x=\"86\" y=\"11\">older</text>";
  int y = 24;
  for (const auto& [region, counts] : regions) {
    const auto width = [&](uint32_t n) { return static_cast<int>(static_cast<uint64_t>(n) * barWidth / largest); };
    char bars[512];
    std::snprintf(bars, sizeof bars,
                  "<text x=\"0\" y=\"%d\">%s</text>"
                  "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"10\" fill=\"#3d5a80\"/>"
                  "<text x=\"%d\" y=\"%d\">%u</text>"
                  "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"10\" fill=\"url(#older)\" stroke=\"#3d5a80\"/>"
                  "<text x=\"%d\" y=\"%d\">%u</text>",
                  y + 14, netName(region).c_str(), labelWidth, y, width(counts.first),
                  labelWidth + width(counts.first) + 4, y + 9, counts.first, labelWidth, y + 12, width(counts.second),
                  labelWidth + width(counts.second) + 4, y + 21, counts.second);
    out += bars;
    y += rowHeight;
  }
  out += "</svg>";
}

void appendSummary(WebPage& page, const std::vector<Difference>& nets) {
  appendSummaryChart(page.text, nets);
  openTable(page.text, {"Net", "Entries", "Down", "Hold", "Pvt", "Hub", "CM", "Internet"});
  const auto row = [&](const std::string& name, const EntryCounts& newer, const EntryCounts& older) {
    page.text += "<tr>";
    appendCell(page.text, name);
    for (uint32_t EntryCounts::*count :
         {&EntryCounts::entries, &EntryCounts::down, &EntryCounts::hold, &EntryCounts::pvt, &EntryCounts::hub,
          &EntryCounts::cm, &EntryCounts::internet})
      appendCell(page.text, countWithChange(newer.*count, older.*count));
    page.text += "</tr>";
  };
  for (const Difference& net : nets) {
    const char* mark = !net.inOlder ? " (new net)" : !net.inNewer ? " (net gone)" : "";
    row(netName(net.entry.address) + mark, net.newerCounts, net.olderCounts);
  }
  row("<strong>Total</strong>", totalOf(nets, &Difference::newerCounts), totalOf(nets, &Difference::olderCounts));
  closeTable(page.text);
}

void appendFaults(WebPage& page, const std::vector<Difference>& faults) {
  size_t known = 0;
  openTable(page.text, {"Address", "Line", "Fault", "What is wrong"});
  for (const Difference& fault : faults) {
    if (!fault.newFault) {
      ++known;
      continue;
    }
    if (fault.lineNumber == 0) {
      page.text += "<tr><td class=\"address\">" + escapedText(page.newer->name) + "</td><td></td>";
    } else {
      std::string rowId;
      const std::string cell = addressCell(page, fault.entry, page.newer->list, rowId);
      openRow(page.text, rowId);
      page.text += cell;
      appendCell(page.text, std::to_string(fault.lineNumber));
    }
    appendCell(page.text, fault.fault);
    appendCell(page.text, escapedText(fault.detail));
    page.text += "</tr>";
  }
  closeTable(page.text);
  if (known > 0) page.text += "<p>" + escapedText(oldFaultsNote(known, page.older->name)) + ".</p>";
}

// What the page calls each section.
const char* titleOf(DifferenceKind kind) {
  switch (kind) {
    case DifferenceKind::NewNode:
      return "New nodes";
    case DifferenceKind::ExcommunicatedNode:
      return "Excommunicated nodes";
    case DifferenceKind::HubChange:
      return "Hub changes";
    case DifferenceKind::LineChange:
      return "Changes in node lines";
    case DifferenceKind::Move:
      return "Nodes that moved";
    case DifferenceKind::NetSummary:
      return "Summary by net";
    case DifferenceKind::EndpointChange:
      return "Internet address changes";
    case DifferenceKind::Reassignment:
      return "Node numbers given to another system";
    case DifferenceKind::Fault:
      return "Faults new in this edition";
  }
  return "";
}

const char* sourceOf(EditionOrigin origin) {
  static const char* const names[] = {"bare", "packed", "rebuilt from a nodediff"};
  return names[static_cast<int>(origin)];
}

void appendEdition(std::string& out, const char* role, const Edition& edition) {
  out += std::string("<dt>") + role + "</dt><dd>" + escapedText(edition.name) + ", " + dateText(edition.date) + ", " +
         sourceOf(edition.origin);
  if (edition.crc.stated)
    out += ", CRC " + std::to_string(edition.crc.statedValue) + " stated, " + std::to_string(edition.crc.computed) +
           " computed" + (edition.crc.passes() ? "" : " (fails)");
  out += "</dd>";
}

}  // namespace

WebPage::~WebPage() { discardReplaced(file); }

bool openWebPage(WebPage& page, const std::string& path, bool unnamedAllowed, const ReplacedTarget* target) {
  page.path = path;
  if (path.empty()) return true;
  if (target) return openReplaced(page.file, *target, unnamedAllowed);
  return openReplaced(page.file, resolvePath(path), unnamedAllowed);
}

void beginWebPage(WebPage& page, const Edition& newer, const Edition& older, const SearchRange& range) {
  page.newer = &newer;
  page.older = &older;
  std::string& out = page.text;
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<meta name=\"generator\" content=\"";
  out += programVersion;
  out += "\"><title>Nodelist ";
  const std::string title = escapedText(newer.name) + " in comparison with nodelist " + escapedText(older.name);
  out += title + "</title><style>" + style + "</style></head><body><h1>Nodelist " + title + "</h1><dl>";
  appendEdition(out, "Newer", newer);
  appendEdition(out, "Older", older);
  std::string searched;
  if (range.zone != 0) searched += "Zone " + std::to_string(static_cast<uint32_t>(range.zone)) + " ";
  if (range.region != 0) searched += "Region " + std::to_string(static_cast<uint32_t>(range.region)) + " ";
  if (range.net != 0) searched += "Net " + std::to_string(static_cast<uint32_t>(range.net));
  out += "<dt>Search range</dt><dd>" + searched + "</dd></dl>";
}

void writeWebPageSection(WebPage& page, const Section& section, const std::vector<Difference>& records) {
  std::string& out = page.text;
  const DifferenceKind kind = section.kind;
  size_t count = records.size();
  if (kind == DifferenceKind::Fault)
    count = static_cast<size_t>(
        std::count_if(records.begin(), records.end(), [](const Difference& d) { return d.newFault; }));
  out += "<section><h2>" + std::string(titleOf(kind)) + " <small>(" + std::to_string(count) + ")</small></h2>";
  switch (kind) {
    case DifferenceKind::NewNode:
    case DifferenceKind::ExcommunicatedNode:
    case DifferenceKind::HubChange:
      if (kind == DifferenceKind::HubChange)
        openTable(out, {"Address", "Old hub", "New hub", "Status", "System", "Location", "Sysop", "Phone", "Flags"});
      else
        openTable(out, {"Address", "Status", "System", "Location", "Sysop", "Phone", "Flags"});
      for (const Difference& difference : records)
        appendNodeRow(page, difference,
                      kind == DifferenceKind::ExcommunicatedNode ? page.older->list : page.newer->list);
      closeTable(out);
      break;
    case DifferenceKind::LineChange:
      openTable(out, {"Address", "Status", "System", "Location", "Sysop", "Phone", "Flags"});
      for (const Difference& change : records) appendChangedRow(page, change);
      closeTable(out);
      break;
    case DifferenceKind::Move:
      openTable(out, {"From", "To", "System", "Sysop"});
      for (const Difference& move : records) appendMoveRow(page, move);
      closeTable(out);
      break;
    case DifferenceKind::NetSummary:
      appendSummary(page, records);
      break;
    case DifferenceKind::EndpointChange:
      openTable(out, {"Address", "Old endpoints", "New endpoints"});
      for (const Difference& change : records) appendExplainedRow(page, change);
      closeTable(out);
      break;
    case DifferenceKind::Reassignment:
      openTable(out, {"Address", "Old system, sysop", "New system, sysop"});
      for (const Difference& change : records) appendExplainedRow(page, change);
      closeTable(out);
      break;
    case DifferenceKind::Fault:
      appendFaults(page, records);
      break;
  }
  out += "</section>";
}

bool finishWebPage(WebPage& page, int& error) {
  page.text += std::string("<footer><p>Made by ") + programVersion + ".</p></footer></body></html>\n";
  const int fd = page.path.empty() ? STDOUT_FILENO : page.file.fd;
  if (!writeAll(fd, page.text)) {
    error = errno;
    return false;
  }
  page.text = std::string();
  if (page.path.empty()) return true;
  const bool prepared = prepareReplaced(page.file);
  error = page.file.error;
  return prepared;
}
