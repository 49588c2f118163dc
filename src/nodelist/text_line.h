// Nodelist lines read as text: carriage returns are dropped, a 0x1A byte
// ends the text, and offsets count the bytes as stored, so that an offset
// noted by the loader leads back to the same line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "nodelist/edition.h"

// Room for a line: at most 254 characters and a terminating zero.
constexpr size_t lineBufferSize = 256;
constexpr size_t lineReadLimit = lineBufferSize - 2;

// The most characters one read of an edition of `length` bytes takes: 254,
// or for an edition shorter than 256 bytes, its length less one.
size_t lineLimitOf(uint64_t length);

// Reads one line starting at `offset` into `buffer`, as a text-mode line
// read would: up to and including the first line feed, at most `limit`
// characters, then a terminating zero. Returns the number of characters;
// `next` receives the offset of the byte after the last one taken.
size_t readTextLine(EditionReader& reader, uint64_t offset, size_t limit, char* buffer, uint64_t& next);

// The commonest line, seen in place: at most limit - 1 characters, then
// CR LF or LF, and no other byte up to 0x1A. `text` is the line without its
// line end; it is what readTextLine would read less the final line feed.
struct PlainLine {
  std::string_view text;
  bool semicolon = false;
  size_t comma = std::string_view::npos;
  uint64_t next = 0;  // the offset of the line after it
};

// Sees the line at `offset` in the bytes at hand, if it is a plain line and
// they hold it whole; false otherwise, when readTextLine must read it.
bool seePlainLine(const EditionReader& reader, uint64_t offset, size_t limit, PlainLine& line);
