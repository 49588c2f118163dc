// The scans that read what the others found, or count what the lists hold:
// the moved nodes, the summary by net, the internet address changes and the
// numbers given to another system.
#include <unordered_map>

#include "nodelist/flags.h"
#include "nodelist/text_line.h"
#include "platform/files.h"
#include "report/fields.h"
#include "report/scans.h"

namespace {

const std::vector<Difference>& foundOf(const ScanInput& input, DifferenceKind kind) {
  return input.found[indexOf(kind)];
}

// The names that tell a moved node: the system's and the sysop's, the third
// and fifth fields of its line, in capitals and joined by a NUL.
std::string moveNames(std::string_view line) {
  const LineFields fields = splitLine(line, {});
  return upperCased(fields.name + '\0' + fields.sysop);
}

// Whether a record's entries each start a line of their edition: the tail
// piece of a line longer than one read takes is no entry here.
bool startsLines(const ScanInput& input, const Difference& change) {
  return startsLine(input.newer.bytes, change.entry.lineOffset) &&
         startsLine(input.older.bytes, change.olderEntry.lineOffset);
}

// Counts one entry's whole line into a net's counts.
void count(EntryCounts& counts, std::string_view line) {
  ++counts.entries;
  const NodeStatus status = statusOf(line);
  counts.down += status == Down;
  counts.hold += status == Hold;
  counts.pvt += status == Pvt;
  counts.hub += status == Hub;
  const FlagFacts facts = flagFacts(line);
  counts.cm += facts.cm;
  counts.internet += facts.internet;
}

// The changed lines that `keep` keeps, as records of `kind`.
template <typename Keep>
std::vector<Difference> changedLinesWhere(const ScanInput& input, DifferenceKind kind, Keep keep) {
  std::vector<Difference> found;
  for (const Difference& change : foundOf(input, DifferenceKind::LineChange)) {
    if (!keep(change)) continue;
    Difference& kept = found.emplace_back(change);
    kept.kind = kind;
  }
  return found;
}

}  // namespace

std::vector<Difference> scanMoves(const ScanInput& input) {
  const std::vector<Difference>& fresh = foundOf(input, DifferenceKind::NewNode);
  const std::vector<Difference>& gone = foundOf(input, DifferenceKind::ExcommunicatedNode);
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

std::vector<Difference> summarizeNets(const ScanInput& input) {
  std::vector<Difference> nets;
  std::unordered_map<NodeAddress, size_t, NodeAddressHash> netAt;
  const auto countEdition = [&](const Edition& edition, bool newer) {
    const NodeList& list = edition.list;
    NodeAddress previous{-1, -1, -1, -1};
    size_t index = 0;
    for (size_t k = 0; k < list.entries.size(); ++k) {
      if (!startsLine(edition.bytes, list.entries[k].lineOffset)) continue;
      NodeAddress address = list.entries[k].address;
      address.node = 0;
      // A net's entries mostly follow one another.
      if (!(address == previous)) {
        const auto [at, added] = netAt.try_emplace(address, nets.size());
        if (added) nets.emplace_back().entry.address = address;
        index = at->second;
        previous = address;
      }
      Difference& net = nets[index];
      net.kind = DifferenceKind::NetSummary;
      (newer ? net.inNewer : net.inOlder) = true;
      count(newer ? net.newerCounts : net.olderCounts, wholeLine(edition.bytes, list.entries[k].lineOffset));
    }
  };
  countEdition(input.newer, true);
  countEdition(input.older, false);
  return nets;
}

std::vector<Difference> scanEndpointChanges(const ScanInput& input) {
  std::vector<Difference> found;
  for (const Difference& change : foundOf(input, DifferenceKind::LineChange)) {
    if (!startsLines(input, change)) continue;
    std::vector<Endpoint> olderEndpoints = lineEndpoints(wholeLine(input.older.bytes, change.olderEntry.lineOffset));
    std::vector<Endpoint> newerEndpoints = lineEndpoints(wholeLine(input.newer.bytes, change.entry.lineOffset));
    if (sameEndpoints(olderEndpoints, newerEndpoints)) continue;
    Difference& kept = found.emplace_back(change);
    kept.kind = DifferenceKind::EndpointChange;
    kept.olderEndpoints = std::move(olderEndpoints);
    kept.endpoints = std::move(newerEndpoints);
  }
  return found;
}

std::vector<Difference> scanReassignments(const ScanInput& input) {
  return changedLinesWhere(input, DifferenceKind::Reassignment, [&](const Difference& change) {
    return startsLines(input, change) && isReassigned(splitLine(change.olderLine, change.olderEntry.address),
                                                      splitLine(change.line, change.entry.address));
  });
}

EntryCounts totalOf(const std::vector<Difference>& nets, EntryCounts Difference::*edition) {
  EntryCounts total;
  for (const Difference& net : nets) {
    const EntryCounts& counts = net.*edition;
    total.entries += counts.entries;
    total.down += counts.down;
    total.hold += counts.hold;
    total.pvt += counts.pvt;
    total.hub += counts.hub;
    total.cm += counts.cm;
    total.internet += counts.internet;
  }
  return total;
}
