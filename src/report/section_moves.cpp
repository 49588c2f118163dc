// The moved nodes: pairs of an excommunicated and a new node that name the
// same system and sysop, for the JSON and the page; and, explained, the
// nets that moved to another region whole, then the other pairs.
#include <unordered_map>

#include "base/letter_case.h"
#include "base/node_address.h"
#include "nodelist/changed_line.h"
#include "nodelist/line.h"
#include "nodelist/text_line.h"
#include "report/sections.h"

namespace {

// The names that tell a moved node: the system's and the sysop's, the third
// and fifth fields of its line, in capitals and joined by a NUL.
std::string moveNames(std::string_view line) {
  const std::string_view text = lineText(line);
  std::string names(fieldAt(text, systemField));
  names += '\0';
  names += fieldAt(text, sysopField);
  return upperCased(std::move(names));
}

// Pairs of an excommunicated and a new node whose system and sysop names are
// equal ignoring ASCII case, where that pair of names stands once among
// each; in the order of the new nodes.
std::vector<Difference> movedPairs(const ScanInput& input) {
  const std::vector<Difference>& fresh = input.found[indexOf(DifferenceKind::NewNode)].differences;
  const std::vector<Difference>& gone = input.found[indexOf(DifferenceKind::ExcommunicatedNode)].differences;
  // For each pair of names: how often it stands among the new and the
  // excommunicated nodes, and the first excommunicated node of it.
  struct Tally {
    int fresh = 0;
    int gone = 0;
    const Difference* from = nullptr;
  };
  std::unordered_map<std::string, Tally> tallies;
  std::vector<Tally*> freshTallies;  // each new node's, in their order
  freshTallies.reserve(fresh.size());
  const auto isEntry = [](const Difference& node, const Edition& edition) {
    return startsLine(edition.bytes, node.entry.lineOffset);
  };
  for (const Difference& difference : fresh) {
    if (!isEntry(difference, input.newer)) {
      freshTallies.push_back(nullptr);
      continue;
    }
    Tally& tally = tallies[moveNames(difference.line)];
    ++tally.fresh;
    freshTallies.push_back(&tally);
  }
  for (const Difference& difference : gone) {
    if (!isEntry(difference, input.older)) continue;
    const auto found = tallies.find(moveNames(difference.line));
    if (found != tallies.end() && ++found->second.gone == 1) found->second.from = &difference;
  }
  std::vector<Difference> moves;
  for (size_t k = 0; k < fresh.size(); ++k) {
    if (!freshTallies[k]) continue;
    const Tally& tally = *freshTallies[k];
    if (tally.fresh != 1 || tally.gone != 1) continue;
    Difference& move = moves.emplace_back(fresh[k]);
    move.kind = DifferenceKind::Move;
    move.olderEntry = tally.from->entry;
    move.olderLine = tally.from->line;
  }
  return moves;
}

SectionRecords scanMoves(const ScanInput& input) { return {movedPairs(input)}; }

void writeMovesJson(JsonReport& json, const SectionRecords& records) {
  const std::vector<Difference>& moves = records.differences;
  appendJsonArray(json, moves, [](Json& element, const Difference& move, const JsonReport& document) {
    setNode(element["from"], move.olderEntry, move.olderLine, *document.older);
    setNode(element["to"], move.entry, move.line, *document.newer);
  });
}

// A moved node: both addresses (each its row's id, or a link to the
// entry's first row), and the names that tell it.
void appendMoveRow(WebPage& page, const Difference& move) {
  std::string fromId, toId;
  const std::string from = addressCell(page, move.olderEntry, page.older->list, fromId);
  const std::string to = addressCell(page, move.entry, page.newer->list, toId);
  openRow(page, fromId.empty() ? toId : fromId);
  page.text += from + to;
  const LineFields fields = splitLine(move.line);
  appendCell(page.text, escapedText(fields.field(systemField)));
  appendCell(page.text, escapedText(fields.field(sysopField)));
  page.text += "</tr>";
}

void writeMovesPage(WebPage& page, const SectionRecords& records) {
  const std::vector<Difference>& moves = records.differences;
  openTable(page, {"From", "To", "System", "Sysop"});
  for (const Difference& move : moves) appendMoveRow(page, move);
  closeTable(page);
}

// A net by its zone and net number, whatever its region.
uint64_t netKey(const NodeAddress& address) {
  return uint64_t{static_cast<uint32_t>(address.zone)} << 32 | static_cast<uint32_t>(address.net);
}

// Calls `take` with each Host entry of an edition, in file order.
template <typename Take>
void forEachHost(const Edition& edition, Take take) {
  for (const NodeEntry& entry : edition.list.entries)
    if (entry.address.node == 0 && entry.address.net != 0 && startsLine(edition.bytes, entry.lineOffset) &&
        keywordAt(std::string_view(edition.bytes).substr(entry.lineOffset)) == NodeStatus::Host)
      take(entry);
}

// The nets whose Host line stands in another region in the newer edition,
// in its order, each with its entries there counted; then the moved pairs
// that do not stand in such a net in both editions.
SectionRecords scanNetMoves(const ScanInput& input) {
  std::unordered_map<uint64_t, int32_t> olderRegions;
  forEachHost(input.older,
              [&](const NodeEntry& host) { olderRegions.try_emplace(netKey(host.address), host.address.region); });
  std::vector<NetMove> nets;
  std::unordered_map<uint64_t, size_t> movedAt;
  forEachHost(input.newer, [&](const NodeEntry& host) {
    const auto older = olderRegions.find(netKey(host.address));
    if (older == olderRegions.end() || older->second == host.address.region) return;
    if (movedAt.try_emplace(netKey(host.address), nets.size()).second)
      nets.push_back({.host = host, .olderRegion = older->second});
  });
  for (const NodeEntry& entry : input.newer.list.entries) {
    const auto moved = movedAt.find(netKey(entry.address));
    if (moved == movedAt.end() || !startsLine(input.newer.bytes, entry.lineOffset)) continue;
    NetMove& net = nets[moved->second];
    net.nodes += entry.address.region == net.host.address.region;
  }
  // A moved net's entries paired by FTN address across the two regions.
  std::unordered_map<NodeAddress, const NodeEntry*, NodeAddressHash> olderOfNet;
  for (const NodeEntry& entry : input.older.list.entries) {
    const auto moved = movedAt.find(netKey(entry.address));
    if (moved == movedAt.end() || entry.address.region != nets[moved->second].olderRegion ||
        !startsLine(input.older.bytes, entry.lineOffset))
      continue;
    olderOfNet.try_emplace({entry.address.zone, 0, entry.address.net, entry.address.node}, &entry);
  }
  char olderBuffer[lineBufferSize], newerBuffer[lineBufferSize];
  for (const NodeEntry& entry : input.newer.list.entries) {
    const auto moved = movedAt.find(netKey(entry.address));
    if (moved == movedAt.end() || entry.address.region != nets[moved->second].host.address.region ||
        !startsLine(input.newer.bytes, entry.lineOffset))
      continue;
    const auto older = olderOfNet.find({entry.address.zone, 0, entry.address.net, entry.address.node});
    if (older == olderOfNet.end() ||
        wholeLineOf(input.older.bytes, *older->second) == wholeLineOf(input.newer.bytes, entry))
      continue;
    Difference& change = nets[moved->second].changedLines.emplace_back();
    change.kind = DifferenceKind::LineChange;
    change.entry = entry;
    change.olderEntry = *older->second;
    change.line = lineAt(input.newer.bytes, entry.lineOffset, newerBuffer);
    change.olderLine = lineAt(input.older.bytes, older->second->lineOffset, olderBuffer);
  }
  const auto withItsNet = [&](const Difference& move) {
    const auto moved = movedAt.find(netKey(move.entry.address));
    if (moved == movedAt.end() || netKey(move.olderEntry.address) != moved->first) return false;
    const NetMove& net = nets[moved->second];
    return move.olderEntry.address.region == net.olderRegion && move.entry.address.region == net.host.address.region;
  };
  // The pairs as the moved nodes' section found them, where it ran (for the
  // JSON or the page).
  const bool pairsFound = input.scanned && (*input.scanned)[indexOf(DifferenceKind::Move)];
  std::vector<Difference> pairs =
      pairsFound ? input.found[indexOf(DifferenceKind::Move)].differences : movedPairs(input);
  std::erase_if(pairs, withItsNet);
  return {.differences = std::move(pairs), .netMoves = std::move(nets)};
}

// "Zone 2, Net 221".
std::string netOf(const NodeAddress& address) {
  std::string name;
  appendNodeName(name, {address.zone, 0, address.net, 0}, false);
  return name;
}

// "Zone 2, Net 221: from Region 22 to Region 20, 14 nodes", then
// "Zone 2, Region 22, Net 222, Node 5 -> Zone 2, Region 20, Net 221, Node 9".
void writeNetMovesText(ReportFile& report, const ReportTextSettings&, const SectionRecords& records) {
  for (const NetMove& net : records.netMoves)
    reportPrintf(report, "%s: from Region %u to Region %u, %u node%s\n", netOf(net.host.address).c_str(),
                 static_cast<uint32_t>(net.olderRegion), static_cast<uint32_t>(net.host.address.region), net.nodes,
                 net.nodes == 1 ? "" : "s");
  for (const Difference& move : records.differences) {
    reportNodeName(report, move.olderEntry.address);
    reportWrite(report, " -> ");
    reportNodeName(report, move.entry.address);
    reportWrite(report, "\n");
  }
  if (recordCount(records) == 0) writeNoneFound(report);
}

void writeNetMovesJson(JsonReport& json, const SectionRecords& records) {
  appendJsonArray(json, records.netMoves, [](Json& element, const NetMove& net, const JsonReport& document) {
    element["zone"] = static_cast<uint32_t>(net.host.address.zone);
    element["net"] = static_cast<uint32_t>(net.host.address.net);
    element["old_region"] = static_cast<uint32_t>(net.olderRegion);
    element["new_region"] = static_cast<uint32_t>(net.host.address.region);
    element["nodes"] = net.nodes;
    Json& changed = element["changed_lines"] = Json::array();
    for (const Difference& change : net.changedLines) setChangedLineJson(changed.emplace_back(), change, document);
  });
}

// The nets that moved, each by its Host line, then the other pairs.
void writeNetMovesPage(WebPage& page, const SectionRecords& records) {
  if (!records.netMoves.empty()) {
    openTable(page, {"Net", "From region", "To region", "Nodes"});
    for (const NetMove& net : records.netMoves) {
      openNodeRow(page, net.host, page.newer->list);
      appendCell(page.text, std::to_string(static_cast<uint32_t>(net.olderRegion)));
      appendCell(page.text, std::to_string(static_cast<uint32_t>(net.host.address.region)));
      appendCell(page.text, std::to_string(net.nodes));
      page.text += "</tr>";
    }
    closeTable(page);
  }
  if (!records.differences.empty() || records.netMoves.empty()) writeMovesPage(page, records);
}

}  // namespace

Section movesSection() {
  return {.kind = DifferenceKind::Move,
          .title = "Nodes that moved",
          .pageId = "moves",
          .jsonMember = "moved",
          .scan = scanMoves,
          .writeJson = writeMovesJson,
          .writePage = writeMovesPage,
          .needs = {DifferenceKind::NewNode, DifferenceKind::ExcommunicatedNode},
          .onPageWithin = DifferenceKind::NetMove};
}

Section netMovesSection() {
  return {.kind = DifferenceKind::NetMove,
          .heading = "\n\xFE Nodes moved in nodelist %s in comparison with nodelist %s:\n\n",
          .title = "Nodes that moved",
          .pageId = "moves",
          .jsonMember = "net_moves",
          .scan = scanNetMoves,
          .writeText = writeNetMovesText,
          .writeJson = writeNetMovesJson,
          .writePage = writeNetMovesPage,
          .needs = {DifferenceKind::NewNode, DifferenceKind::ExcommunicatedNode},
          .explained = true,
          .onByDefault = false};
}
