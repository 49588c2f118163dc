// What the scans ask of each newer entry, worked out once for all of them:
// its first older entry.
#pragma once

#include <cstdint>
#include <vector>

#include "nodelist/index.h"

struct ListComparison {
  const NodeList* older = nullptr;
  // Per newer entry: the index + 1 of the first older entry of its address,
  // 0 when the older list lacks the address.
  std::vector<uint32_t> olderMatch;
  // Per older entry that is the first of its address: some newer entry has
  // the address.
  std::vector<bool> olderMatched;
};

// Looks up every entry of the newer list in the older one.
ListComparison compareLists(const NodeList& newer, const NodeList& older);

// The older entry that the newer entry k finds, or none.
const NodeEntry* olderEntryOf(const ListComparison& comparison, size_t k);

// Whether the newer list has the address of older entry k.
bool newerHasAddress(const ListComparison& comparison, size_t k);

// For each newer entry, the index of the first newer entry of its address
// (its own where it is the first), found without a lookup of the newer
// list.
std::vector<uint32_t> firstNewerEntries(const NodeList& newer, const ListComparison& comparison);
