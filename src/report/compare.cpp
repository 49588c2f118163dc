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

std::vector<uint32_t> firstNewerEntries(const NodeList& newer, const ListComparison& comparison) {
  std::vector<uint32_t> first(newer.entries.size());
  // The entries of an address that the older list has share their match:
  // the first of them is noted at it. The others are few, and looked up
  // among themselves.
  std::vector<uint32_t> firstAtMatch(comparison.older->entries.size(), 0);  // index + 1
  std::vector<NodeEntry> unmatched;
  std::vector<uint32_t> unmatchedAt;
  for (size_t k = 0; k < newer.entries.size(); ++k) {
    const uint32_t match = comparison.olderMatch[k];
    if (match == 0) {
      unmatched.push_back(newer.entries[k]);
      unmatchedAt.push_back(static_cast<uint32_t>(k));
      continue;
    }
    uint32_t& firstThere = firstAtMatch[match - 1];
    if (firstThere == 0) firstThere = static_cast<uint32_t>(k + 1);
    first[k] = firstThere - 1;
  }
  const std::vector<uint32_t> firstUnmatched = firstEntriesOf(unmatched);
  for (size_t i = 0; i < unmatched.size(); ++i) first[unmatchedAt[i]] = unmatchedAt[firstUnmatched[i]];
  return first;
}
