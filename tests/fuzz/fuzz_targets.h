// The entry points of the fuzz targets. Each takes any bytes and must not
// crash, leak or read outside its buffers; the fuzzers call them, and the
// test suite calls them on every saved input.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes as a nodelist: loaded under several search ranges, every entry read
// back and split into fields.
void fuzzNodelist(const uint8_t* data, size_t size);

// Bytes as a nodelist file that may be packed: recognised and, where packed,
// unpacked within the limits.
void fuzzUnpack(const uint8_t* data, size_t size);

// Bytes as the commands of a nodediff, applied to a small older edition.
void fuzzNodediff(const uint8_t* data, size_t size);

// Bytes as one changed line pair for the field split.
void fuzzFieldSplit(const uint8_t* data, size_t size);

// Bytes as two editions, the newer before the first form feed and the older
// after it (a small edition where there is none), compared with every
// section on: the JSON and the web page must be valid UTF-8, the JSON a
// document that parses.
void fuzzOutputs(const uint8_t* data, size_t size);

// Bytes as a command line: arguments separated by NUL bytes.
void fuzzCommandLine(const uint8_t* data, size_t size);

// Bytes as a folder of a history's items, one an item up to each form feed
// (at most 16), a week apart: the history and its three outputs, made
// under zones 1 and 2, must be written, the JSON and the page valid UTF-8,
// the JSON a document that parses.
void fuzzHistory(const uint8_t* data, size_t size);

// Bytes as an ARC archive, its members listed and unpacked; then as one
// member's packed bytes under the method the first byte picks.
void fuzzArc(const uint8_t* data, size_t size);
