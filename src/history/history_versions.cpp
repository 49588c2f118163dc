// The editions of a history, one a day: of the versions of one day, the
// one its evidence favours, in order.
#include <algorithm>
#include <tuple>

#include "base/format.h"
#include "console/console.h"
#include "history/history_candidates.h"
#include "nodelist/loader.h"
#include "nodelist/text_line.h"
#include "platform/clock.h"

namespace {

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
std::pair<VersionChoice, bool> weigh(const HistoryScan& scan, const Version& a, const Version& b) {
  const HistoryCandidate &x = scan.candidates[a.candidate], &y = scan.candidates[b.candidate];
  if (x.edition.crc.passes() != y.edition.crc.passes()) return {VersionChoice::Crc, x.edition.crc.passes()};
  if (x.nodediff != y.nodediff) return {VersionChoice::Nodediff, x.nodediff};
  if (scan.items[x.item].committed && scan.items[y.item].committed && x.edition.time != y.edition.time)
    return {VersionChoice::Commit, x.edition.time > y.edition.time};
  if (a.distance >= 0 && b.distance >= 0 && a.distance != b.distance)
    return {VersionChoice::NextEdition, a.distance < b.distance};
  if (x.archived != y.archived) return {VersionChoice::ArchiveTime, x.archived};
  if (x.archived && x.archiveTime != y.archiveTime) return {VersionChoice::ArchiveTime, x.archiveTime > y.archiveTime};
  if (x.filed != y.filed) return {VersionChoice::FileTime, x.filed};
  if (x.filed && x.fileTime != y.fileTime) return {VersionChoice::FileTime, x.fileTime > y.fileTime};
  return {VersionChoice::Name, x.edition.shown > y.edition.shown};
}

// An edition's lines in range, whole, each with its FTN address, sorted by
// address and line: what two versions are compared by.
struct AddressedLine {
  std::tuple<int32_t, int32_t, int32_t> address;  // zone, net, node
  std::string_view line;
  bool operator<(const AddressedLine& other) const {
    return address != other.address ? address < other.address : line < other.line;
  }
};

std::vector<AddressedLine> sortedLines(std::string_view text, const SearchRange& range) {
  NodeList list;
  CurrentAddress address;
  RangeFilter filter;
  loadNodelist(list, text, range, address, filter);
  consoleClearEol();
  std::vector<AddressedLine> lines;
  for (const NodeEntry& entry : list.entries)
    if (startsLine(text, entry.lineOffset))
      lines.push_back({{entry.address.zone, entry.address.net, entry.address.node}, wholeLineOf(text, entry)});
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The FTN addresses whose lines differ between the two, as multisets: a
// correction that adds a node the next edition has with another site is
// as close as the draft without it, and the next step decides.
int64_t addressesDiffering(const std::vector<AddressedLine>& a, const std::vector<AddressedLine>& b) {
  int64_t differing = 0;
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    const auto at = j == b.size() || (i < a.size() && a[i].address < b[j].address) ? a[i].address : b[j].address;
    size_t ie = i, je = j;
    while (ie < a.size() && a[ie].address == at) ++ie;
    while (je < b.size() && b[je].address == at) ++je;
    bool same = ie - i == je - j;
    for (size_t k = 0; same && k < ie - i; ++k) same = a[i + k].line == b[j + k].line;
    differing += !same;
    i = ie;
    j = je;
  }
  return differing;
}

// Of one day's versions, the one the evidence keeps, and by which step
// (the one that tells it from the closest of the others). `next`: the next
// day's kept edition, or -1 for the last day.
size_t keepVersion(HistoryScan& scan, std::vector<Version>& versions, int next) {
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
    const std::vector<AddressedLine> nextLines = sortedLines(nextText, scan.options.range);
    for (size_t k = 0; k < versions.size(); ++k) {
      if (k != kept && !tied(k)) continue;
      candidateText(scan, versions[k].candidate, text, HeldText{});
      versions[k].distance = addressesDiffering(sortedLines(text, scan.options.range), nextLines);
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
std::vector<size_t> keepOneADay(HistoryScan& scan, std::vector<size_t>& dated) {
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

}  // namespace

std::vector<size_t> chooseEditions(HistoryScan& scan) {
  HistorySkipped& skipped = scan.history.skipped;
  std::vector<size_t> kept;
  bool anyStated = false;
  for (size_t k = 0; k < scan.candidates.size(); ++k) {
    const HistoryCandidate& candidate = scan.candidates[k];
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
