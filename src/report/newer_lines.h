// The two scans that read every line of the newer edition, the summary by
// net and the faults, read each line once: one pass splits it, checks it
// and notes what the summary counts of it.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "nodelist/edition.h"
#include "nodelist/faults.h"
#include "report/compare.h"
#include "report/scans.h"

// A line's fault, as found in its edition.
struct FoundFault {
  size_t entry;  // the entry's index in its list
  uint32_t lineNumber;
  std::string_view line;  // stored, up to a NUL byte, without its line end
  LineFault fault;
};

// The newer edition's lines in range, read by the first scan that asks.
struct NewerLines {
  bool read = false;
  // Per entry; an entry that starts no line (the tail piece of a line
  // longer than one read takes) has none.
  std::vector<LineFacts> facts;
  std::vector<FoundFault> faults;  // in line order
};

// The newer edition's lines, read at the first call.
const NewerLines& newerLines(const ScanInput& input);

// Every fault of the entries in range of an edition, in line order; with
// `facts`, also what the summary counts of each entry's line, by index.
// The earlier line of a duplicate address is its first entry's: given in
// `firstOf` (by index, as firstNewerEntries gives them), else found in the
// list's lookup. With `only`, the entries of those addresses alone are
// checked; the list must have its lookup.
std::vector<FoundFault> editionFaults(const Edition& edition, const std::vector<uint32_t>* firstOf,
                                      std::vector<LineFacts>* facts = nullptr,
                                      const std::unordered_set<NodeAddress, NodeAddressHash>* only = nullptr);
