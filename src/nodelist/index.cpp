#include "nodelist/index.h"

namespace {

uint64_t addressHash(int32_t zone, int32_t region, int32_t net, int32_t node) {
  uint64_t h = static_cast<uint32_t>(zone);
  h = h * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(region);
  h = h * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(net);
  h = h * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(node);
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return h;
}

bool sameAddress(const NodeEntry& e, int32_t zone, int32_t region, int32_t net, int32_t node) {
  return e.node == node && e.net == net && e.region == region && e.zone == zone;
}

// The slot that holds the address, or the free slot where it would go.
size_t findSlot(const NodeList& list, int32_t zone, int32_t region, int32_t net, int32_t node) {
  const size_t mask = list.slots.size() - 1;
  size_t slot = addressHash(zone, region, net, node) & mask;
  while (list.slots[slot] != 0 && !sameAddress(list.entries[list.slots[slot] - 1], zone, region, net, node))
    slot = (slot + 1) & mask;
  return slot;
}

void growSlots(NodeList& list) {
  std::vector<uint32_t> old;
  old.swap(list.slots);
  list.slots.assign(old.empty() ? 1024 : old.size() * 2, 0);
  for (uint32_t index : old) {
    if (index == 0) continue;
    const NodeEntry& e = list.entries[index - 1];
    list.slots[findSlot(list, e.zone, e.region, e.net, e.node)] = index;
  }
}

}  // namespace

void reserveNodeEntries(NodeList& list, size_t expected) { list.entries.reserve(expected); }

const NodeEntry& appendNodeEntry(NodeList& list, const NodeEntry& entry) {
  // Keep at most half the slots used, so that probes stay short.
  if ((list.entries.size() + 1) * 2 > list.slots.size()) growSlots(list);
  list.entries.push_back(entry);
  const uint32_t index = static_cast<uint32_t>(list.entries.size());
  size_t slot = findSlot(list, entry.zone, entry.region, entry.net, entry.node);
  if (list.slots[slot] == 0) {
    list.slots[slot] = index;
  } else {
    const uint32_t first = list.slots[slot] - 1;
    if (list.entries[first].hub != entry.hub) list.otherHub.try_emplace(first, index - 1);
  }
  return list.entries.back();
}

const NodeEntry* findNodeEntry(const NodeList& list, int32_t zone, int32_t region, int32_t net, int32_t node) {
  if (list.slots.empty()) return nullptr;
  uint32_t index = list.slots[findSlot(list, zone, region, net, node)];
  return index == 0 ? nullptr : &list.entries[index - 1];
}

const NodeEntry* findHubChange(const NodeList& list, const NodeEntry& probe) {
  const NodeEntry* first = findNodeEntry(list, probe.zone, probe.region, probe.net, probe.node);
  if (!first || first->hub != probe.hub) return first;
  // The first entry has the probe's hub: the answer is the first entry of
  // the address whose hub differs from the first one's.
  auto other = list.otherHub.find(static_cast<uint32_t>(first - list.entries.data()));
  return other == list.otherHub.end() ? nullptr : &list.entries[other->second];
}
