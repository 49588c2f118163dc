/*
 * Prepares text for output in two independent ways. formatText prints into one static buffer that
 * grows to fit the longest result and is shared by all callers, while visibleText builds a new
 * string, choosing its escapes by whether the whole text is valid UTF-8.
 */
#include "base/format.h"

#include <cstdio>
#include <string>

#include "base/cp437.h"

std::string_view formatText(const char* format, va_list args) {
  static std::string buffer(1024, '\0');  // kept for the next call
  va_list again;
  // The first vsnprintf uses up args, so a second pass needs its own copy.
  va_copy(again, args);
  int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
  // n leaves out the final null: 1024 characters do not fit the first 1024 bytes, and the buffer
  // grows to 1025.
  if (n >= 0 && static_cast<size_t>(n) >= buffer.size()) {
    buffer.resize(static_cast<size_t>(n) + 1);
    n = std::vsnprintf(buffer.data(), buffer.size(), format, again);
  }
  va_end(again);
  return n < 0 ? std::string_view() : std::string_view(buffer.data(), static_cast<size_t>(n));
}

std::string visibleText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  const auto escape = [&](unsigned char byte) {
    static const char digits[] = "0123456789ABCDEF";
    shown += "\\x";
    shown += digits[byte >> 4];
    shown += digits[byte & 0xF];
  };
  // In UTF-8 a byte from 0x80 to 0x9F may end a letter ("\xC4\x80" is
  // one): there only the C1 characters themselves are escaped.
  const bool utf8 = isValidUtf8(text);
  for (size_t k = 0; k < text.size(); ++k) {
    const unsigned char byte = static_cast<unsigned char>(text[k]);
    const unsigned char next = k + 1 < text.size() ? static_cast<unsigned char>(text[k + 1]) : 0;
    if (utf8 && byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      escape(byte);
      escape(next);
      ++k;
    } else if (byte < 0x20 || byte == 0x7F || (!utf8 && byte >= 0x80 && byte <= 0x9F)) {
      escape(byte);
    } else if (byte == '\\') {
      // Doubled so that a backslash in the text cannot be mistaken for the start of an escape.
      shown += "\\\\";
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown;
}
