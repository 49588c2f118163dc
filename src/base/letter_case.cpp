/*
 * Folds case by byte range alone, so the locale has no influence. upperCased changes its by-value
 * copy through upperCaseLetters, while equalIgnoringCase folds pairs of bytes as it goes and
 * builds no string.
 */
#include "base/letter_case.h"

std::string upperCased(std::string text) {
  upperCaseLetters(text);
  return text;
}

void upperCaseLetters(std::span<char> text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}
