// The history's scan. A first pass reads every item once and keeps only
// what tells its edition apart (its text's identity, the hash of its first
// line, its stated date and CRC); the editions kept are then read again one
// by one, in date order, each indexed once and compared with the one
// before. Memory holds two editions and the records; an edition rebuilt
// from a nodediff that is needed again later waits in a scratch file.
#include <algorithm>
#include <functional>
#include <map>
#include <queue>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "base/format.h"
#include "console/console.h"
#include "console/fatal.h"
#include "nodelist/edition_crc.h"
#include "nodelist/flags.h"
#include "nodelist/loader.h"
#include "nodelist/nodediff.h"
#include "nodelist/packed_edition.h"
#include "nodelist/text_line.h"
#include "platform/clock.h"
#include "platform/scratch_file.h"
#include "report/fields.h"
#include "report/history.h"

namespace {

// A text that may be an edition of the history.
struct Candidate {
  size_t item = 0;         // the item it was read from (a rebuilt one: its nodediff)
  int base = -1;           // a rebuilt one: the candidate its nodediff applies to
  uint64_t identity = 0;   // its text as its CRC reads it
  uint64_t firstLine = 0;  // its whole first line, hashed
  HistoryEdition edition;
  EditionHolding holding = EditionHolding::InRange;
  uint32_t items = 1;  // the items found with its text
  // What tells it from another version of its day: a nodediff of the
  // source names it or makes it, and the earliest recorded time of its
  // copies of each kind (a commit's is `edition.time`).
  bool nodediff = false;
  bool archived = false, filed = false;
  time_t archiveTime = 0, fileTime = 0;
  // A rebuilt one: how often its text is still to be had (as a base, or
  // as an edition), and where it waits in the scratch file, if it does.
  uint32_t uses = 0;
  bool stored = false;
  uint64_t storedAt = 0;
  size_t size = 0;
};

// A nodediff found, and the first line it names, hashed.
struct NodediffItem {
  size_t item = 0;
  uint64_t names = 0;
};

// A text in memory that a nodediff may apply to: the last one rebuilt, or
// the edition before in the second pass.
struct HeldText {
  int candidate = -1;
  std::string_view bytes;
};

struct Scan {
  Scan(const HistorySource& from, const HistoryOptions& asked) : source(from), options(asked) {}
  const HistorySource& source;
  const HistoryOptions& options;
  Unpacker unpacker;  // one child unpacks every packed item
  std::vector<SourceItem> items;
  std::vector<Candidate> candidates;
  std::unordered_map<uint64_t, size_t> byIdentity;
  std::unordered_map<uint64_t, size_t> byFirstLine;  // the first candidate with each first line
  ScratchFile scratch;
  History history;
};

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
ItemText itemText(Scan& scan, size_t k, std::string& bytes, EditionOrigin& origin, ItemTime* dating = nullptr) {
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
  origin = EditionOrigin::Bare;
  switch (unpackEditionWith(scan.unpacker, bytes, item.name, member, reason)) {
    case Unpacking::Failed:
      consolePrintf("Cannot read %s: %s, skipped\n\r", visibleText(item.shown).c_str(), visibleText(reason).c_str());
      return ItemText::Unreadable;
    case Unpacking::NoEdition:
      return ItemText::NotEdition;
    case Unpacking::Unpacked:
      bytes = std::move(member.bytes);
      origin = EditionOrigin::Packed;
      // A file's member has its own time; a blob's is its commit's.
      if (dating && member.dated) {
        dating->archived = true;
        dating->archiveTime = member.modified;
        if (scan.source.kind == SourceKind::Folder) {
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
// run would refuse it as damaged. Made again from the same items, an
// edition passes as it did the first time: `checked` is false then.
bool applyNodediff(Scan& scan, size_t nodediffItem, std::string_view older, std::string& rebuilt, bool checked = true) {
  std::string nodediff, reason;
  EditionOrigin origin;
  if (itemText(scan, nodediffItem, nodediff, origin) != ItemText::Text) return false;
  uint32_t statedValue = 0;
  bool sound = rebuildFromNodediff(nodediff, older, rebuilt, reason) == Rebuilding::Rebuilt;
  if (sound && checked)
    sound = rebuiltSound(checkEditionCrc(rebuilt), statedCrc(firstLineOf(older), statedValue), reason);
  if (!sound)
    consolePrintf("Cannot read %s: %s, skipped\n\r", visibleText(scan.items[nodediffItem].shown).c_str(),
                  visibleText(reason).c_str());
  return sound;
}

[[noreturn]] void changedWhileRead(const Scan& scan, size_t k) {
  consolePrintf("Nodelist file %s changed while the history was read\n\r",
                visibleText(scan.candidates[k].edition.shown).c_str());
  abortRun(exitFileError);
}

// One of a text's uses had (a text read to choose among versions has none).
void consume(Candidate& candidate) {
  if (candidate.uses > 0) --candidate.uses;
}

// Sets a rebuilt text aside while it is still to be had.
void keepIfNeeded(Scan& scan, size_t k, std::string_view bytes) {
  Candidate& candidate = scan.candidates[k];
  if (candidate.base < 0 || candidate.stored || candidate.uses == 0) return;
  candidate.stored = putAside(scan.scratch, bytes, candidate.storedAt);
  candidate.size = bytes.size();
}

// A candidate's text, read again, taken from the scratch file, or made
// again from the nearest text of its nodediffs' chain that is at hand: a
// file read again must be as the first pass read it, or the run ends.
// `held`: a text in memory a nodediff may apply to. Each rebuilt text made
// on the way that is still to be had afterwards is set aside.
void candidateText(Scan& scan, size_t k, std::string& bytes, const HeldText& held) {
  std::vector<size_t> chain;  // the rebuilt ones to make, the last first
  std::string from;
  std::string_view text;
  for (size_t at = k;;) {
    const Candidate& candidate = scan.candidates[at];
    if (static_cast<int>(at) == held.candidate) {
      text = held.bytes;
    } else if (candidate.stored) {
      if (!takeBack(scan.scratch, candidate.storedAt, candidate.size, from)) changedWhileRead(scan, at);
      text = from;
    } else if (candidate.base < 0) {
      EditionOrigin origin;
      if (itemText(scan, candidate.item, from, origin) != ItemText::Text) changedWhileRead(scan, at);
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
    Candidate& candidate = scan.candidates[at];
    if (!applyNodediff(scan, candidate.item, text, made, false)) changedWhileRead(scan, at);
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

// Registers a text as a candidate, or, where the same text was found
// before, gives that one the earlier time. True where it is new.
bool addCandidate(Scan& scan, Candidate candidate, std::string_view text) {
  candidate.identity = editionIdentity(text);
  const auto [at, added] = scan.byIdentity.try_emplace(candidate.identity, scan.candidates.size());
  if (!added) {
    Candidate& found = scan.candidates[at->second];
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
  candidate.edition.crc = checkEditionCrc(text);
  candidate.edition.stated = statedDate(text);
  candidate.holding = editionHolding(text, scan.options.range);
  scan.byFirstLine.try_emplace(candidate.firstLine, scan.candidates.size());
  scan.candidates.push_back(std::move(candidate));
  return true;
}

Candidate candidateOf(const Scan& scan, size_t k, EditionOrigin origin, const ItemTime& dating) {
  const SourceItem& item = scan.items[k];
  Candidate candidate;
  candidate.item = k;
  candidate.edition.time = dating.time;
  candidate.edition.timed = dating.timed;
  candidate.archived = dating.archived;
  candidate.archiveTime = dating.archiveTime;
  candidate.filed = scan.source.kind == SourceKind::Folder && item.timed;
  candidate.fileTime = item.time;
  candidate.edition.name = item.name;
  candidate.edition.shown = item.shown;
  candidate.edition.origin = origin;
  candidate.edition.fromGit = scan.source.kind == SourceKind::Git;
  return candidate;
}

// The nodediffs, each applied once, oldest first among those whose base is
// known, to the edition whose first line they name, rebuilt ones included:
// an edition a nodediff makes lets those that name it apply in turn.
void applyNodediffs(Scan& scan, const std::vector<NodediffItem>& nodediffs) {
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
    const bool applied = applyNodediff(scan, nodediff.item, baseText, rebuilt);
    consume(scan.candidates[base]);
    if (!isHeld) keepIfNeeded(scan, base, older);
    if (!applied) {
      ++scan.history.skipped.unreadable;
      continue;
    }
    Candidate candidate = candidateOf(scan, nodediff.item, EditionOrigin::Nodediff,
                                      ItemTime{scan.items[nodediff.item].time, scan.items[nodediff.item].timed});
    candidate.base = static_cast<int>(base);
    candidate.nodediff = true;
    const size_t made = scan.candidates.size();
    if (!addCandidate(scan, std::move(candidate), rebuilt)) continue;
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
  for (Candidate& candidate : scan.candidates)
    candidate.nodediff = candidate.nodediff || named.count(candidate.firstLine);
}

// Every item read once; nodediffs set aside, then applied.
void findCandidates(Scan& scan) {
  std::vector<NodediffItem> nodediffs;
  std::string bytes;
  for (size_t k = 0; k < scan.items.size(); ++k) {
    EditionOrigin origin;
    ItemTime dating{scan.items[k].time, scan.items[k].timed};
    const ItemText got = itemText(scan, k, bytes, origin, &dating);
    if (got != ItemText::Text) {
      ++(got == ItemText::NotEdition ? scan.history.skipped.notEdition : scan.history.skipped.unreadable);
      continue;
    }
    if (scan.source.kind == SourceKind::Folder) {
      scan.history.filesRead.push_back(scan.items[k].identity);
      scan.history.filesReadShown.push_back(scan.items[k].shown);
    }
    if (isNodediff(bytes)) {
      nodediffs.push_back({k, lineHash(firstLineOf(bytes))});
      continue;
    }
    addCandidate(scan, candidateOf(scan, k, origin, dating), bytes);
  }
  applyNodediffs(scan, nodediffs);
}

// A version of a day, as the choice weighs it.
struct Version {
  size_t candidate = 0;
  int64_t distance = -1;  // lines in range that differ from the next day's kept edition; -1 not weighed
};

// The step of the evidence that tells two versions apart, and whether the
// first wins it: its CRC check passes; a nodediff names or makes it; in a
// repository, the later commit; it is closer to the next day's edition;
// the later archive time (one beats none); the later file time; the path
// that sorts last.
std::pair<VersionChoice, bool> weigh(const Scan& scan, const Version& a, const Version& b) {
  const Candidate &x = scan.candidates[a.candidate], &y = scan.candidates[b.candidate];
  if (x.edition.crc.passes() != y.edition.crc.passes()) return {VersionChoice::Crc, x.edition.crc.passes()};
  if (x.nodediff != y.nodediff) return {VersionChoice::Nodediff, x.nodediff};
  if (scan.source.kind == SourceKind::Git && x.edition.time != y.edition.time)
    return {VersionChoice::Commit, x.edition.time > y.edition.time};
  if (a.distance >= 0 && b.distance >= 0 && a.distance != b.distance)
    return {VersionChoice::NextEdition, a.distance < b.distance};
  if (x.archived != y.archived) return {VersionChoice::ArchiveTime, x.archived};
  if (x.archived && x.archiveTime != y.archiveTime) return {VersionChoice::ArchiveTime, x.archiveTime > y.archiveTime};
  if (x.filed != y.filed) return {VersionChoice::FileTime, x.filed};
  if (x.filed && x.fileTime != y.fileTime) return {VersionChoice::FileTime, x.fileTime > y.fileTime};
  return {VersionChoice::Name, x.edition.shown > y.edition.shown};
}

// An edition's lines in range, whole, sorted: what two versions are
// compared by, as multisets.
std::vector<std::string_view> sortedLines(std::string_view text, const SearchRange& range) {
  NodeList list;
  CurrentAddress address;
  RangeFilter filter;
  loadNodelist(list, text, range, address, filter);
  consoleClearEol();
  std::vector<std::string_view> lines;
  for (const NodeEntry& entry : list.entries)
    if (startsLine(text, entry.lineOffset)) lines.push_back(wholeLineOf(text, entry));
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The lines of either that the other lacks, counted as multisets.
int64_t linesDiffering(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  int64_t differing = 0;
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && a[i] < b[j])) {
      ++differing;
      ++i;
    } else if (i == a.size() || b[j] < a[i]) {
      ++differing;
      ++j;
    } else {
      ++i;
      ++j;
    }
  }
  return differing;
}

// Of one day's versions, the one the evidence keeps, and by which step
// (the one that tells it from the closest of the others). `next`: the next
// day's kept edition, or -1 for the last day.
size_t keepVersion(Scan& scan, std::vector<Version>& versions, int next) {
  const auto best = [&] {
    size_t kept = 0;
    for (size_t k = 1; k < versions.size(); ++k)
      if (weigh(scan, versions[k], versions[kept]).second) kept = k;
    return kept;
  };
  size_t kept = best();
  // Where the evidence before it leaves a tie, the versions' lines are
  // read and held against the next day's edition.
  const auto tied = [&](size_t k) {
    return k != kept && weigh(scan, versions[kept], versions[k]).first > VersionChoice::Commit;
  };
  bool anyTied = false;
  for (size_t k = 0; k < versions.size(); ++k) anyTied = anyTied || tied(k);
  if (next >= 0 && anyTied) {
    std::string nextText, text;
    candidateText(scan, static_cast<size_t>(next), nextText, HeldText{});
    const std::vector<std::string_view> nextLines = sortedLines(nextText, scan.options.range);
    for (size_t k = 0; k < versions.size(); ++k) {
      if (k != kept && !tied(k)) continue;
      candidateText(scan, versions[k].candidate, text, HeldText{});
      versions[k].distance = linesDiffering(sortedLines(text, scan.options.range), nextLines);
    }
    kept = best();
  }
  HistoryEdition& edition = scan.candidates[versions[kept].candidate].edition;
  for (size_t k = 0; k < versions.size(); ++k) {
    if (k == kept) continue;
    const HistoryEdition& other = scan.candidates[versions[k].candidate].edition;
    edition.chosenBy = std::max(edition.chosenBy, weigh(scan, versions[kept], versions[k]).first);
    edition.others.push_back({other.shown, other.crc, other.time, other.timed});
  }
  if (edition.chosenBy == VersionChoice::Name)
    consolePrintf("Editions of %s tie: took %s by its name\n\r", edition.date.c_str(),
                  visibleText(edition.shown).c_str());
  return versions[kept].candidate;
}

// One edition a day, days decided from the last backwards (a version is
// weighed against the next day's kept edition); in date order.
std::vector<size_t> keepOneADay(Scan& scan, std::vector<size_t>& dated) {
  std::stable_sort(dated.begin(), dated.end(), [&](size_t a, size_t b) {
    return scan.candidates[a].edition.date < scan.candidates[b].edition.date;
  });
  std::vector<size_t> chosen;
  int next = -1;
  for (size_t end = dated.size(); end > 0;) {
    size_t start = end - 1;
    const std::string& date = scan.candidates[dated[start]].edition.date;
    while (start > 0 && scan.candidates[dated[start - 1]].edition.date == date) --start;
    std::vector<Version> versions;
    for (size_t k = start; k < end; ++k) versions.push_back({dated[k]});
    scan.history.skipped.republished += static_cast<uint32_t>(versions.size() - 1);
    const size_t kept = versions.size() == 1 ? versions[0].candidate : keepVersion(scan, versions, next);
    chosen.push_back(kept);
    next = static_cast<int>(kept);
    end = start;
  }
  std::reverse(chosen.begin(), chosen.end());
  return chosen;
}

// The editions of the history: in range, dated where any is, passing their
// CRC check under "/C", one a day; in date order.
std::vector<size_t> chooseEditions(Scan& scan) {
  HistorySkipped& skipped = scan.history.skipped;
  std::vector<size_t> kept;
  bool anyStated = false;
  for (size_t k = 0; k < scan.candidates.size(); ++k) {
    const Candidate& candidate = scan.candidates[k];
    if (candidate.holding == EditionHolding::NoEntries) {
      skipped.notEdition += candidate.items;  // each file that is none
    } else if (candidate.holding == EditionHolding::OutOfRange) {
      ++skipped.outOfRange;
    } else {
      kept.push_back(k);
      anyStated = anyStated || candidate.edition.stated.stated;
    }
  }
  std::vector<size_t> dated;
  for (size_t k : kept) {
    HistoryEdition& edition = scan.candidates[k].edition;
    if (!edition.stated.stated && (anyStated || !edition.timed)) {
      ++skipped.undated;
    } else if (scan.options.refuseFailedCrc && !edition.crc.passes()) {
      ++skipped.crc;
    } else {
      edition.date = edition.stated.stated ? isoStatedDate(edition.stated) : utcTimeText(edition.time).substr(0, 10);
      dated.push_back(k);
    }
  }
  return keepOneADay(scan, dated);
}

// How often each rebuilt text is to be had in the second pass: once for
// an edition chosen, once for each rebuilt one made from it that is. A
// base comes before what is made from it.
void countUses(Scan& scan, const std::vector<size_t>& chosen) {
  for (Candidate& candidate : scan.candidates) candidate.uses = 0;
  for (size_t k : chosen) scan.candidates[k].uses = 1;
  for (size_t k = scan.candidates.size(); k-- > 0;) {
    const Candidate& candidate = scan.candidates[k];
    if (candidate.uses > 0 && candidate.base >= 0) ++scan.candidates[static_cast<size_t>(candidate.base)].uses;
  }
}

// FTN addresses in numeric order of zone, net and node, each number
// unsigned as the report prints it.
bool numericallyBefore(const NodeAddress& a, const NodeAddress& b) {
  const auto order = [](const NodeAddress& address) {
    return std::make_tuple(static_cast<uint32_t>(address.zone), static_cast<uint32_t>(address.net),
                           static_cast<uint32_t>(address.node));
  };
  return order(a) < order(b);
}

// A node's line in one edition, by its FTN address (`region` 0), and the
// node it is.
struct NodeLine {
  NodeAddress address;
  std::string_view line;
  uint32_t index = 0;  // its node's in the history's nodes, once compared

  bool operator<(const NodeLine& other) const { return numericallyBefore(address, other.address); }
};

// An edition's lines in range by FTN address, sorted by it (of an address
// given twice, the first line), its counts, and its nets' entries.
std::vector<NodeLine> linesOf(std::string_view bytes, const SearchRange& range, HistoryEdition& edition,
                              std::map<std::pair<int32_t, int32_t>, EntryCounts>& nets) {
  NodeList list;
  CurrentAddress address;
  RangeFilter filter;
  loadNodelist(list, bytes, range, address, filter);
  consoleClearEol();
  std::vector<NodeLine> lines;
  lines.reserve(list.entries.size());
  size_t net = 0;
  std::pair<int32_t, int32_t> lastNet{-1, -1};
  EntryCounts* netCounts = nullptr;
  for (const NodeEntry& entry : list.entries) {
    if (!startsLine(bytes, entry.lineOffset)) continue;
    while (net + 1 < list.ftnNets.size() && list.ftnNets[net + 1].lineOffset <= entry.lineOffset) ++net;
    const FtnNet ftn = list.ftnNets.empty() ? FtnNet{} : list.ftnNets[net];
    const std::string_view line = wholeLineOf(bytes, entry);
    // A net's lines mostly follow one another.
    if (std::make_pair(ftn.zone, ftn.net) != lastNet) {
      lastNet = {ftn.zone, ftn.net};
      netCounts = &nets[lastNet];
    }
    const LineFacts facts = factsOf(line);
    countEntry(edition.counts, facts);
    countEntry(*netCounts, facts);
    lines.push_back({{ftn.zone, 0, ftn.net, entry.address.node}, line, 0});
  }
  std::stable_sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end(),
                          [](const NodeLine& a, const NodeLine& b) { return a.address == b.address; }),
              lines.end());
  return lines;
}

uint8_t changedFields(std::string_view older, std::string_view newer, const LineFields& was, const LineFields& is) {
  uint8_t fields = 0;
  if (was.status != is.status || keywordAt(older) != keywordAt(newer)) fields |= statusField;
  if (was.name != is.name) fields |= nameField;
  if (was.site != is.site) fields |= siteField;
  if (was.sysop != is.sysop) fields |= sysopField;
  if (was.phone != is.phone) fields |= phoneField;
  if (fieldAt(older, 6) != fieldAt(newer, 6)) fields |= speedField;
  if (fieldsFrom(older, 7) != fieldsFrom(newer, 7)) fields |= flagsField;
  return fields;
}

// Every node so far, with its index in the history's nodes.
using NodesSeen = std::unordered_map<NodeAddress, uint32_t, NodeAddressHash>;

// A line that the edition before did not have: a new node, or one back.
void arrived(History& history, uint32_t at, NodeLine& line, NodesSeen& seen) {
  HistoryEdition& edition = history.editions[at];
  const auto [known, added] = seen.try_emplace(line.address, static_cast<uint32_t>(history.nodes.size()));
  if (added) {
    HistoryNode& node = history.nodes.emplace_back();
    node.address = line.address;
    node.first = at;
  }
  line.index = known->second;
  std::vector<HistoryEvent>& events = history.nodes[line.index].events;
  // A number back may be another system's: against the line it went with.
  const bool reassigned = !added && !events.empty() &&
                          isReassigned(splitLine(events.back().line, line.address), splitLine(line.line, line.address));
  events.push_back({at, added ? HistoryEventKind::New : HistoryEventKind::Back, 0, reassigned, std::string(line.line)});
  ++(added ? edition.added : edition.back);
}

// A line that differs as text from the node's line the edition before.
void changed(History& history, uint32_t at, const NodeLine& was, const NodeLine& line) {
  const LineFields older = splitLine(was.line, line.address), newer = splitLine(line.line, line.address);
  const HistoryEventKind kind = isCoordinatorChange(older, newer) ? HistoryEventKind::Coordinator
                                : isReassigned(older, newer)      ? HistoryEventKind::Reassigned
                                                                  : HistoryEventKind::Changed;
  history.nodes[line.index].events.push_back(
      {at, kind, changedFields(was.line, line.line, older, newer), false, std::string(line.line)});
  ++history.editions[at].changed;
}

// The events of edition `at` against the one before it: both sorted by
// address, walked side by side.
void compareEditions(History& history, uint32_t at, std::vector<NodeLine>& lines, const std::vector<NodeLine>& before,
                     NodesSeen& seen) {
  const auto gone = [&](const NodeLine& was) {
    history.nodes[was.index].events.push_back({at, HistoryEventKind::Gone, 0, false, std::string(was.line)});
    ++history.editions[at].gone;
  };
  size_t k = 0;
  for (NodeLine& line : lines) {
    for (; k < before.size() && before[k] < line; ++k) gone(before[k]);
    if (k < before.size() && before[k].address == line.address) {
      line.index = before[k].index;
      if (before[k].line != line.line) changed(history, at, before[k], line);
      ++k;
    } else {
      arrived(history, at, line, seen);
    }
    history.nodes[line.index].last = at;
  }
  for (; k < before.size(); ++k) gone(before[k]);
}

}  // namespace

History scanHistory(const HistorySource& source, const std::vector<std::string>& leftOut,
                    const HistoryOptions& options) {
  Scan scan(source, options);
  History& history = scan.history;
  history.source = source.path;
  history.range = options.range;
  std::vector<SourceFailure> failures;
  std::string broken;
  if (!listHistoryItems(source, leftOut, scan.items, failures, broken)) {
    consolePrintf("Cannot read the history of %s: %s\n\r", visibleText(source.path).c_str(),
                  visibleText(broken).c_str());
    abortRun(exitFileError);
  }
  history.shallow = isShallowSource(source);
  for (const SourceFailure& failure : failures)
    consolePrintf("Cannot read %s: %s, skipped\n\r", visibleText(failure.shown).c_str(),
                  visibleText(failure.reason).c_str());
  history.skipped.unreadable += static_cast<uint32_t>(failures.size());
  findCandidates(scan);
  const std::vector<size_t> chosen = chooseEditions(scan);
  countUses(scan, chosen);
  if (options.betweenPasses) options.betweenPasses();

  std::map<std::pair<int32_t, int32_t>, std::vector<std::pair<uint32_t, EntryCounts>>> nets;
  NodesSeen seen;
  // The lines of the edition before stand in its text, kept until the next
  // one is compared.
  std::string texts[2];
  std::vector<NodeLine> before;
  HeldText held;
  for (size_t i = 0; i < chosen.size(); ++i) {
    const size_t k = chosen[i];
    std::string& bytes = texts[i % 2];
    // The text two editions back leaves memory: set aside if still to be had.
    if (i >= 2) keepIfNeeded(scan, chosen[i - 2], bytes);
    candidateText(scan, k, bytes, held);
    consume(scan.candidates[k]);
    held = {static_cast<int>(k), bytes};
    const uint32_t at = static_cast<uint32_t>(history.editions.size());
    history.editions.push_back(scan.candidates[k].edition);
    std::map<std::pair<int32_t, int32_t>, EntryCounts> netCounts;
    std::vector<NodeLine> lines = linesOf(bytes, options.range, history.editions.back(), netCounts);
    for (const auto& [net, counts] : netCounts) nets[net].emplace_back(at, counts);
    compareEditions(history, at, lines, before, seen);
    before = std::move(lines);
  }
  for (auto& [net, entries] : nets) history.nets.push_back({net.first, net.second, std::move(entries)});
  std::sort(history.nodes.begin(), history.nodes.end(),
            [](const HistoryNode& a, const HistoryNode& b) { return numericallyBefore(a.address, b.address); });
  return history;
}

std::vector<const char*> historyFieldNames(uint8_t fields) {
  static const char* const names[] = {"status", "name", "site", "sysop", "phone", "speed", "flags"};
  std::vector<const char*> shown;
  for (size_t k = 0; k < std::size(names); ++k)
    if (fields & (1u << k)) shown.push_back(names[k]);
  return shown;
}

const char* historyEventName(HistoryEventKind kind) {
  switch (kind) {
    case HistoryEventKind::New:
      return "new";
    case HistoryEventKind::Gone:
      return "gone";
    case HistoryEventKind::Back:
      return "back";
    case HistoryEventKind::Changed:
      return "changed";
    case HistoryEventKind::Coordinator:
      return "coordinator";
    case HistoryEventKind::Reassigned:
      return "reassigned";
  }
  return "";
}
