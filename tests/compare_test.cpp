// The comparison of two lists: what each newer entry finds, once for all
// the scans.
#include <gtest/gtest.h>

#include "report/compare.h"

namespace {

NodeList listOf(const std::vector<int32_t>& nodes) {
  NodeList list;
  for (const int32_t node : nodes) list.entries.push_back({{1, 0, 2, node}, 0, 0});
  return list;
}

// Repeats of an address the older list has, of one it lacks, and of both
// kinds after one another: each entry's first is the first in file order,
// as a lookup of the newer list would give it.
TEST(Compare, EachNewerEntryKnowsTheFirstEntryOfItsAddress) {
  NodeList older = listOf({1, 2, 2, 9});
  buildIndex(older);
  const NodeList newer = listOf({1, 2, 1, 5, 5, 6, 2, 7, 5, 1, 9});
  const std::vector<uint32_t> expected = {0, 1, 0, 3, 3, 5, 1, 7, 3, 0, 10};
  EXPECT_EQ(firstNewerEntries(newer, compareLists(newer, older)), expected);
  EXPECT_EQ(firstEntriesOf(newer.entries), expected);
  const NodeList empty;
  EXPECT_TRUE(firstNewerEntries(empty, compareLists(empty, older)).empty());
}

}  // namespace
