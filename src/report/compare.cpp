#include "report/compare.h"

#include <algorithm>

namespace {

// Fewer entries than this per thread do not repay handing them out.
constexpr size_t entriesPerThread = 32 * 1024;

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

void beginComparing(ListComparison& comparison, const NodeList& newer, const NodeList& older) {
  if (comparison.done || comparison.begun) return;
  comparison.newer = &newer;
  comparison.older = &older;
  comparison.begun = true;
  const size_t count = newer.entries.size();
  comparison.olderMatch.assign(count, 0);
  prepareIndex(older);

  // Contiguous parts, one per task; lookups allocate nothing. Without
  // threads compareLists does them all.
  const size_t parts = std::clamp<size_t>(count / entriesPerThread, 1, std::max<size_t>(1, keptThreadCount()));
  if (parts < 2) return;
  std::vector<uint32_t>& olderMatch = comparison.olderMatch;
  comparison.threaded = startTasks(comparison.matching, parts, [&newer, &older, &olderMatch, count, parts](size_t p) {
    matchRange(newer, older, olderMatch, count * p / parts, count * (p + 1) / parts);
  });
}

void compareLists(ListComparison& comparison, const NodeList& newer, const NodeList& older) {
  if (comparison.done) return;
  beginComparing(comparison, newer, older);
  if (comparison.threaded)
    waitForTasks(comparison.matching);
  else
    matchRange(newer, older, comparison.olderMatch, 0, newer.entries.size());

  comparison.olderMatched.assign(older.entries.size(), false);
  for (uint32_t match : comparison.olderMatch)
    if (match != 0) comparison.olderMatched[match - 1] = true;
  comparison.done = true;
}

const NodeEntry* olderEntryOf(const ListComparison& comparison, size_t k) {
  const uint32_t match = comparison.olderMatch[k];
  return match == 0 ? nullptr : &comparison.older->entries[match - 1];
}

bool newerHasAddress(const ListComparison& comparison, size_t k) {
  return comparison.olderMatched[firstOfAddressIndex(*comparison.older, k)];
}
