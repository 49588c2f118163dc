#include "nodelist/edit_script.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace {

// Myers' search stops past this many edits in one gap: its trace grows as
// the square of them.
constexpr int mostGapEdits = 1000;
// Gaps are searched for anchors of their own this deep at most.
constexpr int mostDepth = 32;

using Lines = std::vector<std::string_view>;

struct Script {
  const Lines& older;
  const Lines& newer;
  std::vector<LineChange> changes;

  // Notes a change, joined to the one before where they meet.
  void change(size_t at, size_t removed, size_t to, size_t added) {
    if (removed == 0 && added == 0) return;
    if (!changes.empty()) {
      LineChange& last = changes.back();
      if (last.older + last.removed == at && last.newer + last.added == to) {
        last.removed += removed;
        last.added += added;
        return;
      }
    }
    changes.push_back({at, removed, to, added});
  }
};

// Myers' greedy search over older [a0, a1) and newer [b0, b1), its path
// walked back into changes; false where it would take more than
// mostGapEdits.
bool myers(Script& script, size_t a0, size_t a1, size_t b0, size_t b1) {
  const int n = static_cast<int>(a1 - a0), m = static_cast<int>(b1 - b0);
  const int most = std::min(n + m, mostGapEdits);
  const int offset = most + 1;
  std::vector<int> v(2 * offset + 1, 0);
  std::vector<std::vector<int>> trace;
  int found = -1;
  for (int d = 0; d <= most && found < 0; ++d) {
    for (int k = -d; k <= d; k += 2) {
      int x =
          (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1] : v[offset + k - 1] + 1;
      int y = x - k;
      while (x < n && y < m && script.older[a0 + x] == script.newer[b0 + y]) ++x, ++y;
      v[offset + k] = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
    trace.push_back(v);
  }
  if (found < 0) return false;
  // Back from the end, one edit a step: the changes in reverse.
  std::vector<LineChange> steps;
  int x = n, y = m;
  for (int d = found; d > 0; --d) {
    const std::vector<int>& before = trace[d - 1];
    const int k = x - y;
    const bool down = k == -d || (k != d && before[offset + k - 1] < before[offset + k + 1]);
    const int previousK = down ? k + 1 : k - 1;
    const int previousX = before[offset + previousK], previousY = previousX - previousK;
    while (x > previousX + (down ? 0 : 1) && y > previousY + (down ? 1 : 0)) --x, --y;
    if (down)
      steps.push_back({a0 + static_cast<size_t>(x), 0, b0 + static_cast<size_t>(y - 1), 1});
    else
      steps.push_back({a0 + static_cast<size_t>(x - 1), 1, b0 + static_cast<size_t>(y), 0});
    x = previousX;
    y = previousY;
  }
  for (auto step = steps.rbegin(); step != steps.rend(); ++step)
    script.change(step->older, step->removed, step->newer, step->added);
  return true;
}

void diffRange(Script& script, size_t a0, size_t a1, size_t b0, size_t b1, int depth);

// The lines that stand once in each range, paired, the longest run of
// them in the same order kept (patience sorting); the gaps between them
// diffed in turn.
bool diffByAnchors(Script& script, size_t a0, size_t a1, size_t b0, size_t b1, int depth) {
  // Each distinct line once, in a table of open addressing: a node per
  // line, as a map of strings keeps them, costs more than the diff.
  // An edition of at most 256 MiB has fewer lines than 32 bits count.
  struct Seen {
    uint64_t hash = 0;
    uint32_t inOlder = 0, inNewer = 0;
    uint32_t olderAt = 0, newerAt = 0;
  };
  const size_t lines = (a1 - a0) + (b1 - b0);
  size_t size = 16;
  while (size < lines + lines / 3) size *= 2;
  std::vector<Seen> table(size);
  const auto slotOf = [&](std::string_view line, bool older, size_t at) -> Seen& {
    const uint64_t hash = std::hash<std::string_view>{}(line) | 1;  // 0 marks a free slot
    for (size_t k = hash & (size - 1);; k = (k + 1) & (size - 1)) {
      Seen& slot = table[k];
      if (slot.hash == 0) {
        slot.hash = hash;
        (older ? slot.olderAt : slot.newerAt) = static_cast<uint32_t>(at);
        return slot;
      }
      if (slot.hash != hash) continue;
      const std::string_view known = slot.inOlder ? script.older[slot.olderAt] : script.newer[slot.newerAt];
      if (known == line) return slot;
    }
  };
  std::vector<const Seen*> olderSlots;
  olderSlots.reserve(a1 - a0);
  for (size_t k = a0; k < a1; ++k) {
    Seen& line = slotOf(script.older[k], true, k);
    ++line.inOlder;
    line.olderAt = static_cast<uint32_t>(k);
    olderSlots.push_back(&line);
  }
  for (size_t k = b0; k < b1; ++k) {
    Seen& line = slotOf(script.newer[k], false, k);
    ++line.inNewer;
    line.newerAt = static_cast<uint32_t>(k);
  }
  // In the older range's order, the newer positions of the unique pairs.
  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t k = a0; k < a1; ++k) {
    const Seen& line = *olderSlots[k - a0];
    if (line.inOlder == 1 && line.inNewer == 1) pairs.push_back({k, line.newerAt});
  }
  if (pairs.empty()) return false;
  // The longest increasing run of newer positions.
  std::vector<size_t> tails, before(pairs.size(), SIZE_MAX), tailAt;
  for (size_t k = 0; k < pairs.size(); ++k) {
    const auto place = std::lower_bound(tails.begin(), tails.end(), pairs[k].second);
    const size_t length = static_cast<size_t>(place - tails.begin());
    if (length > 0) before[k] = tailAt[length - 1];
    if (place == tails.end()) {
      tails.push_back(pairs[k].second);
      tailAt.push_back(k);
    } else {
      *place = pairs[k].second;
      tailAt[length] = k;
    }
  }
  std::vector<size_t> anchors;
  for (size_t k = tailAt.back(); k != SIZE_MAX; k = before[k]) anchors.push_back(k);
  std::reverse(anchors.begin(), anchors.end());
  size_t a = a0, b = b0;
  for (size_t k : anchors) {
    diffRange(script, a, pairs[k].first, b, pairs[k].second, depth + 1);
    a = pairs[k].first + 1;
    b = pairs[k].second + 1;
  }
  diffRange(script, a, a1, b, b1, depth + 1);
  return true;
}

void diffRange(Script& script, size_t a0, size_t a1, size_t b0, size_t b1, int depth) {
  // The same lines at both ends are no change.
  while (a0 < a1 && b0 < b1 && script.older[a0] == script.newer[b0]) ++a0, ++b0;
  while (a0 < a1 && b0 < b1 && script.older[a1 - 1] == script.newer[b1 - 1]) --a1, --b1;
  if (a0 == a1 || b0 == b1) {
    script.change(a0, a1 - a0, b0, b1 - b0);
    return;
  }
  if (depth < mostDepth && diffByAnchors(script, a0, a1, b0, b1, depth)) return;
  if (!myers(script, a0, a1, b0, b1)) script.change(a0, a1 - a0, b0, b1 - b0);
}

}  // namespace

std::vector<LineChange> editScript(const Lines& older, const Lines& newer) {
  Script script{older, newer, {}};
  diffRange(script, 0, older.size(), 0, newer.size(), 0);
  return script.changes;
}
