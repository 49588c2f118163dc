// Decimal numbers: read from the command line and nodelist lines, written
// into the console and the report.
#pragma once

#include <cstdint>
#include <string_view>

// Skips leading white space, takes one optional sign, then digits up to the
// first other character; 0 without digits. Too large a number wraps modulo
// 2^32 into a signed 32-bit value.
int32_t readNumber(std::string_view text);

// Whether readNumber reads the text without wrapping: its digits give a
// value within the 32-bit signed range.
bool numberFits(std::string_view text);

// Writes the number in unsigned decimal, as "%u" does, at `at`; returns the
// end. Up to ten characters.
char* writeUnsigned(char* at, uint32_t value);
