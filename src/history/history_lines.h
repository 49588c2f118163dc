// An edition's lines in range as the history's second pass holds them: by
// FTN address, sorted by it, each with what its counts and its faults take,
// and read beside the edition before's address by address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/node_address.h"
#include "nodelist/entry_counts.h"

// FTN addresses in numeric order of zone, net and node, each number
// unsigned as the report prints it.
inline bool numericallyBefore(const NodeAddress& a, const NodeAddress& b) {
  const auto order = [](const NodeAddress& address) {
    return std::make_tuple(static_cast<uint32_t>(address.zone), static_cast<uint32_t>(address.net),
                           static_cast<uint32_t>(address.node));
  };
  return order(a) < order(b);
}

// A node's line in one edition, by its FTN address (`region` 0), and the
// node it is.
struct NodeLine {
  NodeAddress address;
  std::string_view line;
  uint32_t entry = 0;    // its entry's index in its edition's list
  uint32_t index = 0;    // its node's in the history's nodes, once compared
  LineFacts facts;       // what the counts take of it
  bool differs = false;  // its address's lines are not the edition before's

  bool operator<(const NodeLine& other) const { return numericallyBefore(address, other.address); }
};

// Calls `each(lines, count, before, beforeCount, same)` for every FTN
// address that either edition's lines (both sorted, every line of an
// address kept) have: its lines in each, and whether they are the same
// lines in the same order.
// `lines` may be changed through what `each` is given.
template <typename Lines, typename Each>
void forEachAddress(Lines& lines, const std::vector<NodeLine>& before, Each each) {
  size_t i = 0, j = 0;
  while (i < lines.size() || j < before.size()) {
    const NodeAddress address =
        j == before.size() || (i < lines.size() && lines[i] < before[j]) ? lines[i].address : before[j].address;
    size_t ends = i, beforeEnds = j;
    while (ends < lines.size() && lines[ends].address == address) ++ends;
    while (beforeEnds < before.size() && before[beforeEnds].address == address) ++beforeEnds;
    bool same = ends - i == beforeEnds - j;
    for (size_t k = 0; same && k < ends - i; ++k) same = lines[i + k].line == before[j + k].line;
    each(lines.data() + i, ends - i, before.data() + j, beforeEnds - j, same);
    i = ends;
    j = beforeEnds;
  }
}
