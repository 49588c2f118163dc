#include "nodelist/text_line.h"

#include <algorithm>

#include "nodelist/line.h"

size_t lineLimitOf(uint64_t length) {
  return length >= lineBufferSize ? lineReadLimit : (length == 0 ? 0 : static_cast<size_t>(length - 1));
}

namespace {

// A line at `offset` that one read of at most `limit` characters takes up
// to its line feed: the length of its text without its CR LF or LF, the
// line feed's place in `rest`; npos where the line feed lies beyond.
size_t lengthToLineFeed(std::string_view text, size_t offset, size_t limit, std::string_view& rest, size_t& lineFeed) {
  rest = text.substr(offset, limit + 1);  // room for a CR before the line feed
  lineFeed = rest.find('\n');
  if (lineFeed == std::string_view::npos) return std::string_view::npos;
  const size_t length = lineFeed > 0 && rest[lineFeed - 1] == '\r' ? lineFeed - 1 : lineFeed;
  return length + 1 > limit ? std::string_view::npos : length;
}

// The commonest line: text, then CR LF or LF, with no other CR and no 0x1A
// before its line feed, and short enough to be taken whole. Found by the
// C library's searches, which take many bytes at a time; false for any
// other line.
bool readPlainLine(std::string_view text, size_t offset, size_t limit, char* buffer, size_t& count, size_t& next) {
  std::string_view rest;
  size_t lineFeed = 0;
  const size_t length = lengthToLineFeed(text, offset, limit, rest, lineFeed);
  if (length == std::string_view::npos) return false;
  const std::string_view body = rest.substr(0, length);
  if (body.find('\r') != std::string_view::npos || body.find('\x1a') != std::string_view::npos) return false;
  body.copy(buffer, length);
  buffer[length] = '\n';
  buffer[length + 1] = '\0';
  count = length + 1;
  next = offset + lineFeed + 1;
  return true;
}

}  // namespace

size_t readTextLine(std::string_view text, size_t offset, size_t limit, char* buffer, size_t& next) {
  size_t count = 0;
  if (offset < text.size() && readPlainLine(text, offset, limit, buffer, count, next)) return count;
  size_t at = offset;
  while (count < limit && at < text.size()) {
    const char c = text[at];
    if (c == '\x1a') break;
    ++at;
    if (c == '\r') continue;  // dropped, before a line feed or not
    buffer[count++] = c;      // any other control byte is an ordinary one here
    if (c == '\n') break;
  }
  buffer[count] = '\0';
  next = at;
  return count;
}

TextShape textShape(std::string_view text) {
  TextShape shape;
  shape.ctrlZ = std::min(text.find('\x1a'), text.size());
  shape.nul = text.find('\0') != std::string_view::npos;
  // Each CR found by the C library's search: a text of LF lines has none.
  for (size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', cr + 1)) {
    if (cr + 1 == text.size() || text[cr + 1] != '\n') {
      shape.strayCarriageReturn = true;
      break;
    }
  }
  return shape;
}

std::string_view readLineInPlace(std::string_view text, const TextShape& shape, size_t offset, size_t limit,
                                 char* buffer, size_t& next, size_t& count) {
  // Where no CR stands but before a line feed, one search tells a plain
  // line: its line feed, within a read's reach and before the Ctrl-Z.
  if (!shape.strayCarriageReturn && offset < shape.ctrlZ) {
    std::string_view rest;
    size_t lineFeed = 0;
    const size_t length = lengthToLineFeed(text, offset, limit, rest, lineFeed);
    if (length != std::string_view::npos && offset + lineFeed < shape.ctrlZ) {
      count = length + 1;
      next = offset + lineFeed + 1;
      return rest.substr(0, lineFeed + 1);
    }
  }
  count = readTextLine(text, offset, limit, buffer, next);
  return std::string_view(buffer, count);
}

std::string_view storedLine(std::string_view text, size_t offset) {
  const std::string_view rest = text.substr(offset);
  const size_t lineFeed = rest.find('\n');
  return lineFeed == std::string_view::npos ? rest : rest.substr(0, lineFeed + 1);
}

std::string_view wholeLine(std::string_view text, size_t offset) {
  std::string_view line = storedLine(text, offset);
  line = line.substr(0, line.find('\x1a'));
  // A line feed left is the line's end, with a CR right before it.
  if (!line.empty() && line.back() == '\n') {
    line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  return line;
}

namespace {

// Whether a line of `length` bytes at `offset` (its whole line, as
// wholeLine has it) ends at a line feed, LF or CR LF.
bool endsAtLineFeed(std::string_view text, size_t offset, size_t length) {
  const size_t end = offset + length;
  return end < text.size() &&
         (text[end] == '\n' || (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n'));
}

}  // namespace

bool readAlike(std::string_view text, size_t offset, size_t length, std::string_view other, size_t otherOffset,
               size_t otherLength) {
  return length == otherLength && length < lineReadLimit && endsAtLineFeed(text, offset, length) &&
         endsAtLineFeed(other, otherOffset, otherLength) &&
         text.compare(offset, length, other, otherOffset, length) == 0;
}

std::string_view lineAt(std::string_view text, size_t offset, char* buffer) {
  size_t next = 0;
  const size_t count = readTextLine(text, offset, lineReadLimit, buffer, next);
  const std::string_view line(buffer, count);
  return untilNul(line);
}
