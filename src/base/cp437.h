// Text of code page 437, the DOS character set that nodelists are kept in,
// as UTF-8.
#pragma once

#include <string>
#include <string_view>

// Bytes below 0x80 stay as they are; each byte above is its character of
// code page 437.
std::string utf8FromCp437(std::string_view text);

// The same, appended to `out`, whose storage is then reused.
void appendUtf8FromCp437(std::string& out, std::string_view text);
