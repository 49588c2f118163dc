#include "report/compare.h"

#include <algorithm>
#include <thread>

#include "platform/processors.h"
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

}  // namespace

void beginComparing(RunState& run) {
  ListComparison& comparison = run.comparison;
  if (comparison.done || comparison.begun) return;
  comparison.begun = true;
  const size_t count = run.newerList.entries.size();
  comparison.olderMatch.assign(count, 0);
  prepareIndex(run.olderList);

  // Contiguous parts, one per task; lookups allocate nothing. Without
  // threads compareLists does them all.
  const size_t hardware = std::max<size_t>(1, usableProcessors());
  const size_t parts = std::clamp<size_t>(count / entriesPerThread, 1, std::min(hardware, mostThreads));
  if (parts < 2) return;
  const NodeList& newer = run.newerList;
  const NodeList& older = run.olderList;
  std::vector<uint32_t>& olderMatch = comparison.olderMatch;
  comparison.threaded = startTasks(comparison.matching, parts, [&newer, &older, &olderMatch, count, parts](size_t p) {
    matchRange(newer, older, olderMatch, count * p / parts, count * (p + 1) / parts);
  });
}

void compareLists(RunState& run) {
  ListComparison& comparison = run.comparison;
  if (comparison.done) return;
  beginComparing(run);
  if (comparison.threaded)
    waitForTasks(comparison.matching);
  else
    matchRange(run.newerList, run.olderList, comparison.olderMatch, 0, run.newerList.entries.size());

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
