// Text of code page 437, the DOS character set that nodelists are kept in,
// as UTF-8; and any text from a file or the user as UTF-8.
#pragma once

#include <string>
#include <string_view>

// Appends the text to `out`: bytes below 0x80 as they are, each byte above
// as its character of code page 437.
void appendUtf8FromCp437(std::string& out, std::string_view text);

// Whether the text is well-formed UTF-8: no overlong form, no surrogate,
// nothing past U+10FFFF, no sequence cut short.
bool isValidUtf8(std::string_view text);

// Text from a nodelist, a file name or the user, as UTF-8: text that is
// valid UTF-8 stays as it is (a nodelist kept in UTF-8, a path), any other
// is read as code page 437. The result is always valid UTF-8.
std::string utf8Text(std::string_view text);
void appendUtf8Text(std::string& out, std::string_view text);
