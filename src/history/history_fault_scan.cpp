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
  // The faults of the lines read again, each kind at an address once; the
  // others stand where the edition before's lines do, still there.
  std::unordered_set<FaultKey, FaultKeyHash> seen;
  for (Fault& fault : found) {
    const FaultKey key{fault.kind, fault.ftn};
    if (!seen.insert(key).second) continue;  // a kind given twice at an address
    if (!tracking.open.emplace(key, history.faults.size()).second) continue;
    history.faults.push_back(
        {fault.kind, fault.address, key.address, std::move(fault.detail), std::move(fault.line), at, at, -1});
    (isSemicolon(key.kind) || isCrc(key.kind) ? tracking.everyEdition : tracking.atAddress[key.address]).push_back(key);
    ++edition.newFaults;
  }
  // Those read again and not found end here: mended where the edition has
  // an entry at their address, else gone with their node; an edition's CRC
  // is always mended. Each was there up to the edition before.
  const auto hasEntry = [&](const NodeAddress& address) {
    const auto at =
        std::lower_bound(lines.begin(), lines.end(), address,
                         [](const NodeLine& line, const NodeAddress& a) { return numericallyBefore(line.address, a); });
    return at != lines.end() && at->address == address;
  };
  const auto endUnseen = [&](std::vector<FaultKey>& keys) {
    std::erase_if(keys, [&](const FaultKey& key) {
      if (seen.count(key)) return false;
      const auto open = tracking.open.find(key);
      HistoryFault& record = history.faults[open->second];
      record.last = at - 1;
      record.mended = at;
      record.gone = !record.address.empty() && !hasEntry(key.address);
      ++(record.gone ? edition.goneFaults : edition.mendedFaults);
      tracking.open.erase(open);
      return true;
    });
  };
  endUnseen(tracking.everyEdition);
  for (const NodeAddress& address : differing) {
    const auto keys = tracking.atAddress.find(address);
    if (keys == tracking.atAddress.end()) continue;
    endUnseen(keys->second);
    if (keys->second.empty()) tracking.atAddress.erase(keys);
  }
  edition.faults = static_cast<uint32_t>(tracking.open.size());
}

void finishFaults(History& history, const FaultTracking& tracking) {
  for (const auto& [key, record] : tracking.open)
    history.faults[record].last = static_cast<uint32_t>(history.editions.size() - 1);
  std::stable_sort(history.faults.begin(), history.faults.end(), [](const HistoryFault& a, const HistoryFault& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.address.empty() != b.address.empty()) return a.address.empty();
    return numericallyBefore(a.at, b.at);
  });
}
