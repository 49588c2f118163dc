#include "nodelist/loader.h"

#include <future>
#include <system_error>

#include "console/console.h"
#include "console/fatal.h"
#include "nodelist/text_line.h"

namespace {

// What a load leaves: the entries and the classifier's state after them.
struct Loaded {
  NodeList list;
  CurrentAddress address;
  RangeFilter filter;
  bool holdsEntries = false;
};

// A nodelist entry, in range or not: its first field empty or one of the
// seven keywords, and its second field beginning with a digit. A PDF or a
// README given by mistake has none.
bool isNodelistEntry(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  const size_t comma = line.find(',');
  if (comma == std::string_view::npos || comma + 1 >= line.size()) return false;
  if (line[comma + 1] < '0' || line[comma + 1] > '9') return false;
  const std::string_view first = line.substr(0, comma);
  static const char* const keywords[] = {"Zone", "Region", "Host", "Hub", "Pvt", "Hold", "Down"};
  if (first.empty()) return true;
  for (const char* keyword : keywords)
    if (first == keyword) return true;
  return false;
}

// The end of an edition's step: the run ends where it has no entry in
// range; else the counter's line is cleared and a failed CRC check warned
// of.
void finishEdition(const Edition& edition, bool holdsEntries) {
  if (!holdsEntries) {
    consolePrintf("Nodelist file %s holds no nodelist entries\n\r", edition.path.c_str());
    abortRun(exitFileError);
  }
  if (edition.list.entries.empty()) {
    consolePrintf("No matching entries in file %s\r\n", edition.path.c_str());
    abortRun(exitRefused);
  }
  consoleClearEol();
  if (!edition.crc.passes())
    consolePrintf("Warning! Nodelist file %s fails its CRC check: %05u computed, %05u stated\n\r", edition.name.c_str(),
                  static_cast<unsigned>(edition.crc.computed), static_cast<unsigned>(edition.crc.statedValue));
}

void loadEdition(Edition& edition, const SearchRange& range, CurrentAddress& address, RangeFilter& filter) {
  consolePrintf("Processing %s\r\n", edition.name.c_str());
  const bool holdsEntries = loadNodelist(edition.list, edition.bytes, range, address, filter);
  finishEdition(edition, holdsEntries);
}

// Whether an edition's entries owe nothing to where the edition before it
// left the classifier: in a search by zone alone, a Zone line sets all the
// state the search keeps, so an edition whose lines before its first Zone
// line change nothing (comments, and lines without a comma) loads the same
// from any state.
bool loadsOnItsOwn(std::string_view text, const SearchRange& range) {
  if (range.region != 0 || range.net != 0) return false;
  const size_t limit = lineLimitOf(text.size());
  char buffer[lineBufferSize];
  for (size_t position = 0, next = 0; position < text.size(); position = next) {
    const size_t count = readTextLine(text, position, limit, buffer, next);
    if (count == 0) break;
    std::string_view line(buffer, count);
    line = line.substr(0, line.find('\0'));
    if (line.find(';') != std::string_view::npos || line.find(',') == std::string_view::npos) continue;
    return startsWithKeyword(line, "Zone");
  }
  return true;
}

}  // namespace

bool loadNodelist(NodeList& list, std::string_view text, const SearchRange& range, CurrentAddress& address,
                  RangeFilter& filter, bool showProgress) {
  bool holdsEntries = false;
  // Room for the shortest plausible lines.
  list.entries.reserve(text.size() / 24 + 64);
  const size_t limit = lineLimitOf(text.size());
  char buffer[lineBufferSize];
  for (size_t position = 0; position < text.size();) {
    size_t next = position;
    const size_t count = readTextLine(text, position, limit, buffer, next);
    if (count == 0) break;
    if (!holdsEntries) holdsEntries = isNodelistEntry(std::string_view(buffer, count));
    if (classifyLine(std::string_view(buffer, count), range, address, filter) == 0) {
      list.entries.push_back(
          {{address.zone, address.region, address.net, address.node}, address.hub, static_cast<uint32_t>(position)});
      if (showProgress) showEntryProgress(list.entries.back().address);
    }
    position = next;
  }
  return holdsEntries;
}

void loadEditions(Edition& newer, Edition& older, const SearchRange& range, CurrentAddress& address,
                  RangeFilter& filter, uint64_t fewestBytesAside) {
  // The one other thread of a run: the older edition loads beside the newer
  // one where that cannot change what it loads. It writes no console text.
  std::future<Loaded> aside;
  if (older.bytes.size() >= fewestBytesAside && loadsOnItsOwn(older.bytes, range)) {
    try {
      aside = std::async(std::launch::async, [&older, range] {
        Loaded loaded;
        loaded.holdsEntries = loadNodelist(loaded.list, older.bytes, range, loaded.address, loaded.filter, false);
        buildIndex(loaded.list);
        return loaded;
      });
    } catch (const std::system_error&) {
      // No thread to be had: the older edition loads after the newer one.
    }
  }
  loadEdition(newer, range, address, filter);
  filter.regionFound = false;
  filter.netFound = false;
  if (!aside.valid()) {
    loadEdition(older, range, address, filter);
    // Only the older list is looked up: the newer edition's entries are
    // looked up in it.
    buildIndex(older.list);
    return;
  }
  consolePrintf("Processing %s\r\n", older.name.c_str());
  Loaded loaded = aside.get();
  older.list = std::move(loaded.list);
  if (!older.list.entries.empty()) {
    address = loaded.address;
    filter = loaded.filter;
    // Each counter replaces the one before: the last one is what shows.
    showEntryProgress(older.list.entries.back().address);
  }
  finishEdition(older, loaded.holdsEntries);
}
