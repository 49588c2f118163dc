// Nodelist lines read as text, as a text-mode read of the file would read
// them: carriage returns are dropped, a 0x1A byte ends the text, a read takes
// at most 254 characters, and offsets count the bytes as stored, so that an
// offset noted by the loader leads back to the same line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Room for a line: at most 254 characters and a terminating zero.
constexpr size_t lineBufferSize = 256;
constexpr size_t lineReadLimit = lineBufferSize - 2;

// The most characters one read of an edition of `length` bytes takes: 254,
// or for an edition shorter than 256 bytes, its length less one.
size_t lineLimitOf(uint64_t length);

// Reads one line of `text` starting at `offset` into `buffer`: up to and
// including the first line feed, at most `limit` characters, then a
// terminating zero. Returns the number of characters (0 at the end of the
// text); `next` receives the offset of the byte after the last one taken.
size_t readTextLine(std::string_view text, size_t offset, size_t limit, char* buffer, size_t& next);

// What a text's reads must mind, found once for the whole text: where its
// Ctrl-Z stands (its length where it has none), whether a CR stands
// anywhere but right before a line feed, and whether it holds a NUL byte.
struct TextShape {
  size_t ctrlZ = 0;
  bool strayCarriageReturn = false;
  bool nul = true;
};
TextShape textShape(std::string_view text);

// The same read for a reader of a line's fields, which a CR before its
// line feed does not change: the line where it stands in the text (a CR
// before its line feed kept) when its stored bytes are what the read
// takes, as most lines' are; else the read, made in `buffer`. `count`
// receives what readTextLine returns.
std::string_view readLineInPlace(std::string_view text, const TextShape& shape, size_t offset, size_t limit,
                                 char* buffer, size_t& next, size_t& count);

// The bytes of the line at an offset as stored, up to and including its
// line feed. Lines whose bytes are equal read equal.
std::string_view storedLine(std::string_view text, size_t offset);

// The whole line at an offset as stored, however long, as its checks and
// its facts read it: up to its line feed or the Ctrl-Z that ends the text,
// without its line end (a LF, or CR LF).
std::string_view wholeLine(std::string_view text, size_t offset);

// Whether the lines at two offsets read the same, judged from their whole
// lengths (as wholeLine has them) with no search: true where they are the
// same bytes, each ends at a line feed (LF or CR LF: a read takes either
// alike) and a read takes each whole; false where that is not so, and they
// may still read equal. What it costs does not grow with a line's length,
// so a scan of a long line's pieces stays linear.
bool readAlike(std::string_view text, size_t offset, size_t length, std::string_view other, size_t otherOffset,
               size_t otherLength);

// Whether an offset starts a line: the tail pieces of a line longer than
// one read takes start elsewhere.
inline bool startsLine(std::string_view text, size_t offset) { return offset == 0 || text[offset - 1] == '\n'; }

// The line at an offset as the report shows it: read with the limit of 254
// characters, up to its first NUL byte, its line feed included. The text
// stands in `buffer`.
std::string_view lineAt(std::string_view text, size_t offset, char* buffer);
