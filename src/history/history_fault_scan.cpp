#include "history/history_fault_scan.h"

#include <algorithm>
#include <unordered_set>

#include "nodelist/faults.h"

namespace {

bool isSemicolon(std::string_view kind) { return kind == "semicolon"; }
bool isCrc(std::string_view kind) { return kind == "crc"; }

}  // namespace

void trackFaults(History& history, uint32_t at, std::string_view bytes, const NodeList& list,
                 const std::vector<NodeLine>& lines, const std::vector<NodeAddress>& gone, FaultTracking& tracking) {
  // The lines of an address that differ from the edition before's are
  // checked, each repeated address's earlier line its first of the same
  // listed address.
  std::vector<bool> checked(list.entries.size(), false);
  std::vector<uint32_t> firstOf(list.entries.size());
  std::unordered_set<NodeAddress, NodeAddressHash> differing(gone.begin(), gone.end());
  for (size_t k = 0, begins = 0; k < lines.size(); ++k) {
    if (k == 0 || !(lines[k].address == lines[k - 1].address)) begins = k;
    if (!lines[k].differs) continue;
    differing.insert(lines[k].address);
    const uint32_t entry = lines[k].entry;
    checked[entry] = true;
    firstOf[entry] = entry;
    for (size_t earlier = begins; earlier < k; ++earlier)
      if (list.entries[lines[earlier].entry].address == list.entries[entry].address) {
        firstOf[entry] = lines[earlier].entry;
        break;
      }
  }
  HistoryEdition& edition = history.editions[at];
  std::vector<Fault> found = editionFaults(bytes, list, edition.crc, {.firstOf = &firstOf, .checked = &checked});
  // The edition before's faults stand where its lines do; a ";" line is
  // no entry, so its faults are always read again, as are those of the
  // lines checked. A record seen in this edition has it as its last.
  std::vector<FaultKey> now;
  for (const FaultKey& known : tracking.previous) {
    if (isSemicolon(known.kind) || isCrc(known.kind) || differing.count(known.address)) continue;
    history.faults[tracking.open.at(known)].last = at;
    now.push_back(known);
  }
  for (Fault& fault : found) {
    const FaultKey key{fault.kind, fault.ftn};
    const auto [open, added] = tracking.open.emplace(key, history.faults.size());
    if (!added && history.faults[open->second].last == at) continue;  // a kind given twice at an address
    now.push_back(key);
    if (!added) {
      history.faults[open->second].last = at;
      continue;
    }
    history.faults.push_back(
        {fault.kind, fault.address, key.address, std::move(fault.detail), std::move(fault.line), at, at, -1});
    ++edition.newFaults;
  }
  // Those this edition lacks are mended where it has an entry at their
  // address, else gone with their node; an edition's CRC is always mended.
  const auto hasEntry = [&](const NodeAddress& address) {
    const auto at =
        std::lower_bound(lines.begin(), lines.end(), address,
                         [](const NodeLine& line, const NodeAddress& a) { return numericallyBefore(line.address, a); });
    return at != lines.end() && at->address == address;
  };
  for (auto open = tracking.open.begin(); open != tracking.open.end();) {
    HistoryFault& record = history.faults[open->second];
    if (record.last == at) {
      ++open;
      continue;
    }
    record.mended = at;
    record.gone = !record.address.empty() && !hasEntry(open->first.address);
    ++(record.gone ? edition.goneFaults : edition.mendedFaults);
    open = tracking.open.erase(open);
  }
  edition.faults = static_cast<uint32_t>(now.size());
  tracking.previous = std::move(now);
}

void orderFaults(History& history) {
  std::stable_sort(history.faults.begin(), history.faults.end(), [](const HistoryFault& a, const HistoryFault& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.address.empty() != b.address.empty()) return a.address.empty();
    return numericallyBefore(a.at, b.at);
  });
}
