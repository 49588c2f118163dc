#include "nodelist/loader.h"

#include "console/console.h"
#include "console/fatal.h"
#include "nodelist/text_line.h"

namespace {

void loadEdition(Edition& edition, const SearchRange& range, CurrentAddress& address, RangeFilter& filter) {
  consolePrintf("Processing %s\r\n", edition.name.c_str());
  loadNodelist(edition.list, edition.bytes, range, address, filter);
  if (edition.list.entries.empty()) {
    consolePrintf("No matching entries in file %s\r\n", edition.path.c_str());
    abortRun(exitRefused);
  }
  consoleClearEol();
  if (!edition.crc.passes())
    consolePrintf("Warning! Nodelist file %s fails its CRC check: %05u computed, %05u stated\n\r", edition.name.c_str(),
                  static_cast<unsigned>(edition.crc.computed), static_cast<unsigned>(edition.crc.statedValue));
}

}  // namespace

void loadNodelist(NodeList& list, std::string_view text, const SearchRange& range, CurrentAddress& address,
                  RangeFilter& filter, bool showProgress) {
  // Room for the shortest plausible lines.
  list.entries.reserve(text.size() / 24 + 64);
  const size_t limit = lineLimitOf(text.size());
  char buffer[lineBufferSize];
  for (size_t position = 0; position < text.size();) {
    size_t next = position;
    const size_t count = readTextLine(text, position, limit, buffer, next);
    if (count == 0) break;
    if (classifyLine(std::string_view(buffer, count), range, address, filter) == 0) {
      list.entries.push_back(
          {{address.zone, address.region, address.net, address.node}, address.hub, static_cast<uint32_t>(position)});
      if (showProgress) showEntryProgress(list.entries.back().address);
    }
    position = next;
  }
}

void loadEditions(Edition& newer, Edition& older, const SearchRange& range, CurrentAddress& address,
                  RangeFilter& filter) {
  loadEdition(newer, range, address, filter);
  filter.regionFound = false;
  filter.netFound = false;
  loadEdition(older, range, address, filter);
  // Only the older list is looked up.
  buildIndex(older.list);
}
