// The index: lookups in file order.
#include <gtest/gtest.h>

#include "nodelist/index.h"

namespace {

// Runs the two steps as one: findNodeEntry gives the first entry of the probe's address, and the
// search for another hub starts from there. The probe's line offset plays no part in the expected
// results.
const NodeEntry* hubChange(const NodeList& list, const NodeEntry& probe) {
  return hubChangeFrom(list, findNodeEntry(list, probe.address), probe);
}

TEST(Index, LookupsYieldTheFirstEntryInFileOrder) {
  NodeList list;
  list.entries = {{{1, 2, 3, 4}, 100, 0},  {{1, 2, 3, 5}, 100, 10}, {{1, 2, 3, 4}, 100, 20},
                  {{1, 2, 3, 4}, 200, 30}, {{1, 2, 3, 4}, 300, 40}, {{0, 0, 3, 4}, 100, 50}};
  buildIndex(list);
  EXPECT_EQ(findNodeEntry(list, {1, 2, 3, 4})->lineOffset, 0u);
  EXPECT_EQ(findNodeEntry(list, {0, 0, 3, 4})->lineOffset, 50u);
  EXPECT_EQ(findNodeEntry(list, {1, 2, 3, 6}), nullptr);
  EXPECT_TRUE(isFirstOfAddress(list, 0));
  EXPECT_FALSE(isFirstOfAddress(list, 2));
  // The hub search: first entry with the address and another hub.
  EXPECT_EQ(hubChange(list, {{1, 2, 3, 4}, 100, 0})->lineOffset, 30u);
  EXPECT_EQ(hubChange(list, {{1, 2, 3, 4}, 200, 0})->lineOffset, 0u);
  EXPECT_EQ(hubChange(list, {{1, 2, 3, 5}, 100, 0}), nullptr);
  EXPECT_EQ(hubChange(list, {{1, 2, 3, 5}, 7, 0})->lineOffset, 10u);
  // An unknown address hands a null start to the search, which must give null back.
  EXPECT_EQ(hubChange(list, {{9, 9, 9, 9}, 7, 0}), nullptr);
}

TEST(Index, ManyEntriesAreAllFound) {
  NodeList list;
  // The last part of the address is i itself, so no two entries share an address.
  for (int32_t i = 0; i < 100000; ++i)
    list.entries.push_back({{i % 7, i % 13, i / 50, i}, i % 3, static_cast<uint32_t>(i)});
  buildIndex(list);
  for (int32_t i = 0; i < 100000; i += 997) {
    const NodeEntry* e = findNodeEntry(list, {i % 7, i % 13, i / 50, i});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->lineOffset, static_cast<uint32_t>(i));
  }
  EXPECT_EQ(findNodeEntry(list, {0, 0, 0, 100001}), nullptr);
}

TEST(Index, AnEmptyListFindsNothing) {
  NodeList list;
  buildIndex(list);
  EXPECT_EQ(findNodeEntry(list, {1, 2, 3, 4}), nullptr);
}

}  // namespace
