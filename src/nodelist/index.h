// The index of one nodelist: its entries in file order, found by address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "nodelist/large_allocator.h"

// One indexed line: its address, its hub and where it starts in the file.
struct NodeEntry {
  int32_t zone = 0;
  int32_t region = 0;
  int32_t net = 0;
  int32_t node = 0;
  int32_t hub = 0;
  uint64_t lineOffset = 0;
  bool operator==(const NodeEntry&) const = default;
};

// The entries in file order, and a lookup that yields what a search from the
// head would: the first entry of an address. The lookup structure is built
// when it is first needed, once the list is complete.
struct NodeList {
  std::vector<NodeEntry, LargeAllocator<NodeEntry>> entries;

  // Built by the first lookup after an append.
  mutable size_t indexedCount = 0;
  // Open addressing: each used slot holds the upper half of its address's
  // hash, so that most probes need not look at the entry, and the index + 1
  // of the address's first entry (0: free).
  struct Slot {
    uint32_t tag;
    uint32_t index;
  };
  mutable std::vector<Slot, LargeAllocator<Slot>> slots;
  mutable std::vector<bool> firstOfAddress;  // entry k is the first of its address
  // For an address whose entries differ in hub: its first entry's index and
  // the index of its first entry with another hub.
  mutable std::unordered_map<uint32_t, uint32_t> otherHub;
  // Lookups mostly come in file order, and two editions mostly agree in
  // order: the entry after the last one found is tried first.
  mutable size_t nextGuess = 0;
};

// Prepares room for about `expected` entries; pages not used cost nothing.
void reserveNodeEntries(NodeList& list, size_t expected);

// Appends a copy of the entry at the tail.
const NodeEntry& appendNodeEntry(NodeList& list, const NodeEntry& entry);

// The first entry in file order with these four numbers, or none.
const NodeEntry* findNodeEntry(const NodeList& list, int32_t zone, int32_t region, int32_t net, int32_t node);

// Builds the lookup now, if the list has changed since it was built. After
// it, lookups through findFirstEntry only read the list, and may run on
// several threads at once, each with a guess of its own.
void prepareIndex(const NodeList& list);

// findNodeEntry on a prepared list, with the caller's "next entry" guess.
const NodeEntry* findFirstEntry(const NodeList& list, int32_t zone, int32_t region, int32_t net, int32_t node,
                                size_t& guess);

// The index of the first entry with the address of entry k, on a prepared
// list.
size_t firstOfAddressIndex(const NodeList& list, size_t k);

// Drops the lookup; the next lookup builds it afresh. For a list whose
// entries were replaced in place.
void forgetIndex(NodeList& list);

// The first entry in file order with the four numbers of `probe` and a hub
// other than its hub, or none.
const NodeEntry* findHubChange(const NodeList& list, const NodeEntry& probe);

// The same, given the first entry of the probe's address as found in the
// prepared list (or none).
const NodeEntry* hubChangeFrom(const NodeList& list, const NodeEntry* first, const NodeEntry& probe);
