// Text formatted as printf makes it, for the console and the report.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

// Formats into a buffer of its own and returns the text, valid
// until the next call.
std::string_view formatText(const char* format, va_list args);

// A text from a file or typed by the user as a console message shows it:
// control characters made visible, so that a name cannot move the cursor,
// retitle the terminal or forge a line. C0 bytes, DEL and C1 (a raw byte
// 0x80 to 0x9F in a text that is not UTF-8, or the UTF-8 form of one, each
// byte) become "\xNN", a backslash "\\"; every other byte stays.
std::string visibleText(std::string_view text);
