// The index: lookups in file order.
#include <gtest/gtest.h>

#include "nodelist/index.h"

namespace {

TEST(Index, LookupsYieldTheFirstEntryInFileOrder) {
  NodeList list;
  appendNodeEntry(list, {1, 2, 3, 4, 100, 0});
  appendNodeEntry(list, {1, 2, 3, 5, 100, 10});
  appendNodeEntry(list, {1, 2, 3, 4, 100, 20});
  appendNodeEntry(list, {1, 2, 3, 4, 200, 30});
  appendNodeEntry(list, {1, 2, 3, 4, 300, 40});
  appendNodeEntry(list, {0, 0, 3, 4, 100, 50});
  EXPECT_EQ(findNodeEntry(list, 1, 2, 3, 4)->lineOffset, 0u);
  EXPECT_EQ(findNodeEntry(list, 0, 0, 3, 4)->lineOffset, 50u);
  EXPECT_EQ(findNodeEntry(list, 1, 2, 3, 6), nullptr);
  // The hub search: first entry with the address and another hub.
  EXPECT_EQ(findHubChange(list, {1, 2, 3, 4, 100, 0})->lineOffset, 30u);
  EXPECT_EQ(findHubChange(list, {1, 2, 3, 4, 200, 0})->lineOffset, 0u);
  EXPECT_EQ(findHubChange(list, {1, 2, 3, 5, 100, 0}), nullptr);
  EXPECT_EQ(findHubChange(list, {1, 2, 3, 5, 7, 0})->lineOffset, 10u);
  EXPECT_EQ(findHubChange(list, {9, 9, 9, 9, 7, 0}), nullptr);
}

TEST(Index, ManyEntriesAreAllFound) {
  NodeList list;
  for (int32_t i = 0; i < 100000; ++i) appendNodeEntry(list, {i % 7, i % 13, i / 50, i, i % 3, static_cast<uint64_t>(i)});
  for (int32_t i = 0; i < 100000; i += 997) {
    const NodeEntry* e = findNodeEntry(list, i % 7, i % 13, i / 50, i);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->lineOffset, static_cast<uint64_t>(i));
  }
  EXPECT_EQ(findNodeEntry(list, 0, 0, 0, 100001), nullptr);
}

}  // namespace
