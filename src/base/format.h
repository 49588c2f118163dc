// Text formatted as printf makes it, for the console and the report.
#pragma once

#include <cstdarg>
#include <string_view>

// Formats into a buffer of its own and returns the text, valid
// until the next call.
std::string_view formatText(const char* format, va_list args);
