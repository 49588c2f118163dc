// Keeping a thread off a processor.
#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

#include "platform/processors.h"

namespace {

TEST(Processors, AThreadKeptOffAProcessorRunsElsewhere) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "one processor only";
  const int here = currentProcessor();
  ASSERT_GE(here, 0);
  int there = -1;
  // The join comes before the checks read `there`, so the captured reference needs no lock.
  std::thread([&] {
    avoidProcessor(here);
    there = currentProcessor();
  }).join();
  EXPECT_NE(there, here);
  // A negative result, such as the initial -1, would also differ from `here` and pass the check
  // above.
  EXPECT_GE(there, 0);
}

}  // namespace
