// The inner loops of reading a nodelist: runs of ordinary bytes, found 16 or
// 32 at a time where the processor can. A control byte up to 0x1A (line
// feed, carriage return and 0x1A among them) ends an ordinary run.
#pragma once

#include <cstddef>

// Copies bytes from [p, end) to `out`, at most `room` of them, up to the
// first control byte; returns how many were copied.
size_t copyOrdinary(const char* p, const char* end, char* out, size_t room);

// The number of bytes before the first control byte in [p, p + length),
// with the places of the first ';' and ',' before it (npos where there is
// none).
size_t scanPlain(const char* p, size_t length, size_t& semicolon, size_t& comma);
