#include "report/compare.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "run/run_state.h"

namespace {

// Fewer entries than this per thread do not repay starting it.
constexpr size_t entriesPerThread = 32 * 1024;
constexpr size_t mostThreads = 8;

struct MatchWork {
  const NodeList& newer;
  const NodeList& older;
  std::vector<uint32_t>& olderMatch;
  size_t begin;
  size_t end;
};

void matchRange(const MatchWork& work) {
  size_t guess = 0;
  for (size_t k = work.begin; k < work.end; ++k) {
    const NodeEntry& entry = work.newer.entries[k];
    const NodeEntry* match = findFirstEntry(work.older, entry.zone, entry.region, entry.net, entry.node, guess);
    work.olderMatch[k] = match ? static_cast<uint32_t>(match - work.older.entries.data() + 1) : 0;
  }
}

struct JoinAll {
  std::vector<std::thread>& threads;
  ~JoinAll() {
    for (std::thread& thread : threads) thread.join();
  }
};

}  // namespace

void compareLists(RunState& run) {
  ListComparison& comparison = run.comparison;
  if (comparison.done) return;
  const size_t count = run.newerList.entries.size();
  comparison.olderMatch.assign(count, 0);
  prepareIndex(run.olderList);

  // Contiguous parts, one per thread; this thread takes the first, and the
  // parts of threads that cannot be started. Lookups allocate nothing.
  const size_t hardware = std::max<size_t>(1, std::thread::hardware_concurrency());
  const size_t parts = std::clamp<size_t>(count / entriesPerThread, 1, std::min(hardware, mostThreads));
  std::vector<MatchWork> works;
  for (size_t p = 0; p < parts; ++p)
    works.push_back({run.newerList, run.olderList, comparison.olderMatch, count * p / parts, count * (p + 1) / parts});
  {
    std::vector<std::thread> threads;
    threads.reserve(parts);
    JoinAll joiner{threads};
    size_t started = 1;
    for (; started < parts; ++started) {
      try {
        threads.emplace_back(matchRange, std::cref(works[started]));
      } catch (const std::system_error&) {
        break;
      }
    }
    matchRange(works[0]);
    for (size_t p = started; p < parts; ++p) matchRange(works[p]);
  }

  comparison.olderMatched.assign(run.olderList.entries.size(), false);
  for (uint32_t match : comparison.olderMatch)
    if (match != 0) comparison.olderMatched[match - 1] = true;
  comparison.done = true;
}

const NodeEntry* olderEntryOf(const RunState& run, size_t k) {
  const uint32_t match = run.comparison.olderMatch[k];
  return match == 0 ? nullptr : &run.olderList.entries[match - 1];
}

bool newerHasAddress(const RunState& run, size_t k) {
  return run.comparison.olderMatched[firstOfAddressIndex(run.olderList, k)];
}
