#include "nodelist/index.h"

#include <algorithm>
#include <iterator>

namespace {

// The slot that holds the address, or the free slot where it would go. The
// probe starts where the low half of the hash, scaled to the table (which
// need not be a power of two), points.
size_t findSlot(const std::vector<NodeList::Slot>& slots, const std::vector<NodeEntry>& entries,
                const NodeAddress& address, uint64_t hash) {
  const uint32_t tag = static_cast<uint32_t>(hash >> 32);
  const size_t capacity = slots.size();
  for (size_t slot = static_cast<size_t>(((hash & 0xFFFFFFFFull) * capacity) >> 32);;
       slot = slot + 1 == capacity ? 0 : slot + 1) {
    const NodeList::Slot& s = slots[slot];
    if (s.index == 0 || (s.tag == tag && entries[s.index - 1].address == address)) return slot;
  }
}

size_t findSlot(const NodeList& list, const NodeAddress& address, uint64_t hash) {
  return findSlot(list.slots, list.entries, address, hash);
}

uint64_t hashOf(const NodeAddress& address) { return NodeAddressHash()(address); }

// Two thirds of the slots at most are used, so that probes stay short.
std::vector<NodeList::Slot> freeSlots(size_t count) { return std::vector<NodeList::Slot>(count + count / 2 + 16); }

}  // namespace

void buildIndex(NodeList& list) {
  const size_t count = list.entries.size();
  list.slots = freeSlots(count);
  list.firstOfAddress.assign(count, false);
  list.otherHub.clear();
  for (size_t index = 0; index < count; ++index) {
    const NodeEntry& entry = list.entries[index];
    const uint64_t hash = hashOf(entry.address);
    NodeList::Slot& slot = list.slots[findSlot(list, entry.address, hash)];
    if (slot.index == 0) {
      slot = {static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(index + 1)};
      list.firstOfAddress[index] = true;
    } else if (list.entries[slot.index - 1].hub != entry.hub) {
      list.otherHub.try_emplace(slot.index - 1, static_cast<uint32_t>(index));
    }
  }
}

std::vector<uint32_t> firstEntriesOf(const std::vector<NodeEntry>& entries) {
  std::vector<NodeList::Slot> slots = freeSlots(entries.size());
  std::vector<uint32_t> first(entries.size());
  for (size_t index = 0; index < entries.size(); ++index) {
    const uint64_t hash = hashOf(entries[index].address);
    NodeList::Slot& slot = slots[findSlot(slots, entries, entries[index].address, hash)];
    if (slot.index == 0) slot = {static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(index + 1)};
    first[index] = slot.index - 1;
  }
  return first;
}

const NodeEntry* findNodeEntry(const NodeList& list, const NodeAddress& address) {
  if (list.entries.empty()) return nullptr;
  const uint32_t index = list.slots[findSlot(list, address, hashOf(address))].index;
  return index == 0 ? nullptr : &list.entries[index - 1];
}

const NodeEntry* hubChangeFrom(const NodeList& list, const NodeEntry* first, const NodeEntry& probe) {
  if (!first || first->hub != probe.hub) return first;
  // The first entry has the probe's hub: the answer is the first entry of
  // the address whose hub differs from the first one's.
  const auto other = list.otherHub.find(static_cast<uint32_t>(first - list.entries.data()));
  return other == list.otherHub.end() ? nullptr : &list.entries[other->second];
}

namespace {

// The FTN zone and net in force at an entry's line.
FtnNet ftnNetAt(const NodeList& list, const NodeEntry& entry) {
  const auto after = std::upper_bound(list.ftnNets.begin(), list.ftnNets.end(), entry.lineOffset,
                                      [](uint32_t offset, const FtnNet& net) { return offset < net.lineOffset; });
  return after == list.ftnNets.begin() ? FtnNet{} : *std::prev(after);
}

}  // namespace

int32_t ftnZoneOf(const NodeList& list, const NodeEntry& entry) { return ftnNetAt(list, entry).zone; }

std::string ftnAddressOf(const NodeList& list, const NodeEntry& entry) {
  const NodeAddress ftn = ftnNumbersOf(list, entry);
  return ftnAddressText(ftn.zone, ftn.net, ftn.node);
}

NodeAddress ftnNumbersOf(const NodeList& list, const NodeEntry& entry) {
  const FtnNet net = ftnNetAt(list, entry);
  return {net.zone, 0, net.net, entry.address.node};
}
