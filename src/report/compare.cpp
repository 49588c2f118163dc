#include "report/compare.h"

ListComparison compareLists(const NodeList& newer, const NodeList& older) {
  ListComparison comparison;
  comparison.older = &older;
  comparison.olderMatch.reserve(newer.entries.size());
  comparison.olderMatched.assign(older.entries.size(), false);
  // Two editions mostly list their nodes in the same order: the entry after
  // the last one found is tried first.
  size_t guess = 0;
  for (const NodeEntry& entry : newer.entries) {
    const bool guessed =
        guess < older.entries.size() && older.entries[guess].address == entry.address && isFirstOfAddress(older, guess);
    const NodeEntry* match = guessed ? &older.entries[guess] : findNodeEntry(older, entry.address);
    const size_t index = match ? static_cast<size_t>(match - older.entries.data()) : 0;
    comparison.olderMatch.push_back(match ? static_cast<uint32_t>(index + 1) : 0);
    if (match) comparison.olderMatched[index] = true;
    if (match) guess = index + 1;
  }
  return comparison;
}

const NodeEntry* olderEntryOf(const ListComparison& comparison, size_t k) {
  const uint32_t match = comparison.olderMatch[k];
  return match == 0 ? nullptr : &comparison.older->entries[match - 1];
}

bool newerHasAddress(const ListComparison& comparison, size_t k) {
  const NodeList& older = *comparison.older;
  if (isFirstOfAddress(older, k)) return comparison.olderMatched[k];
  const NodeEntry* first = findNodeEntry(older, older.entries[k].address);
  return comparison.olderMatched[static_cast<size_t>(first - older.entries.data())];
}
