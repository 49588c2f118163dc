/*
 * Turns text of unknown encoding into UTF-8 by testing it first and converting only when the test
 * fails. appendUtf8Text asks isValidUtf8, then either copies the bytes or hands them to
 * appendUtf8FromCp437, which looks up bytes from 0x80 in upperHalf. The test covers the text as a
 * whole, so one malformed sequence makes all its high bytes read as code page 437.
 */
#include "base/cp437.h"

#include <cstdint>

namespace {

// The characters of the bytes 0x80 to 0xFF.
constexpr uint16_t upperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

void appendUtf8FromCp437(std::string& out, std::string_view text) {
  // Most text is ASCII, and stays as it is.
  size_t ascii = 0;
  while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
  out.append(text.substr(0, ascii));
  if (ascii == text.size()) return;
  // A 16-bit code takes at most three bytes in UTF-8, so the loop below never has to reallocate.
  out.reserve(out.size() + (text.size() - ascii) * 3);
  for (const char c : text.substr(ascii)) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
      continue;
    }
    const uint16_t code = upperHalf[byte - 0x80];
    if (code < 0x800) {
      // No table entry is below 0x80, so two bytes are the shortest form needed: byte 0x80 gives
      // 0x00C7, written 0xC3 0x87.
      out += static_cast<char>(0xC0 | code >> 6);
    } else {
      // Three bytes from 0x800 up: byte 0xB0 gives 0x2591, written 0xE2 0x96 0x91.
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    }
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool isValidUtf8(std::string_view text) {
  const auto byteAt = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  size_t k = 0;
  while (k < text.size()) {
    const unsigned char lead = byteAt(k);
    if (lead < 0x80) {
      ++k;
      continue;
    }
    // The sequence's length and the range of its second byte, which rules
    // out overlong forms, surrogates and code points past U+10FFFF.
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // 0xE0 0x9F 0xBF would spell 0x7FF, which fits two bytes; 0xED 0xA0 0x80 would be the
      // surrogate 0xD800.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      // A continuation byte without a lead, 0xC0 or 0xC1, which could only spell ASCII in two
      // bytes, or a lead above 0xF4.
      return false;
    }
    // Must come before the reads at k + 1 and beyond, which have no bounds check of their own.
    if (text.size() - k < length) return false;
    if (byteAt(k + 1) < low || byteAt(k + 1) > high) return false;
    for (size_t n = 2; n < length; ++n)
      if (byteAt(k + n) < 0x80 || byteAt(k + n) > 0xBF) return false;
    k += length;
  }
  return true;
}

std::string utf8Text(std::string_view text) {
  std::string out;
  appendUtf8Text(out, text);
  return out;
}

void appendUtf8Text(std::string& out, std::string_view text) {
  if (isValidUtf8(text))
    out.append(text);
  else
    appendUtf8FromCp437(out, text);
}
