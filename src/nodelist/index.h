// The index of one nodelist: its entries in file order, found by address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// One indexed line: its address, its hub and where it starts in the file.
struct NodeEntry {
  int32_t zone = 0;
  int32_t region = 0;
  int32_t net = 0;
  int32_t node = 0;
  int32_t hub = 0;
  uint64_t lineOffset = 0;
};

// The entries in file order, with a hash index of the first entry of each
// address, so that every lookup yields what a search from the head would.
struct NodeList {
  std::vector<NodeEntry> entries;
  std::vector<uint32_t> slots;  // entry index + 1 of the first entry of an address; 0 is free
  // For an address whose entries differ in hub: the first entry's index and
  // the index of its first entry with another hub.
  std::unordered_map<uint32_t, uint32_t> otherHub;
};

// Prepares room for about `expected` entries; only what is used is touched.
void reserveNodeEntries(NodeList& list, size_t expected);

// Appends a copy of the entry at the tail.
const NodeEntry& appendNodeEntry(NodeList& list, const NodeEntry& entry);

// The first entry in file order with these four numbers, or none.
const NodeEntry* findNodeEntry(const NodeList& list, int32_t zone, int32_t region, int32_t net, int32_t node);

// The first entry in file order with the four numbers of `probe` and a hub
// other than its hub, or none.
const NodeEntry* findHubChange(const NodeList& list, const NodeEntry& probe);
