// What the scans ask of each newer entry, worked out once for all of them:
// its first older entry. Looked up on the kept threads where the lists are
// large.
#pragma once

#include <cstdint>
#include <vector>

#include "nodelist/index.h"
#include "platform/workers.h"

struct ListComparison {
  const NodeList* newer = nullptr;
  const NodeList* older = nullptr;
  bool begun = false;
  bool done = false;
  // Per newer entry: the index + 1 of the first older entry of its address,
  // 0 when the older list lacks the address.
  std::vector<uint32_t> olderMatch;
  // Per older entry that is the first of its address: some newer entry has
  // the address.
  std::vector<bool> olderMatched;
  // Lookups begun on the kept threads.
  TaskGroup matching;
  bool threaded = false;
};

// Starts the lookups of the newer list's entries in the older list on the
// kept threads, so that the report can be created meanwhile.
void beginComparing(ListComparison& comparison, const NodeList& newer, const NodeList& older);

// Completes the comparison unless it is done: finishes what beginComparing
// started, or does it all.
void compareLists(ListComparison& comparison, const NodeList& newer, const NodeList& older);

// The older entry that the newer entry k finds, or none.
const NodeEntry* olderEntryOf(const ListComparison& comparison, size_t k);

// Whether the newer list has the address of older entry k.
bool newerHasAddress(const ListComparison& comparison, size_t k);
