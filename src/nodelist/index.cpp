#include "nodelist/index.h"

#include <new>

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

// Where an address's probe starts: the low half of its hash scaled to the
// table, which need not be a power of two.
size_t homeSlot(const NodeList& list, uint64_t hash) {
  return static_cast<size_t>(((hash & 0xFFFFFFFFull) * list.slots.size()) >> 32);
}

// The slot that holds the address, or the free slot where it would go.
size_t findSlot(const NodeList& list, uint64_t hash, int32_t zone, int32_t region, int32_t net, int32_t node) {
  const uint32_t tag = static_cast<uint32_t>(hash >> 32);
  const size_t capacity = list.slots.size();
  size_t slot = homeSlot(list, hash);
  for (;;) {
    const NodeList::Slot& s = list.slots[slot];
    if (s.index == 0) return slot;
    if (s.tag == tag && sameAddress(list.entries[s.index - 1], zone, region, net, node)) return slot;
    if (++slot == capacity) slot = 0;
  }
}

uint64_t entryHash(const NodeEntry& e) { return addressHash(e.zone, e.region, e.net, e.node); }

// Builds the lookup for the whole list at once, sized for it: two thirds of
// the slots at most are used, so that probes stay short. The slots of the
// entries a little ahead are fetched early, since nearly every insert lands
// in a slot that is not in any cache.
void buildIndex(const NodeList& list) {
  const size_t count = list.entries.size();
  // Large arrays come in whole huge pages; the slots fill them.
  size_t slots = count + count / 2 + 16;
  slots = largeAllocationSize(slots * sizeof(NodeList::Slot)) / sizeof(NodeList::Slot);
  list.slots.assign(slots, NodeList::Slot{0, 0});
  list.firstOfAddress.assign(count, false);
  list.otherHub.clear();
  constexpr size_t ahead = 16;
  uint64_t hashes[ahead];
  for (size_t index = 0; index < ahead && index < count; ++index) hashes[index] = entryHash(list.entries[index]);
  for (size_t index = 0; index < count; ++index) {
    const uint64_t hash = hashes[index % ahead];
    if (index + ahead < count) {
      const uint64_t later = entryHash(list.entries[index + ahead]);
      __builtin_prefetch(&list.slots[homeSlot(list, later)], 1);
      hashes[index % ahead] = later;
    }
    const NodeEntry& e = list.entries[index];
    NodeList::Slot& s = list.slots[findSlot(list, hash, e.zone, e.region, e.net, e.node)];
    if (s.index == 0) {
      s.tag = static_cast<uint32_t>(hash >> 32);
      s.index = static_cast<uint32_t>(index + 1);
      list.firstOfAddress[index] = true;
    } else {
      const uint32_t first = s.index - 1;
      if (list.entries[first].hub != e.hub) list.otherHub.try_emplace(first, static_cast<uint32_t>(index));
    }
  }
  list.indexedCount = count;
  list.nextGuess = 0;
}

}  // namespace

void reserveNodeEntries(NodeList& list, size_t expected) {
  // Only a help: where so much cannot be had, the list grows as it goes.
  try {
    list.entries.reserve(expected);
  } catch (const std::bad_alloc&) {
  }
}

const NodeEntry& appendNodeEntry(NodeList& list, const NodeEntry& entry) {
  list.entries.push_back(entry);
  return list.entries.back();
}

void prepareIndex(const NodeList& list) {
  if (!list.entries.empty() && list.indexedCount != list.entries.size()) buildIndex(list);
}

void forgetIndex(NodeList& list) {
  list.indexedCount = static_cast<size_t>(-1);
  list.nextGuess = 0;
}

const NodeEntry* findFirstEntry(const NodeList& list, int32_t zone, int32_t region, int32_t net, int32_t node,
                                size_t& guess) {
  if (list.entries.empty()) return nullptr;
  if (guess < list.entries.size() && list.firstOfAddress[guess] &&
      sameAddress(list.entries[guess], zone, region, net, node)) {
    return &list.entries[guess++];
  }
  uint32_t index = list.slots[findSlot(list, addressHash(zone, region, net, node), zone, region, net, node)].index;
  if (index == 0) return nullptr;
  guess = index;
  return &list.entries[index - 1];
}

const NodeEntry* findNodeEntry(const NodeList& list, int32_t zone, int32_t region, int32_t net, int32_t node) {
  prepareIndex(list);
  return findFirstEntry(list, zone, region, net, node, list.nextGuess);
}

size_t firstOfAddressIndex(const NodeList& list, size_t k) {
  if (list.firstOfAddress[k]) return k;
  const NodeEntry& e = list.entries[k];
  size_t guess = list.entries.size();
  return static_cast<size_t>(findFirstEntry(list, e.zone, e.region, e.net, e.node, guess) - list.entries.data());
}

const NodeEntry* hubChangeFrom(const NodeList& list, const NodeEntry* first, const NodeEntry& probe) {
  if (!first || first->hub != probe.hub) return first;
  // The first entry has the probe's hub: the answer is the first entry of
  // the address whose hub differs from the first one's.
  auto other = list.otherHub.find(static_cast<uint32_t>(first - list.entries.data()));
  return other == list.otherHub.end() ? nullptr : &list.entries[other->second];
}

const NodeEntry* findHubChange(const NodeList& list, const NodeEntry& probe) {
  return hubChangeFrom(list, findNodeEntry(list, probe.zone, probe.region, probe.net, probe.node), probe);
}
