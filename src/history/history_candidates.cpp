// The first pass: each item read once, told apart by its text, nodediffs
// applied once each as soon as their base is known; and the text of a
// candidate had again, read, taken from the scratch file or made.
#include "history/history_candidates.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <tuple>
#include <unordered_set>

#include "base/format.h"
#include "console/console.h"
#include "console/fatal.h"
#include "nodelist/edition_crc.h"
#include "nodelist/nodediff.h"
#include "nodelist/stated_date.h"

namespace {

std::string_view firstLineOf(std::string_view text) {
  const size_t end = text.find_first_of("\r\n");
  return text.substr(0, end);
}

uint64_t lineHash(std::string_view line) { return std::hash<std::string_view>{}(line); }

// When an item was made, where it says.
struct ItemTime {
  time_t time = 0;
  bool timed = false;
  bool archived = false;  // a packed member's recorded time, as well
  time_t archiveTime = 0;
};

enum class ItemText { Text, Unreadable, NotEdition };

// An item's text, unpacked where it is packed; Unreadable, named on the
// console, where it cannot be had; NotEdition, an archive of files none of
// which is an edition. A file read again that is not as it was ends the
// run.
ItemText itemText(HistoryScan& scan, size_t k, std::string& bytes, EditionForm& form, ItemTime* dating = nullptr) {
  SourceItem& item = scan.items[k];
  std::string reason;
  switch (readHistoryItem(scan.source, item, bytes, reason)) {
    case ItemRead::Failed:
      consolePrintf("Cannot read %s: %s, skipped\n\r", visibleText(item.shown).c_str(), visibleText(reason).c_str());
      return ItemText::Unreadable;
    case ItemRead::Changed:
      consolePrintf("Nodelist file %s changed while the history was read\n\r", visibleText(item.shown).c_str());
      abortRun(exitFileError);
    case ItemRead::Read:
      break;
  }
  Unpacked member;
  form = EditionForm::Bare;
  switch (unpackEditionWith(scan.unpacker, bytes, item.name, member, reason)) {
    case Unpacking::Failed:
      consolePrintf("Cannot read %s: %s, skipped\n\r", visibleText(item.shown).c_str(), visibleText(reason).c_str());
      return ItemText::Unreadable;
    case Unpacking::NoEdition:
      return ItemText::NotEdition;
    case Unpacking::Unpacked:
      bytes = std::move(member.bytes);
      form = EditionForm::Packed;
      // A file's member has its own time; a committed item's is its commit's.
      if (dating && member.dated) {
        dating->archived = true;
        dating->archiveTime = member.modified;
        if (!scan.items[k].committed) {
          dating->time = member.modified;
          dating->timed = true;
        }
      }
      break;
    case Unpacking::Bare:
      break;
  }
  return ItemText::Text;
}

// A nodediff applied as a run given it as the newer edition applies it:
// false, named on the console as an item that cannot be read, where that
// run would refuse it as damaged, by the CRC check it gives in `check`.
// Made again from the same items, an edition passes as it did the first
// time: `check` is null then, and nothing is checked.
bool applyNodediff(HistoryScan& scan, size_t nodediffItem, std::string_view older, std::string& rebuilt,
                   CrcCheck* check) {
  std::string nodediff, reason;
  EditionForm form;
  if (itemText(scan, nodediffItem, nodediff, form) != ItemText::Text) return false;
  uint32_t statedValue = 0;
  bool sound = rebuildFromNodediff(nodediff, older, rebuilt, reason) == Rebuilding::Rebuilt;
  if (sound && check) {
    *check = checkEditionCrc(rebuilt);
    sound = rebuiltSound(*check, statedCrc(firstLineOf(older), statedValue), reason);
  }
  if (!sound)
    consolePrintf("Cannot read %s: %s, skipped\n\r", visibleText(scan.items[nodediffItem].shown).c_str(),
                  visibleText(reason).c_str());
  return sound;
}

[[noreturn]] void abortChangedText(const HistoryScan& scan, size_t k) {
  consolePrintf("Nodelist file %s changed while the history was read\n\r",
                visibleText(scan.candidates[k].edition.shown).c_str());
  abortRun(exitFileError);
}

// Registers a text as a candidate, or, where the same text was found
// before, gives that one the earlier time. True where it is new. `check`:
// its CRC check where it was made already.
bool addCandidate(HistoryScan& scan, HistoryCandidate candidate, std::string_view text,
                  const CrcCheck* check = nullptr) {
  bool bareLineFeeds = true;
  candidate.identity = editionIdentity(text, &bareLineFeeds);
  const auto [at, added] = scan.byIdentity.try_emplace(candidate.identity, scan.candidates.size());
  if (!added) {
    HistoryCandidate& found = scan.candidates[at->second];
    HistoryEdition& known = found.edition;
    const HistoryEdition& copy = candidate.edition;
    if (copy.timed && (!known.timed || copy.time < known.time)) {
      known.time = copy.time;
      known.timed = true;
    }
    // Each kind of time the earliest of the copies'.
    const auto earliest = [](bool& has, time_t& time, bool copyHas, time_t copyTime) {
      if (copyHas && (!has || copyTime < time)) time = copyTime;
      has = has || copyHas;
    };
    earliest(found.archived, found.archiveTime, candidate.archived, candidate.archiveTime);
    earliest(found.filed, found.fileTime, candidate.filed, candidate.fileTime);
    found.nodediff = found.nodediff || candidate.nodediff;
    ++found.items;
    return false;
  }
  candidate.firstLine = lineHash(firstLineOf(text));
  // Whether the text has a bare line feed is asked once, for both.
  candidate.edition.crc = check ? *check : checkEditionCrc(text, bareLineFeeds);
  candidate.edition.stated = statedDate(text);
  candidate.holding = editionHolding(text, scan.options.range);
  scan.byFirstLine.try_emplace(candidate.firstLine, scan.candidates.size());
  scan.candidates.push_back(std::move(candidate));
  return true;
}

HistoryCandidate candidateOf(const HistoryScan& scan, size_t k, EditionForm form, const ItemTime& dating) {
  const SourceItem& item = scan.items[k];
  HistoryCandidate candidate;
  candidate.item = k;
  candidate.edition.time = dating.time;
  candidate.edition.timed = dating.timed;
  candidate.archived = dating.archived;
  candidate.archiveTime = dating.archiveTime;
  candidate.filed = !item.committed && item.timed;
  candidate.fileTime = item.time;
  candidate.edition.name = item.name;
  candidate.edition.shown = item.shown;
  candidate.edition.form = form;
  candidate.edition.keptIn = item.keptIn;
  return candidate;
}

// The nodediffs, each applied once, oldest first among those whose base is
// known, to the edition whose first line they name, rebuilt ones included:
// an edition a nodediff makes lets those that name it apply in turn.
void applyNodediffs(HistoryScan& scan, const std::vector<NodediffItem>& nodediffs) {
  std::unordered_map<uint64_t, std::vector<size_t>> waiting;  // by the first line named
  for (size_t d = 0; d < nodediffs.size(); ++d) waiting[nodediffs[d].names].push_back(d);
  const auto later = [&](size_t a, size_t b) {
    const SourceItem &x = scan.items[nodediffs[a].item], &y = scan.items[nodediffs[b].item];
    return std::make_tuple(x.time, a) > std::make_tuple(y.time, b);
  };
  std::priority_queue<size_t, std::vector<size_t>, decltype(later)> ready(later);
  // Those naming a known first line; `uses` counts them for a rebuilt base.
  const auto release = [&](uint64_t line) {
    const auto found = waiting.find(line);
    if (found == waiting.end()) return;
    scan.candidates[scan.byFirstLine.at(line)].uses += static_cast<uint32_t>(found->second.size());
    for (size_t d : found->second) ready.push(d);
    waiting.erase(found);
  };
  for (const auto& [line, base] : scan.byFirstLine) release(line);
  std::string last;  // the last text rebuilt
  HeldText held;
  std::string older, rebuilt;
  while (!ready.empty()) {
    const NodediffItem nodediff = nodediffs[ready.top()];
    ready.pop();
    const size_t base = scan.byFirstLine.at(nodediff.names);
    const bool isHeld = static_cast<int>(base) == held.candidate;
    if (!isHeld) candidateText(scan, base, older, held);
    const std::string_view baseText = isHeld ? held.bytes : older;
    CrcCheck check;
    const bool applied = applyNodediff(scan, nodediff.item, baseText, rebuilt, &check);
    consume(scan.candidates[base]);
    if (!isHeld) keepIfNeeded(scan, base, older);
    if (!applied) {
      ++scan.history.skipped.unreadable;
      continue;
    }
    HistoryCandidate candidate = candidateOf(scan, nodediff.item, EditionForm::Nodediff,
                                             ItemTime{scan.items[nodediff.item].time, scan.items[nodediff.item].timed});
    candidate.base = static_cast<int>(base);
    candidate.nodediff = true;
    const size_t made = scan.candidates.size();
    if (!addCandidate(scan, std::move(candidate), rebuilt, &check)) continue;
    // The text it makes is held in memory; the one held before waits in the
    // scratch file where a nodediff still applies to it.
    if (held.candidate >= 0) keepIfNeeded(scan, static_cast<size_t>(held.candidate), held.bytes);
    std::swap(last, rebuilt);
    held = {static_cast<int>(made), last};
    if (scan.byFirstLine.at(scan.candidates[made].firstLine) == made) release(scan.candidates[made].firstLine);
  }
  for (const auto& [line, named] : waiting) scan.history.skipped.noBase += static_cast<uint32_t>(named.size());
  // An edition a nodediff names as its base is one the network published.
  std::unordered_set<uint64_t> named;
  for (const NodediffItem& nodediff : nodediffs) named.insert(nodediff.names);
  for (HistoryCandidate& candidate : scan.candidates)
    candidate.nodediff = candidate.nodediff || named.count(candidate.firstLine);
}

}  // namespace

void consume(HistoryCandidate& candidate) {
  if (candidate.uses > 0) --candidate.uses;
}

void keepIfNeeded(HistoryScan& scan, size_t k, std::string_view bytes) {
  HistoryCandidate& candidate = scan.candidates[k];
  if (candidate.base < 0 || candidate.stored || candidate.uses == 0) return;
  candidate.stored = putAside(scan.scratch, bytes, candidate.storedAt);
  candidate.size = bytes.size();
}

void candidateText(HistoryScan& scan, size_t k, std::string& bytes, const HeldText& held) {
  std::vector<size_t> chain;  // the rebuilt ones to make, the last first
  std::string from;
  std::string_view text;
  for (size_t at = k;;) {
    const HistoryCandidate& candidate = scan.candidates[at];
    if (static_cast<int>(at) == held.candidate) {
      text = held.bytes;
    } else if (candidate.stored) {
      if (!takeBack(scan.scratch, candidate.storedAt, candidate.size, from)) abortChangedText(scan, at);
      text = from;
    } else if (candidate.base < 0) {
      EditionForm form;
      if (itemText(scan, candidate.item, from, form) != ItemText::Text) abortChangedText(scan, at);
      text = from;
    } else {
      chain.push_back(at);
      at = static_cast<size_t>(candidate.base);
      continue;
    }
    break;
  }
  std::string made;
  for (size_t step = chain.size(); step-- > 0;) {
    const size_t at = chain[step];
    HistoryCandidate& candidate = scan.candidates[at];
    if (!applyNodediff(scan, candidate.item, text, made, nullptr)) abortChangedText(scan, at);
    consume(scan.candidates[static_cast<size_t>(candidate.base)]);
    std::swap(from, made);
    text = from;
    if (step > 0) {
      // As the next one's base, the next step takes it.
      if (candidate.uses > 1) keepIfNeeded(scan, at, text);
    }
  }
  if (text.data() == from.data())
    std::swap(bytes, from);
  else
    bytes.assign(text);
}

void findCandidates(HistoryScan& scan) {
  std::vector<NodediffItem> nodediffs;
  std::string bytes;
  for (size_t k = 0; k < scan.items.size(); ++k) {
    EditionForm form;
    ItemTime dating{scan.items[k].time, scan.items[k].timed};
    const ItemText got = itemText(scan, k, bytes, form, &dating);
    if (got != ItemText::Text) {
      ++(got == ItemText::NotEdition ? scan.history.skipped.notEdition : scan.history.skipped.unreadable);
      continue;
    }
    if (scan.items[k].isFile) {
      scan.history.filesRead.push_back(scan.items[k].identity);
      scan.history.filesReadShown.push_back(scan.items[k].shown);
    }
    if (isNodediff(bytes)) {
      nodediffs.push_back({k, lineHash(firstLineOf(bytes))});
      continue;
    }
    addCandidate(scan, candidateOf(scan, k, form, dating), bytes);
  }
  applyNodediffs(scan, nodediffs);
}
