/*
 * Walks the edition from offset 0 and hands each line to the classifier; the same address and
 * filter pass through every call, carrying state from line to line.
 */
#include "nodelist/plain_loader.h"

#include <string_view>

#include "nodelist/text_line.h"

bool loadNodelistPlain(NodeList& list, const EditionSource& source, const SearchRange& range, CurrentAddress& address,
                       RangeFilter& filter) {
  EditionReader reader(source, ReadPattern::WholeFile);
  const size_t limit = lineLimitOf(source.length);
  char buffer[lineBufferSize];
  for (uint64_t position = 0; position < source.length && limit > 0;) {
    uint64_t next = position;
    const size_t count = readTextLine(reader, position, limit, buffer, next);
    // A count of 0 ends the loop early, and entries already appended stay in the list.
    if (count == 0) return !reader.readFailed;
    address.lineOffset = position;
    if (classifyLine(std::string_view(buffer, count), range, address, filter) == 0)
      appendNodeEntry(list, {address.zone, address.region, address.net, address.node, address.hub, position});
    position = next;
  }
  return true;
}
