/*
 * Reads a decimal number by accumulating its digits in unsigned arithmetic, where overflow is
 * defined.
 */
#include "run/numbers.h"

int32_t readNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  // Subtracting from zero negates modulo 2^32: 5 becomes 4294967291, which the cast gives back as
  // -5.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}
