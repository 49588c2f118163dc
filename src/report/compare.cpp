#include "report/compare.h"

#include <algorithm>
#include <system_error>

#include "run/run_state.h"

namespace {

// Fewer entries than this per thread do not repay starting it.
constexpr size_t entriesPerThread = 32 * 1024;
constexpr size_t mostThreads = 8;

void matchRange(const NodeList& newer, const NodeList& older, std::vector<uint32_t>& olderMatch, size_t begin,
                size_t end) {
  size_t guess = 0;
  for (size_t k = begin; k < end; ++k) {
    const NodeEntry& entry = newer.entries[k];
    const NodeEntry* match = findFirstEntry(older, entry.zone, entry.region, entry.net, entry.node, guess);
    olderMatch[k] = match ? static_cast<uint32_t>(match - older.entries.data() + 1) : 0;
  }
}

void joinAll(std::vector<std::thread>& threads) {
  for (std::thread& thread : threads) thread.join();
  threads.clear();
}

}  // namespace

ListComparison::~ListComparison() { joinAll(matching); }

void beginComparing(RunState& run) {
  ListComparison& comparison = run.comparison;
  if (comparison.done || comparison.begun) return;
  comparison.begun = true;
  const size_t count = run.newerList.entries.size();
  comparison.olderMatch.assign(count, 0);
  prepareIndex(run.olderList);

  // Contiguous parts, one per thread. The parts of threads that cannot be
  // started are left to compareLists. Lookups allocate nothing.
  const size_t hardware = std::max<size_t>(1, std::thread::hardware_concurrency());
  const size_t parts = hardware < 2 ? 1 : std::clamp<size_t>(count / entriesPerThread, 1, std::min(hardware, mostThreads));
  comparison.matching.reserve(parts);
  for (size_t p = 0; p < parts; ++p) {
    const size_t begin = count * p / parts, end = count * (p + 1) / parts;
    if (parts > 1) {
      try {
        comparison.matching.emplace_back(matchRange, std::cref(run.newerList), std::cref(run.olderList),
                                         std::ref(comparison.olderMatch), begin, end);
        continue;
      } catch (const std::system_error&) {
      }
    }
    comparison.leftOver.emplace_back(begin, end);
  }
}

void compareLists(RunState& run) {
  ListComparison& comparison = run.comparison;
  if (comparison.done) return;
  beginComparing(run);
  for (const auto& [begin, end] : comparison.leftOver)
    matchRange(run.newerList, run.olderList, comparison.olderMatch, begin, end);
  joinAll(comparison.matching);
  comparison.leftOver.clear();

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
