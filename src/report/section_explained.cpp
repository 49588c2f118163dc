// The sections of the explained report that read what the others found,
// or count what the lists hold: the summary by net, the new coordinators,
// the internet address changes and the numbers given to another system.
#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "documents/charts.h"
#include "nodelist/changed_line.h"
#include "nodelist/flags.h"
#include "nodelist/stated_date.h"
#include "nodelist/text_line.h"
#include "report/newer_lines.h"
#include "report/sections.h"

namespace {

// Whether a record's entries each start a line of their edition: the tail
// piece of a line longer than one read takes is no entry here.
bool startsLines(const ScanInput& input, const Difference& change) {
  return startsLine(input.newer.bytes, change.entry.lineOffset) &&
         startsLine(input.older.bytes, change.olderEntry.lineOffset);
}

// The nets that moved to another region, where they were looked for.
const std::vector<NetMove>* netMovesOf(const ScanInput& input) {
  const bool scanned = input.scanned && (*input.scanned)[indexOf(DifferenceKind::NetMove)];
  return scanned ? &input.found[indexOf(DifferenceKind::NetMove)].netMoves : nullptr;
}

// Calls `take` with each changed line: the line changes, then those of the
// nets that moved, whose entries pair by FTN address across two regions.
template <typename Take>
void forEachChangedLine(const ScanInput& input, Take take) {
  for (const Difference& change : input.found[indexOf(DifferenceKind::LineChange)].differences) take(change);
  if (const std::vector<NetMove>* moves = netMovesOf(input))
    for (const NetMove& net : *moves)
      for (const Difference& change : net.changedLines) take(change);
}

// The changed lines that `keep` keeps, as records of `kind`.
template <typename Keep>
std::vector<Difference> changedLinesWhere(const ScanInput& input, DifferenceKind kind, Keep keep) {
  std::vector<Difference> found;
  forEachChangedLine(input, [&](const Difference& change) {
    if (!keep(change)) return;
    Difference& kept = found.emplace_back(change);
    kept.kind = kind;
  });
  return found;
}

// The counts of the summary's nets added up, for one edition.
EntryCounts totalOf(const std::vector<NetCounts>& nets, EntryCounts NetCounts::*edition) {
  EntryCounts total;
  for (const NetCounts& net : nets) addCounts(total, net.*edition);
  return total;
}

// One record per net in range, the newer edition's nets in its order, then
// those only in the older: its entries counted in each edition. The newer
// edition's lines were read for the faults as well; most lines stand in
// both editions as the same bytes: an older entry whose line is its newer
// entry's is counted with that one, in the same net.
SectionRecords summarizeNets(const ScanInput& input) {
  const std::vector<LineFacts>& newerFacts = newerLines(input).facts;
  std::vector<NetCounts> nets;
  std::unordered_map<NodeAddress, size_t, NodeAddressHash> netAt;
  std::vector<bool> countedOlder(input.older.list.entries.size(), false);
  // A net that moved is one row, its newer region's: its older entries
  // count there.
  std::unordered_map<NodeAddress, NodeAddress, NodeAddressHash> movedTo;
  if (const std::vector<NetMove>* moves = netMovesOf(input))
    for (const NetMove& move : *moves) {
      NodeAddress newer = move.host.address, older = newer;
      older.region = move.olderRegion;
      newer.node = older.node = 0;
      movedTo.try_emplace(older, newer);
    }
  const auto countEdition = [&](const Edition& edition, bool newer) {
    const NodeList& list = edition.list;
    NodeAddress previous{-1, -1, -1, -1};
    size_t index = 0;
    for (size_t k = 0; k < list.entries.size(); ++k) {
      if (!startsLine(edition.bytes, list.entries[k].lineOffset) || (!newer && countedOlder[k])) continue;
      NodeAddress address = list.entries[k].address;
      address.node = 0;
      int32_t fromRegion = 0;
      if (!newer && !movedTo.empty())
        if (const auto moved = movedTo.find(address); moved != movedTo.end()) {
          fromRegion = address.region;
          address = moved->second;
        }
      // A net's entries mostly follow one another.
      if (!(address == previous)) {
        const auto [at, added] = netAt.try_emplace(address, nets.size());
        if (added) {
          NetCounts& row = nets.emplace_back();
          row.net = address;
          row.first = list.entries[k];
        }
        index = at->second;
        previous = address;
        if (fromRegion != 0) nets[index].fromRegion = fromRegion;
      }
      NetCounts& net = nets[index];
      (newer ? net.inNewer : net.inOlder) = true;
      const std::string_view line = wholeLineOf(edition.bytes, list.entries[k]);
      const LineFacts facts = newer ? newerFacts[k] : factsOf(line);
      countEntry(newer ? net.newer : net.older, facts);
      const uint32_t match = newer ? input.comparison.olderMatch[k] : 0;
      if (match == 0 || countedOlder[match - 1]) continue;
      const NodeEntry& olderEntry = input.older.list.entries[match - 1];
      if (startsLine(input.older.bytes, olderEntry.lineOffset) && wholeLineOf(input.older.bytes, olderEntry) == line) {
        countedOlder[match - 1] = true;
        net.inOlder = true;
        countEntry(net.older, facts);
      }
    }
  };
  countEdition(input.newer, true);
  countEdition(input.older, false);
  return {.nets = std::move(nets)};
}

// The changed lines whose endpoints differ as sets, each with the endpoints
// of its whole line in each edition.
SectionRecords scanEndpointChanges(const ScanInput& input) {
  std::vector<Difference> found;
  forEachChangedLine(input, [&](const Difference& change) {
    if (!startsLines(input, change)) return;
    std::vector<Endpoint> olderEndpoints = lineEndpoints(wholeLineOf(input.older.bytes, change.olderEntry));
    std::vector<Endpoint> newerEndpoints = lineEndpoints(wholeLineOf(input.newer.bytes, change.entry));
    if (sameEndpoints(olderEndpoints, newerEndpoints)) return;
    Difference& kept = found.emplace_back(change);
    kept.kind = DifferenceKind::EndpointChange;
    kept.olderEndpoints = std::move(olderEndpoints);
    kept.endpoints = std::move(newerEndpoints);
  });
  return {std::move(found)};
}

// The changed Zone, Region and Host lines whose sysops share no word.
SectionRecords scanCoordinatorChanges(const ScanInput& input) {
  return {changedLinesWhere(input, DifferenceKind::CoordinatorChange, [&](const Difference& change) {
    return startsLines(input, change) && isCoordinatorChange(splitLine(change.olderLine), splitLine(change.line));
  })};
}

// The changed lines whose system and sysop names share no word, and whose
// phones are not one published number: the number was given to another
// system.
SectionRecords scanReassignments(const ScanInput& input) {
  return {changedLinesWhere(input, DifferenceKind::Reassignment, [&](const Difference& change) {
    return startsLines(input, change) && isReassigned(splitLine(change.olderLine), splitLine(change.line));
  })};
}

// A count in the newer edition and its change from the older one, as the
// summary by net shows it: "12 (+3)", "7 (0)", "4 (-1)".
std::string countWithChange(uint32_t newer, uint32_t older) {
  const long long change = static_cast<long long>(newer) - static_cast<long long>(older);
  return std::to_string(newer) + " (" + (change > 0 ? "+" : "") + std::to_string(change) + ")";
}

// "IBN host:port, ITN -:23", or "none".
void writeEndpoints(ReportFile& report, const std::vector<Endpoint>& endpoints) {
  if (endpoints.empty()) reportWrite(report, "none");
  for (const Endpoint& endpoint : endpoints) {
    if (&endpoint != &endpoints.front()) reportWrite(report, ", ");
    reportWrite(report, endpointText(endpoint));
  }
}

// "Old System: X, Sysop: Y" for one side of a reassigned number.
void writeNames(ReportFile& report, const char* label, std::string_view line) {
  const LineFields fields = splitLine(line);
  reportPrintf(report, "%s System: %s, Sysop: %s", label, std::string(fields.field(systemField)).c_str(),
               std::string(fields.field(sysopField)).c_str());
}

// "Entries 5 (+1), Down 0 (0), ...".
void writeCounts(ReportFile& report, const EntryCounts& newer, const EntryCounts& older) {
  for (const CountRow& row : countRows)
    reportPrintf(report, "%s%s %s", &row == countRows ? "" : ", ", row.label,
                 countWithChange(newer.*row.member, older.*row.member).c_str());
}

// The summary by net: a line per net, then the total.
// A net whose counts or presence changed; the others are only counted, in
// the report and on the page (the JSON keeps every net).
bool netChanged(const NetCounts& net) {
  if (net.inNewer != net.inOlder) return true;
  for (const CountRow& row : countRows)
    if (net.newer.*row.member != net.older.*row.member) return true;
  return false;
}

size_t unchangedNets(const std::vector<NetCounts>& nets) {
  return static_cast<size_t>(
      std::count_if(nets.begin(), nets.end(), [](const NetCounts& net) { return !netChanged(net); }));
}

// "3 nets without change are not listed" ("1 net ... is not listed").
std::string unchangedNetsNote(size_t unchanged) {
  return std::to_string(unchanged) +
         (unchanged == 1 ? " net without change is not listed" : " nets without change are not listed");
}

// "Nodelist NODELIST.003 states Friday, January 3, 1997, day number 3".
void writeStatedDate(ReportFile& report, const std::string& name, const StatedDate& date) {
  if (!date.stated) return;
  reportPrintf(report, "Nodelist %s states %s, day number %d\n", name.c_str(), longStatedDate(date).c_str(),
               date.dayNumber);
}

void writeSummaryText(ReportFile& report, const ReportTextSettings& settings, const SectionRecords& records) {
  writeStatedDate(report, settings.newerName, settings.newerStated);
  writeStatedDate(report, settings.olderName, settings.olderStated);
  const std::vector<NetCounts>& nets = records.nets;
  const size_t unchanged = unchangedNets(nets);
  if (unchanged == nets.size()) writeNoneFound(report);
  for (const NetCounts& net : nets) {
    if (!netChanged(net)) continue;
    reportNodeName(report, net.net, false);
    if (net.fromRegion != 0) reportPrintf(report, " (from Region %u)", static_cast<uint32_t>(net.fromRegion));
    reportWrite(report, ": ");
    writeCounts(report, net.newer, net.older);
    if (!net.inOlder) reportWrite(report, ", new net");
    if (!net.inNewer) reportWrite(report, ", net gone");
    reportWrite(report, "\n");
  }
  reportWrite(report, "Total: ");
  writeCounts(report, totalOf(nets, &NetCounts::newer), totalOf(nets, &NetCounts::older));
  reportWrite(report, "\n");
  if (unchanged > 0) reportWrite(report, unchangedNetsNote(unchanged) + "\n");
}

void writeEndpointChangesText(ReportFile& report, const ReportTextSettings&, const SectionRecords& records) {
  const std::vector<Difference>& changes = records.differences;
  for (const Difference& change : changes) {
    reportNodeName(report, change.entry.address);
    reportWrite(report, ": Old Endpoints: ");
    writeEndpoints(report, change.olderEndpoints);
    reportWrite(report, "   New Endpoints: ");
    writeEndpoints(report, change.endpoints);
    reportWrite(report, "\n");
  }
  if (changes.empty()) writeNoneFound(report);
}

// "Zone 2, Region 28, Node 0: Old Sysop: X   New Sysop: Y".
void writeCoordinatorChangesText(ReportFile& report, const ReportTextSettings&, const SectionRecords& records) {
  const std::vector<Difference>& changes = records.differences;
  for (const Difference& change : changes) {
    reportNodeName(report, change.entry.address);
    reportPrintf(report, ": Old Sysop: %s   New Sysop: %s\n",
                 std::string(splitLine(change.olderLine).field(sysopField)).c_str(),
                 std::string(splitLine(change.line).field(sysopField)).c_str());
  }
  if (changes.empty()) writeNoneFound(report);
}

void writeReassignmentsText(ReportFile& report, const ReportTextSettings&, const SectionRecords& records) {
  const std::vector<Difference>& changes = records.differences;
  for (const Difference& change : changes) {
    reportNodeName(report, change.entry.address);
    reportWrite(report, ": ");
    writeNames(report, "Old", change.olderLine);
    reportWrite(report, "   ");
    writeNames(report, "New", change.line);
    reportWrite(report, "\n");
  }
  if (changes.empty()) writeNoneFound(report);
}

// The summary by net: each net's counts in each edition (null where the
// edition lacks the net), and the totals.
// A row's FTN address: its net's Host address, "2:240/0", or a region's or
// a zone's own, "2:24/0", "2:2/0"; the zone that of the last Zone line above.
std::string netAddressOf(const NetCounts& net, const JsonReport& json) {
  const NodeAddress& address = net.net;
  const int32_t zone = ftnZoneOf(net.inNewer ? *json.newer : *json.older, net.first);
  const int32_t number = address.net != 0 ? address.net : address.region != 0 ? address.region : zone;
  return std::to_string(static_cast<uint32_t>(zone)) + ":" + std::to_string(static_cast<uint32_t>(number)) + "/0";
}

Json summaryJson(const std::vector<NetCounts>& nets, const JsonReport& json) {
  Json list = Json::array();
  for (const NetCounts& net : nets) {
    const NodeAddress& address = net.net;
    Json& row = list.emplace_back(Json{{"zone", static_cast<uint32_t>(address.zone)},
                                       {"region", static_cast<uint32_t>(address.region)},
                                       {"net", static_cast<uint32_t>(address.net)},
                                       {"address", netAddressOf(net, json)},
                                       {"newer", net.inNewer ? countsJson(net.newer) : Json(nullptr)},
                                       {"older", net.inOlder ? countsJson(net.older) : Json(nullptr)}});
    if (net.fromRegion != 0) row["from_region"] = static_cast<uint32_t>(net.fromRegion);
  }
  return Json{{"nets", std::move(list)},
              {"total",
               {{"newer", countsJson(totalOf(nets, &NetCounts::newer))},
                {"older", countsJson(totalOf(nets, &NetCounts::older))}}}};
}

void writeSummaryJson(JsonReport& json, const SectionRecords& records) {
  appendJson(json, summaryJson(records.nets, json));
}

// "Zone 2, Region 24, Net 240"; a range of one net given alone keeps no
// zone or region, and its nets' regions are all of it.
std::string netName(const NodeAddress& net) {
  std::string name;
  appendNodeName(name, net, false);
  return name.empty() ? "The range" : name;
}

// A chart's label for a region: "Zone 2, Region 24"; the lines of a zone
// outside its regions are "Zone 2, zone lines".
std::string regionLabel(const NodeAddress& region) {
  if (region.region == 0 && region.zone != 0) return netName(region) + ", zone lines";
  return netName(region);
}

// The entries of each region, newer beside older.
void appendSummaryChart(std::string& out, const std::vector<NetCounts>& nets) {
  std::vector<std::pair<NodeAddress, BarRow>> regions;
  for (const NetCounts& net : nets) {
    const NodeAddress region{net.net.zone, net.net.region, 0, 0};
    auto found = std::find_if(regions.begin(), regions.end(), [&](const auto& r) { return r.first == region; });
    if (found == regions.end()) found = regions.insert(regions.end(), {region, {regionLabel(region), 0, 0}});
    found->second.newer += net.newer.entries;
    found->second.older += net.older.entries;
  }
  std::vector<BarRow> rows;
  for (const auto& [region, row] : regions) rows.push_back(row);
  appendNewerOlderBars(out, "Entries by region, newer beside older", rows);
}

void writeSummaryPage(WebPage& page, const SectionRecords& records) {
  const std::vector<NetCounts>& nets = records.nets;
  appendSummaryChart(page.text, nets);
  std::vector<const char*> columns = {"Net"};
  for (const CountRow& row : countRows) columns.push_back(row.label);
  openTable(page, columns);
  const auto row = [&](const std::string& name, const EntryCounts& newer, const EntryCounts& older) {
    openRow(page);
    appendCell(page.text, name);
    for (const CountRow& count : countRows)
      appendCell(page.text, countWithChange(newer.*count.member, older.*count.member));
    page.text += "</tr>";
  };
  for (const NetCounts& net : nets) {
    if (!netChanged(net)) continue;
    const std::string mark = !net.inOlder   ? " (new net)"
                             : !net.inNewer ? " (net gone)"
                             : net.fromRegion != 0
                                 ? " (from Region " + std::to_string(static_cast<uint32_t>(net.fromRegion)) + ")"
                                 : "";
    row(netName(net.net) + mark, net.newer, net.older);
  }
  row("<strong>Total</strong>", totalOf(nets, &NetCounts::newer), totalOf(nets, &NetCounts::older));
  closeTable(page);
  const size_t unchanged = unchangedNets(nets);
  if (unchanged > 0) page.text += "<p>" + unchangedNetsNote(unchanged) + ".</p>";
}

std::string endpointsOf(const std::vector<Endpoint>& endpoints) {
  std::string out;
  for (const Endpoint& endpoint : endpoints) {
    if (!out.empty()) out += ", ";
    appendNodelistText(out, endpointText(endpoint));
  }
  return out.empty() ? "<span class=\"none\">none</span>" : out;
}

// Each row explains a changed line: its address (its id, or a link to its
// first row) and the old and new endpoints.
void writeEndpointChangesPage(WebPage& page, const SectionRecords& records) {
  openTable(page, {"Address", "Old endpoints", "New endpoints"});
  for (const Difference& change : records.differences) {
    openNodeRow(page, change.entry, page.newer->list);
    appendCell(page.text, "<del>" + endpointsOf(change.olderEndpoints) + "</del>");
    appendCell(page.text, "<ins>" + endpointsOf(change.endpoints) + "</ins>");
    page.text += "</tr>";
  }
  closeTable(page);
}

// Each row a coordinator's post: its address, the old and the new sysop.
void writeCoordinatorChangesPage(WebPage& page, const SectionRecords& records) {
  openTable(page, {"Address", "Old sysop", "New sysop"});
  for (const Difference& change : records.differences) {
    openNodeRow(page, change.entry, page.newer->list);
    appendCell(page.text, "<del>" + escapedText(splitLine(change.olderLine).field(sysopField)) + "</del>");
    appendCell(page.text, "<ins>" + escapedText(splitLine(change.line).field(sysopField)) + "</ins>");
    page.text += "</tr>";
  }
  closeTable(page);
}

// The same, with the old and new system and sysop names.
void writeReassignmentsPage(WebPage& page, const SectionRecords& records) {
  openTable(page, {"Address", "Old system, sysop", "New system, sysop"});
  for (const Difference& change : records.differences) {
    openNodeRow(page, change.entry, page.newer->list);
    const LineFields older = splitLine(change.olderLine), newer = splitLine(change.line);
    appendCell(page.text, "<del>" + escapedText(older.field(systemField)) + ", " +
                              escapedText(older.field(sysopField)) + "</del>");
    appendCell(page.text, "<ins>" + escapedText(newer.field(systemField)) + ", " +
                              escapedText(newer.field(sysopField)) + "</ins>");
    page.text += "</tr>";
  }
  closeTable(page);
}

}  // namespace

Section summarySection() {
  return {.kind = DifferenceKind::NetSummary,
          .consoleMessage = "Explaining changes in nodelist %s...\n\r",
          .clearFirst = true,
          .heading = "\n\xFE Summary by net for nodelist %s in comparison with nodelist %s:\n\n",
          .title = "Summary by net",
          .pageId = "summary",
          .jsonMember = "summary",
          .scan = summarizeNets,
          .writeText = writeSummaryText,
          .writeJson = writeSummaryJson,
          .writePage = writeSummaryPage,
          .listed = [](const SectionRecords& records) { return records.nets.size() - unchangedNets(records.nets); },
          .explained = true,
          .onByDefault = false};
}

Section coordinatorChangesSection() {
  return {.kind = DifferenceKind::CoordinatorChange,
          .heading = "\n\xFE New coordinators in nodelist %s in comparison with nodelist %s:\n\n",
          .title = "New coordinators",
          .pageId = "coordinators",
          .scan = scanCoordinatorChanges,
          .writeText = writeCoordinatorChangesText,
          .writePage = writeCoordinatorChangesPage,
          .needs = {DifferenceKind::LineChange},
          .explained = true,
          .onByDefault = false};
}

Section endpointChangesSection() {
  return {.kind = DifferenceKind::EndpointChange,
          .heading = "\n\xFE Internet address changes in nodelist %s in comparison with nodelist %s:\n\n",
          .title = "Internet address changes",
          .pageId = "internet",
          .scan = scanEndpointChanges,
          .writeText = writeEndpointChangesText,
          .writePage = writeEndpointChangesPage,
          .needs = {DifferenceKind::LineChange},
          .explained = true,
          .onByDefault = false};
}

Section reassignmentsSection() {
  return {.kind = DifferenceKind::Reassignment,
          .heading = "\n\xFE Node numbers given to another system in nodelist %s in comparison with nodelist %s:\n\n",
          .title = "Node numbers given to another system",
          .pageId = "reassigned",
          .scan = scanReassignments,
          .writeText = writeReassignmentsText,
          .writePage = writeReassignmentsPage,
          .needs = {DifferenceKind::LineChange},
          .explained = true,
          .onByDefault = false};
}
