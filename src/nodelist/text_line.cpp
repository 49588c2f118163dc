#include "nodelist/text_line.h"

#include <algorithm>

#include "nodelist/line_scan.h"

size_t lineLimitOf(uint64_t length) {
  return length >= lineBufferSize ? lineReadLimit : (length == 0 ? 0 : static_cast<size_t>(length - 1));
}

bool seePlainLine(const EditionReader& reader, uint64_t offset, size_t limit, PlainLine& line) {
  const std::string_view held = bytesAtHand(reader, offset);
  if (limit == 0 || held.empty()) return false;
  const char* p = held.data();
  const size_t available = held.size();
  // At most limit - 1 characters and the line end's first byte.
  const size_t span = std::min(available, limit);
  size_t semicolon = std::string_view::npos, comma = std::string_view::npos;
  const size_t k = scanPlain(p, span, semicolon, comma);
  if (k >= span) return false;  // too long, or not all at hand
  size_t end = k;
  if (p[end] == '\r') ++end;
  if (end >= available || p[end] != '\n') return false;
  line.text = std::string_view(p, k);
  line.semicolon = semicolon != std::string_view::npos;
  line.comma = comma;
  line.next = offset + end + 1;
  return true;
}

size_t readTextLine(EditionReader& reader, uint64_t offset, size_t limit, char* buffer, uint64_t& next) {
  size_t count = 0;
  uint64_t position = offset;
  bool done = count >= limit;
  while (!done) {
    const std::string_view held = bytesFrom(reader, position);
    if (held.empty()) break;
    const char* start = held.data();
    const char* end = start + held.size();
    const char* p = start;
    while (p < end) {
      size_t copied = copyOrdinary(p, end, buffer + count, limit - count);
      p += copied;
      count += copied;
      if (count >= limit) {
        done = true;
        break;
      }
      if (p == end) break;
      if (*p == '\x1a') {
        done = true;
        break;
      }
      if (*p != '\r' && *p != '\n') {
        buffer[count++] = *p++;  // another control byte: an ordinary one here
        continue;
      }
      if (*p == '\r') {
        ++p;
        if (p == end || *p != '\n') continue;
      }
      buffer[count++] = '\n';
      ++p;
      done = true;
      break;
    }
    position += static_cast<uint64_t>(p - start);
  }
  buffer[count] = '\0';
  next = position;
  return count;
}
