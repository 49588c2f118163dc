#include "nodelist/loader.h"

#include <string_view>

#include "console/console.h"
#include "nodelist/nodelist_file.h"
#include "run/fatal.h"

void showEntryProgress(const NodeEntry& entry) {
  consoleNodeProgress(static_cast<uint32_t>(entry.zone), static_cast<uint32_t>(entry.region),
                      static_cast<uint32_t>(entry.net), static_cast<uint32_t>(entry.node));
}

void loadNodelist(NodeList& list, const std::string& path, const SearchRange& range, CurrentAddress& address,
                  RangeFilter& filter) {
  NodelistFile file;
  if (!openNodelist(file, path)) abortOpenError(path);
  NodelistFileCloser closer{file};

  // A read takes at most 254 characters; a file shorter than 256 bytes, at
  // most its length less one.
  const uint64_t length = file.length;
  const size_t limit = length >= 256 ? lineReadLimit : (length == 0 ? 0 : static_cast<size_t>(length - 1));
  // Room for the shortest plausible lines; pages that are not used cost
  // nothing.
  reserveNodeEntries(list, static_cast<size_t>(length / 24 + 64));

  char lineBuffer[lineBufferSize];
  uint64_t position = 0;
  for (;;) {
    address.lineOffset = position;
    uint64_t next = position;
    size_t count = limit == 0 ? 0 : readTextLine(file, position, limit, lineBuffer, next);
    if (count == 0) {
      if (file.readFailed) abortReadError(path);
      break;
    }
    position = next;
    if (classifyLine(std::string_view(lineBuffer, count), range, address, filter) == 0) {
      NodeEntry entry;
      entry.zone = address.zone;
      entry.region = address.region;
      entry.net = address.net;
      entry.node = address.node;
      entry.hub = address.hub;
      entry.lineOffset = address.lineOffset;
      showEntryProgress(appendNodeEntry(list, entry));
    }
    if (position >= length) break;
  }
  closeNodelist(file);
  if (list.entries.empty()) {
    consolePrintf("No matching entries in file %s\r\n", path.c_str());
    abortRun(5);
  }
}
