// The history's scan. A first pass reads every item once and keeps only
// what tells its edition apart (history/history_candidates.cpp); one
// edition a day is kept (history/history_versions.cpp); the editions kept
// are then read again one by one, in date order, each indexed once and
// compared with the one before. Memory holds two editions and the
// records; an edition rebuilt from a nodediff that is needed again later
// waits in a scratch file.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "base/format.h"
#include "console/console.h"
#include "console/fatal.h"
#include "history/history.h"
#include "history/history_candidates.h"
#include "history/history_fault_scan.h"
#include "history/history_lines.h"
#include "nodelist/changed_line.h"
#include "nodelist/flags.h"
#include "nodelist/loader.h"
#include "nodelist/text_line.h"

namespace {

// How often each rebuilt text is to be had in the second pass: once for
// an edition chosen, once for each rebuilt one made from it that is. A
// base comes before what is made from it.
void countUses(HistoryScan& scan, const std::vector<size_t>& chosen) {
  for (HistoryCandidate& candidate : scan.candidates) candidate.uses = 0;
  for (size_t k : chosen) scan.candidates[k].uses = 1;
  for (size_t k = scan.candidates.size(); k-- > 0;) {
    const HistoryCandidate& candidate = scan.candidates[k];
    if (candidate.uses > 0 && candidate.base >= 0) ++scan.candidates[static_cast<size_t>(candidate.base)].uses;
  }
}

// An edition's lines in range by FTN address, sorted by it, every line of
// an address kept, in its list (loaded here), each marked where its
// address's lines differ from the edition before's; its counts, its nets'
// entries, and the addresses only the edition before had. The lines of an address that are the edition before's keep
// the facts read of them then: most lines of a week are last week's.
std::vector<NodeLine> linesOf(std::string_view bytes, const SearchRange& range, NodeList& list, HistoryEdition& edition,
                              std::map<std::pair<int32_t, int32_t>, EntryCounts>& nets,
                              const std::vector<NodeLine>& before, std::vector<NodeAddress>& goneAddresses) {
  CurrentAddress address;
  RangeFilter filter;
  loadNodelist(list, bytes, range, address, filter);
  consoleClearEol();
  std::vector<NodeLine> lines;
  lines.reserve(list.entries.size());
  size_t net = 0;
  for (size_t k = 0; k < list.entries.size(); ++k) {
    const NodeEntry& entry = list.entries[k];
    if (!startsLine(bytes, entry.lineOffset)) continue;
    while (net + 1 < list.ftnNets.size() && list.ftnNets[net + 1].lineOffset <= entry.lineOffset) ++net;
    const FtnNet ftn = list.ftnNets.empty() ? FtnNet{} : list.ftnNets[net];
    lines.push_back(
        {{ftn.zone, 0, ftn.net, entry.address.node}, wholeLineOf(bytes, entry), static_cast<uint32_t>(k), 0, {}});
  }
  std::stable_sort(lines.begin(), lines.end());
  std::pair<int32_t, int32_t> lastNet{-1, -1};
  EntryCounts* netCounts = nullptr;
  forEachAddress(lines, before, [&](NodeLine* now, size_t count, const NodeLine* was, size_t, bool same) {
    if (count == 0) {
      goneAddresses.push_back(was[0].address);
      return;
    }
    // A net's lines follow one another.
    if (std::make_pair(now[0].address.zone, now[0].address.net) != lastNet) {
      lastNet = {now[0].address.zone, now[0].address.net};
      netCounts = &nets[lastNet];
    }
    for (size_t k = 0; k < count; ++k) {
      NodeLine& line = now[k];
      line.facts = same ? was[k].facts : factsOf(line.line);
      line.differs = !same;
      countEntry(edition.counts, line.facts);
      countEntry(*netCounts, line.facts);
    }
  });
  return lines;
}

// The first line of each address, as the events compare them.
std::vector<NodeLine> firstOfEachAddress(const std::vector<NodeLine>& lines) {
  std::vector<NodeLine> first;
  first.reserve(lines.size());
  for (const NodeLine& line : lines)
    if (first.empty() || !(first.back().address == line.address)) first.push_back(line);
  return first;
}

// The history's compared fields, each with its bit of an event's
// `fields`: bit 0 is the status, the fields take the bits after it.
template <typename Each>
void forEachHistoryField(Each each) {
  unsigned bit = 2;
  for (const ComparedField& compared : comparedFields) {
    if (!compared.inHistory) continue;
    each(compared, bit);
    bit <<= 1;
  }
}

// The status counts its keyword too: a Host line that became a Region
// line.
uint8_t changedFields(const LineFields& was, const LineFields& is) {
  unsigned fields = was.status != is.status || keywordAt(was.text) != keywordAt(is.text) ? 1 : 0;
  forEachHistoryField([&](const ComparedField& compared, unsigned bit) {
    if (was.of(compared) != is.of(compared)) fields |= bit;
  });
  return static_cast<uint8_t>(fields);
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
  const bool reassigned =
      !added && !events.empty() && isReassigned(splitLine(events.back().line), splitLine(line.line));
  events.push_back(
      {at, added ? HistoryEventKind::New : HistoryEventKind::Back, 0, reassigned, history.lines.keep(line.line)});
  ++(added ? edition.added : edition.back);
}

// A line that differs as text from the node's line the edition before.
void changed(History& history, uint32_t at, const NodeLine& was, const NodeLine& line) {
  const LineFields older = splitLine(was.line), newer = splitLine(line.line);
  const HistoryEventKind kind = isCoordinatorChange(older, newer) ? HistoryEventKind::Coordinator
                                : isReassigned(older, newer)      ? HistoryEventKind::Reassigned
                                                                  : HistoryEventKind::Changed;
  history.nodes[line.index].events.push_back(
      {at, kind, changedFields(older, newer), false, history.lines.keep(line.line)});
  ++history.editions[at].changed;
}

// The events of edition `at` against the one before it: both sorted by
// address, walked side by side.
void compareEditions(History& history, uint32_t at, std::vector<NodeLine>& lines, const std::vector<NodeLine>& before,
                     NodesSeen& seen) {
  // A node leaves with the line of its last event, kept once for both.
  const auto gone = [&](const NodeLine& was) {
    std::vector<HistoryEvent>& events = history.nodes[was.index].events;
    const std::string_view last =
        !events.empty() && events.back().line == was.line ? events.back().line : history.lines.keep(was.line);
    events.push_back({at, HistoryEventKind::Gone, 0, false, last});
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
  HistoryScan scan(source, options);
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

  std::map<std::pair<int32_t, int32_t>, std::vector<NetRun>> nets;
  NodesSeen seen;
  // The lines of the edition before stand in its text, kept until the next
  // one is compared.
  std::string texts[2];
  std::vector<NodeLine> before, allBefore;
  FaultTracking faults;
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
    NodeList list;
    std::vector<NodeAddress> gone;
    std::vector<NodeLine> all =
        linesOf(bytes, options.range, list, history.editions.back(), netCounts, allBefore, gone);
    for (const auto& [net, counts] : netCounts) addNetCounts(nets[net], at, counts);
    trackFaults(history, at, bytes, list, all, gone, faults);
    std::vector<NodeLine> lines = firstOfEachAddress(all);
    compareEditions(history, at, lines, before, seen);
    before = std::move(lines);
    allBefore = std::move(all);
  }
  finishFaults(history, faults);
  for (auto& [net, runs] : nets) history.nets.push_back({net.first, net.second, std::move(runs)});
  std::sort(history.nodes.begin(), history.nodes.end(),
            [](const HistoryNode& a, const HistoryNode& b) { return numericallyBefore(a.address, b.address); });
  // The records leave the scan as they are, not as a copy of them.
  return std::move(history);
}

std::string_view LineStore::keep(std::string_view line) {
  if (line.size() > room - used) {
    room = std::max(line.size(), size_t{64} << 10);
    // Not cleared: a block's pages are taken as its lines fill them.
    blocks.push_back(std::unique_ptr<char[]>(new char[room]));
    used = 0;
  }
  char* at = blocks.back().get() + used;
  std::copy(line.begin(), line.end(), at);
  used += line.size();
  return {at, line.size()};
}

void addNetCounts(std::vector<NetRun>& runs, uint32_t at, const EntryCounts& counts) {
  if (!runs.empty() && runs.back().last + 1 == at && runs.back().counts == counts) {
    runs.back().last = at;
    return;
  }
  runs.push_back({at, at, counts});
}

std::vector<const char*> historyFieldNames(uint8_t fields) {
  std::vector<const char*> shown;
  if (fields & 1u) shown.push_back("status");
  forEachHistoryField([&](const ComparedField& compared, unsigned bit) {
    if (fields & bit) shown.push_back(compared.name);
  });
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
