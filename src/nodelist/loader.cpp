#include "nodelist/loader.h"

#include <algorithm>
#include <string>

#include "base/format.h"
#include "console/console.h"
#include "console/fatal.h"
#include "nodelist/line.h"
#include "nodelist/text_line.h"

namespace {

// A nodelist entry, in range or not: its first field empty or one of the
// seven keywords, and its second field beginning with a digit. A PDF or a
// README given by mistake has none. Asked of a physical line's first read.
bool isNodelistEntry(std::string_view line) {
  const LineHead head = lineHead(untilNul(line));
  if (!head.hasComma || head.rest.empty() || head.rest[0] < '0' || head.rest[0] > '9') return false;
  return head.keyword.empty() || isNodelistKeyword(head.keyword);
}

// A line that would be an entry but for a ";" after its first character is
// dropped by the readers that take it for a comment, ZELKA among them;
// where it stands in range it is noted, with the address it would have, for
// the fault checks. It changes no state: it is classified on copies.
void noteSemicolonLine(NodeList& list, std::string_view text, std::string_view line, size_t position,
                       uint32_t lineNumber, const SearchRange& range, const CurrentAddress& address,
                       const RangeFilter& filter) {
  // `line` is cut at its NUL and holds a ";"; most that come here are
  // comments, passed by first.
  if (line.empty() || line[0] == ';' || !isNodelistEntry(line)) return;
  std::string withoutSemicolons(line);
  std::replace(withoutSemicolons.begin(), withoutSemicolons.end(), ';', ' ');
  CurrentAddress at = address;
  RangeFilter probe = filter;
  if (!classifyLine(withoutSemicolons, range, at, probe)) return;
  const uint32_t offset = static_cast<uint32_t>(position);
  const uint32_t length = static_cast<uint32_t>(wholeLine(text, position).size());
  list.semicolonLines.push_back({{at.numbers, at.hub, offset, length, lineNumber}, {offset, at.ftnZone, at.ftnNet}});
}

// The physical line the last long read stood in: where it is stored up to
// its line feed, and where its whole line ends. A line of many reads is
// looked through once, not once a read.
struct LongLine {
  size_t storedEnd = 0;
  size_t wholeEnd = 0;
};

// The length of the whole line at `position` (as wholeLine has it), from
// its read of `count` characters that ended at `next`: most reads take a
// whole line up to its line feed and drop no CR but one right before it.
uint32_t wholeLength(std::string_view text, size_t position, size_t next, size_t count, LongLine& longLine) {
  const std::string_view stored = text.substr(position, next - position);
  const bool whole = !stored.empty() && stored.back() == '\n' &&
                     (count == stored.size() || (count + 1 == stored.size() && stored[stored.size() - 2] == '\r'));
  if (whole) return static_cast<uint32_t>(count - 1);
  // A later read of the same line: no read starts past a Ctrl-Z, so its
  // whole line ends where the first one's did.
  if (position < longLine.storedEnd && position <= longLine.wholeEnd)
    return static_cast<uint32_t>(longLine.wholeEnd - position);
  const std::string_view line = wholeLine(text, position);
  longLine = {position + storedLine(text, position).size(), position + line.size()};
  return static_cast<uint32_t>(line.size());
}

// Room for the entries: the lines of the text's first 64 KiB, scaled to
// its length, or a read for each 254 bytes where the lines are longer. A
// text of one long line gets room for its reads, not for lines it never
// has.
size_t expectedEntries(std::string_view text) {
  const std::string_view sample = text.substr(0, size_t{64} << 10);
  const auto lineFeeds = static_cast<size_t>(std::count(sample.begin(), sample.end(), '\n'));
  const size_t byLines = sample.empty() ? 0 : lineFeeds * (text.size() / sample.size() + 1);
  return std::max(byLines, text.size() / lineReadLimit) + 64;
}

// One edition's step: its "Processing" message and its load. The run ends
// where it holds no nodelist entry, or none in range; else the counter's
// line is cleared and a failed CRC check warned of.
void loadEdition(Edition& edition, const SearchRange& range, CurrentAddress& address, RangeFilter& filter) {
  consolePrintf("Processing %s\r\n", visibleText(edition.name).c_str());
  if (!loadNodelist(edition.list, edition.bytes, range, address, filter)) {
    consolePrintf("Nodelist file %s holds no nodelist entries\n\r", visibleText(edition.path).c_str());
    abortRun(exitFileError);
  }
  if (edition.list.entries.empty()) {
    consolePrintf("No matching entries in file %s\r\n", visibleText(edition.path).c_str());
    abortRun(exitRefused);
  }
  consoleClearEol();
  if (!edition.crc.passes())
    consolePrintf("Warning! Nodelist file %s %s\n\r", visibleText(edition.name).c_str(),
                  crcFailure(edition.crc).c_str());
}

}  // namespace

bool loadNodelist(NodeList& list, std::string_view text, const SearchRange& range, CurrentAddress& address,
                  RangeFilter& filter) {
  bool holdsEntries = false;
  // Each edition's FTN zone is its own.
  address.ftnZone = address.ftnNet = 0;
  FtnNet ftn;
  list.entries.reserve(expectedEntries(text));
  const size_t limit = lineLimitOf(text.size());
  const TextShape shape = textShape(text);
  char buffer[lineBufferSize];
  uint32_t lineNumber = 1;
  LongLine longLine;
  for (size_t position = 0; position < text.size();) {
    size_t next = position, count = 0;
    const std::string_view line = readLineInPlace(text, shape, position, limit, buffer, next, count);
    if (count == 0) break;
    // Only a physical line's first read is evidence: a piece of a long line
    // (a one-line JSON's ",105,") is no entry.
    if (!holdsEntries && startsLine(text, position)) holdsEntries = isNodelistEntry(line);
    // The line as every reader takes it, up to a NUL, and whether a ";"
    // makes it a comment: looked for once, for the classifier and the
    // semicolon fault both.
    const std::string_view cut = shape.nul ? untilNul(line) : line;
    const bool semicolon = cut.find(';') != std::string_view::npos;
    const bool indexed = !semicolon && classifyPlainLine(cut, range, address, filter);
    if (address.ftnZone != ftn.zone || address.ftnNet != ftn.net) {
      ftn = {static_cast<uint32_t>(position), address.ftnZone, address.ftnNet};
      list.ftnNets.push_back(ftn);
    }
    if (indexed) {
      list.entries.push_back({address.numbers, address.hub, static_cast<uint32_t>(position),
                              wholeLength(text, position, next, count, longLine), lineNumber});
      showEntryProgress(list.entries.back().address);
    } else if (semicolon && startsLine(text, position)) {
      noteSemicolonLine(list, text, cut, position, lineNumber, range, address, filter);
    }
    // A read ends at the line feed it takes, if any.
    if (text[next - 1] == '\n') ++lineNumber;
    position = next;
  }
  return holdsEntries;
}

void loadEditions(Edition& newer, Edition& older, const SearchRange& range, CurrentAddress& address,
                  RangeFilter& filter) {
  loadEdition(newer, range, address, filter);
  filter.regionFound = false;
  filter.netFound = false;
  loadEdition(older, range, address, filter);
  // Only the older list is looked up: the newer edition's entries are
  // looked up in it.
  buildIndex(older.list);
}

EditionHolding editionHolding(std::string_view text, const SearchRange& range) {
  CurrentAddress address;
  RangeFilter filter;
  bool holdsEntries = false, inRange = false;
  const size_t limit = lineLimitOf(text.size());
  char buffer[lineBufferSize];
  for (size_t position = 0; position < text.size() && !(holdsEntries && inRange);) {
    // Most texts are told by their first lines: the whole text is not
    // looked over first, as the loader does.
    size_t next = position;
    const size_t count = readTextLine(text, position, limit, buffer, next);
    const std::string_view line(buffer, count);
    if (count == 0) break;
    if (!holdsEntries && startsLine(text, position)) holdsEntries = isNodelistEntry(line);
    // A text of no nodelist entry at all (a README) is no edition, whatever
    // the range makes of its lines, as a comparison has it.
    if (classifyLine(line, range, address, filter)) inRange = true;
    position = next;
  }
  if (!holdsEntries) return EditionHolding::NoEntries;
  return inRange ? EditionHolding::InRange : EditionHolding::OutOfRange;
}
