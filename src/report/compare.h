// What the scans ask of each newer entry, worked out once for all of them:
// its first older entry. Looked up on several threads where the lists are
// large.
#pragma once

#include <cstdint>
#include <vector>

#include "nodelist/index.h"
#include "run/workers.h"

struct ListComparison {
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

struct RunState;

// Starts the lookups on threads of their own, so that the report can be
// created meanwhile.
void beginComparing(RunState& run);

// Fills run.comparison unless it is done: finishes what beginComparing
// started, or does it all.
void compareLists(RunState& run);

// The older entry that the newer entry k finds, or none.
const NodeEntry* olderEntryOf(const RunState& run, size_t k);

// Whether the newer list has the address of older entry k.
bool newerHasAddress(const RunState& run, size_t k);
