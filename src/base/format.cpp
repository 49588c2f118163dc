#include "base/format.h"

#include <cstdio>
#include <string>

std::string_view formatText(const char* format, va_list args) {
  static std::string buffer(1024, '\0');  // kept for the next call
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
  if (n >= 0 && static_cast<size_t>(n) >= buffer.size()) {
    buffer.resize(static_cast<size_t>(n) + 1);
    n = std::vsnprintf(buffer.data(), buffer.size(), format, again);
  }
  va_end(again);
  return n < 0 ? std::string_view() : std::string_view(buffer.data(), static_cast<size_t>(n));
}
