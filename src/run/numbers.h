// Decimal numbers of the command line and of nodelist lines.
#pragma once

#include <cstdint>
#include <string_view>

// Skips leading white space, takes one optional sign, then digits up to the
// first other character; 0 without digits. Too large a number wraps modulo
// 2^32 into a signed 32-bit value.
int32_t readNumber(std::string_view text);
