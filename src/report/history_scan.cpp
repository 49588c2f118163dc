// The history's scan. A first pass reads every item once and keeps only
// what tells its edition apart (its text's identity, first line, stated
// date and CRC); the editions kept are then read again one by one, in
// date order, each indexed once and compared with the one before. Memory
// holds two editions and the records.
#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

#include "base/format.h"
#include "console/console.h"
#include "console/fatal.h"
#include "nodelist/flags.h"
#include "nodelist/loader.h"
#include "nodelist/nodediff.h"
#include "nodelist/packed_edition.h"
#include "nodelist/text_line.h"
#include "platform/clock.h"
#include "report/fields.h"
#include "report/history.h"

namespace {

// A text that may be an edition of the history.
struct Candidate {
  size_t item = 0;        // the item it was read from (a rebuilt one: its nodediff)
  int base = -1;          // a rebuilt one: the candidate its nodediff applies to
  bool isBase = false;    // a nodediff applies to it
  uint64_t identity = 0;  // its text as its CRC reads it
  std::string firstLine;
  HistoryEdition edition;
  EditionHolding holding = EditionHolding::InRange;
  uint32_t items = 1;  // the items found with its text
};

struct Scan {
  Scan(const HistorySource& from, const HistoryOptions& asked) : source(from), options(asked) {}
  const HistorySource& source;
  const HistoryOptions& options;
  Unpacker unpacker;  // one child unpacks every packed item
  std::vector<SourceItem> items;
  std::vector<Candidate> candidates;
  std::unordered_map<uint64_t, size_t> byIdentity;
  std::unordered_map<std::string, size_t> byFirstLine;
  History history;
  // The last text made that a nodediff applies to: the next nodediff, in
  // time or in date order, most often applies to it.
  int cached = -1;
  std::string cachedBytes;
};

// When an item was made, where it says.
struct ItemTime {
  time_t time = 0;
  bool timed = false;
};

std::string_view firstLineOf(std::string_view text) {
  const size_t end = text.find_first_of("\r\n");
  return text.substr(0, end);
}

// An item's text, unpacked where it is packed; false, named on the
// console, where it cannot be had.
bool itemText(Scan& scan, size_t k, std::string& bytes, EditionOrigin& origin, ItemTime* dating = nullptr) {
  SourceItem& item = scan.items[k];
  std::string reason;
  if (!readHistoryItem(scan.source, item, bytes, reason)) {
    consolePrintf("Cannot read %s: %s, skipped\n\r", visibleText(item.shown).c_str(), visibleText(reason).c_str());
    return false;
  }
  Unpacked member;
  origin = EditionOrigin::Bare;
  switch (unpackEditionWith(scan.unpacker, bytes, item.name, member, reason)) {
    case Unpacking::Failed:
      consolePrintf("Cannot read %s: %s, skipped\n\r", visibleText(item.shown).c_str(), visibleText(reason).c_str());
      return false;
    case Unpacking::Unpacked:
      bytes = std::move(member.bytes);
      origin = EditionOrigin::Packed;
      // A file's member has its own time; a blob's is its commit's.
      if (dating && member.dated && scan.source.kind == SourceKind::Folder) {
        dating->time = member.modified;
        dating->timed = true;
      }
      break;
    case Unpacking::Bare:
      break;
  }
  return true;
}

// A candidate's text: read again, and rebuilt where it was.
bool candidateText(Scan& scan, size_t k, std::string& bytes) {
  if (scan.cached == static_cast<int>(k)) {
    bytes = scan.cachedBytes;
    return true;
  }
  const Candidate& candidate = scan.candidates[k];
  EditionOrigin origin;
  if (candidate.base < 0) {
    if (!itemText(scan, candidate.item, bytes, origin)) return false;
  } else {
    std::string older, nodediff, reason;
    if (!candidateText(scan, static_cast<size_t>(candidate.base), older) ||
        !itemText(scan, candidate.item, nodediff, origin) ||
        rebuildFromNodediff(nodediff, older, bytes, reason) != Rebuilding::Rebuilt)
      return false;
  }
  if (candidate.isBase) {
    scan.cached = static_cast<int>(k);
    scan.cachedBytes = bytes;
  }
  return true;
}

// Registers a text as a candidate, or, where the same text was found
// before, gives that one the earlier time.
void addCandidate(Scan& scan, Candidate candidate, std::string_view text) {
  candidate.identity = editionIdentity(text);
  const auto [at, added] = scan.byIdentity.try_emplace(candidate.identity, scan.candidates.size());
  if (!added) {
    HistoryEdition& known = scan.candidates[at->second].edition;
    const HistoryEdition& copy = candidate.edition;
    if (copy.timed && (!known.timed || copy.time < known.time)) {
      known.time = copy.time;
      known.timed = true;
    }
    ++scan.candidates[at->second].items;
    return;
  }
  candidate.firstLine = firstLineOf(text);
  candidate.edition.crc = checkEditionCrc(text);
  candidate.edition.stated = statedDate(text);
  candidate.holding = editionHolding(text, scan.options.range);
  scan.byFirstLine.try_emplace(candidate.firstLine, scan.candidates.size());
  scan.candidates.push_back(std::move(candidate));
}

Candidate candidateOf(const Scan& scan, size_t k, EditionOrigin origin, const ItemTime& dating) {
  const SourceItem& item = scan.items[k];
  Candidate candidate;
  candidate.item = k;
  candidate.edition.time = dating.time;
  candidate.edition.timed = dating.timed;
  candidate.edition.name = item.name;
  candidate.edition.shown = item.shown;
  candidate.edition.origin = origin;
  candidate.edition.fromGit = scan.source.kind == SourceKind::Git;
  return candidate;
}

// Every item read once; nodediffs applied, oldest first, to the editions
// whose first line they name, rebuilt ones included.
void findCandidates(Scan& scan) {
  std::vector<size_t> nodediffs;
  std::string bytes;
  for (size_t k = 0; k < scan.items.size(); ++k) {
    EditionOrigin origin;
    ItemTime dating{scan.items[k].time, scan.items[k].timed};
    if (!itemText(scan, k, bytes, origin, &dating)) {
      ++scan.history.skipped.unreadable;
      continue;
    }
    if (scan.source.kind == SourceKind::Folder) {
      scan.history.filesRead.push_back(scan.items[k].identity);
      scan.history.filesReadShown.push_back(scan.items[k].shown);
    }
    if (isNodediff(bytes)) {
      nodediffs.push_back(k);
      continue;
    }
    addCandidate(scan, candidateOf(scan, k, origin, dating), bytes);
  }
  std::stable_sort(nodediffs.begin(), nodediffs.end(),
                   [&](size_t a, size_t b) { return scan.items[a].time < scan.items[b].time; });
  // A nodediff may apply to an edition another one rebuilds.
  for (bool progress = true; progress && !nodediffs.empty();) {
    progress = false;
    std::vector<size_t> waiting;
    for (size_t k : nodediffs) {
      EditionOrigin origin;
      std::string nodediff, older, rebuilt, reason;
      if (!itemText(scan, k, nodediff, origin)) {
        ++scan.history.skipped.unreadable;
        continue;
      }
      const auto base = scan.byFirstLine.find(std::string(firstLineOf(nodediff)));
      if (base == scan.byFirstLine.end()) {
        waiting.push_back(k);
        continue;
      }
      if (!candidateText(scan, base->second, older) ||
          rebuildFromNodediff(nodediff, older, rebuilt, reason) != Rebuilding::Rebuilt) {
        ++scan.history.skipped.noBase;
        continue;
      }
      Candidate candidate =
          candidateOf(scan, k, EditionOrigin::Nodediff, ItemTime{scan.items[k].time, scan.items[k].timed});
      candidate.base = static_cast<int>(base->second);
      scan.candidates[base->second].isBase = true;
      const size_t made = scan.candidates.size();
      addCandidate(scan, std::move(candidate), rebuilt);
      if (scan.candidates.size() > made) {
        scan.cached = static_cast<int>(made);
        scan.cachedBytes = std::move(rebuilt);
      }
      progress = true;
    }
    nodediffs = std::move(waiting);
  }
  scan.history.skipped.noBase += static_cast<uint32_t>(nodediffs.size());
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
  // Of the editions of one day, the one that passes its CRC check, then the
  // later, then the one whose path sorts last.
  const auto rank = [&](size_t k) {
    const HistoryEdition& edition = scan.candidates[k].edition;
    return std::make_tuple(edition.date, edition.crc.passes(), edition.time, edition.shown);
  };
  std::sort(dated.begin(), dated.end(), [&](size_t a, size_t b) { return rank(a) < rank(b); });
  std::vector<size_t> chosen;
  for (size_t i = 0; i < dated.size(); ++i) {
    if (i + 1 < dated.size() && scan.candidates[dated[i + 1]].edition.date == scan.candidates[dated[i]].edition.date) {
      ++skipped.republished;
      continue;
    }
    chosen.push_back(dated[i]);
  }
  return chosen;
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
                              std::map<std::pair<int32_t, int32_t>, int64_t>& nets) {
  NodeList list;
  CurrentAddress address;
  RangeFilter filter;
  loadNodelist(list, bytes, range, address, filter);
  consoleClearEol();
  std::vector<NodeLine> lines;
  lines.reserve(list.entries.size());
  size_t net = 0;
  std::pair<int32_t, int32_t> lastNet{-1, -1};
  int64_t* netEntries = nullptr;
  for (const NodeEntry& entry : list.entries) {
    if (!startsLine(bytes, entry.lineOffset)) continue;
    while (net + 1 < list.ftnNets.size() && list.ftnNets[net + 1].lineOffset <= entry.lineOffset) ++net;
    const FtnNet ftn = list.ftnNets.empty() ? FtnNet{} : list.ftnNets[net];
    const std::string_view line = wholeLineOf(bytes, entry);
    countEntry(edition.counts, factsOf(line));
    // A net's lines mostly follow one another.
    if (std::make_pair(ftn.zone, ftn.net) != lastNet) {
      lastNet = {ftn.zone, ftn.net};
      netEntries = &nets.try_emplace(lastNet, 0).first->second;
    }
    ++*netEntries;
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
  history.nodes[line.index].events.push_back(
      {at, added ? HistoryEventKind::New : HistoryEventKind::Back, 0, std::string(line.line)});
  ++(added ? edition.added : edition.back);
}

// A line that differs as text from the node's line the edition before.
void changed(History& history, uint32_t at, const NodeLine& was, const NodeLine& line) {
  const LineFields older = splitLine(was.line, line.address), newer = splitLine(line.line, line.address);
  const HistoryEventKind kind = isCoordinatorChange(older, newer) ? HistoryEventKind::Coordinator
                                : isReassigned(older, newer)      ? HistoryEventKind::Reassigned
                                                                  : HistoryEventKind::Changed;
  history.nodes[line.index].events.push_back(
      {at, kind, changedFields(was.line, line.line, older, newer), std::string(line.line)});
  ++history.editions[at].changed;
}

// The events of edition `at` against the one before it: both sorted by
// address, walked side by side.
void compareEditions(History& history, uint32_t at, std::vector<NodeLine>& lines, const std::vector<NodeLine>& before,
                     NodesSeen& seen) {
  const auto gone = [&](const NodeLine& was) {
    history.nodes[was.index].events.push_back({at, HistoryEventKind::Gone, 0, std::string(was.line)});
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

  std::map<std::pair<int32_t, int32_t>, std::vector<int64_t>> nets;
  NodesSeen seen;
  // The lines of the edition before stand in its text, kept until the next
  // one is compared.
  std::string texts[2];
  std::vector<NodeLine> before;
  for (size_t k : chosen) {
    std::string& bytes = texts[history.editions.size() % 2];
    if (!candidateText(scan, k, bytes)) {
      ++history.skipped.unreadable;
      continue;
    }
    const uint32_t at = static_cast<uint32_t>(history.editions.size());
    history.editions.push_back(scan.candidates[k].edition);
    std::map<std::pair<int32_t, int32_t>, int64_t> netEntries;
    std::vector<NodeLine> lines = linesOf(bytes, options.range, history.editions.back(), netEntries);
    for (const auto& [net, entries] : netEntries) {
      std::vector<int64_t>& row = nets[net];
      row.resize(at, -1);
      row.push_back(entries);
    }
    compareEditions(history, at, lines, before, seen);
    before = std::move(lines);
  }
  for (auto& [net, entries] : nets) {
    entries.resize(history.editions.size(), -1);
    history.nets.push_back({net.first, net.second, std::move(entries)});
  }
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
