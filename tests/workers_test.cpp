// The threads kept for the run.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/workers.h"

namespace {

TEST(Workers, EveryTaskOfAGroupRunsOnceBeforeTheWaitEnds) {
  std::vector<std::atomic<int>> runs(50);
  TaskGroup group;
  // Each index has its own counter, so a skipped task would show as 0 and a repeated one as 2.
  if (!startTasks(group, runs.size(), [&](size_t k) { ++runs[k]; })) GTEST_SKIP() << "no threads to be had";
  waitForTasks(group);
  for (const std::atomic<int>& count : runs) EXPECT_EQ(count.load(), 1);
}

TEST(Workers, ASecondGroupWhileOneIsAtWorkIsRefused) {
  std::atomic<bool> release{false};
  TaskGroup first;
  // The task spins until released, which keeps this group unfinished while the second is asked
  // for.
  if (!startTasks(first, 1, [&](size_t) {
        while (!release) {
        }
      }))
    GTEST_SKIP() << "no threads to be had";
  TaskGroup second;
  EXPECT_FALSE(startTasks(second, 1, [](size_t) {}));
  // Must come before the wait, which would otherwise never end.
  release = true;
  waitForTasks(first);
  // Once the first is done, another group is taken.
  std::atomic<int> ran{0};
  TaskGroup third;
  // A refusal fails here instead of skipping, since the first group did get its threads.
  ASSERT_TRUE(startTasks(third, 3, [&](size_t) { ++ran; }));
  waitForTasks(third);
  EXPECT_EQ(ran.load(), 3);
}

}  // namespace
