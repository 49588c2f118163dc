// A nodelist file read as text: carriage returns are dropped, a 0x1A byte
// ends the text, and offsets count the bytes as stored.
//
// A file read in order (by the loader, and by the line change scan, which
// walks the lists in file order) is seen through a large window mapped from
// the page cache: no copy, and no system call for a line inside it. A file
// from which only a few lines are read back is read in small blocks, so that
// only those lines are read. Either way memory does not grow with the file.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Room for a line: at most 254 characters and a terminating zero.
constexpr size_t lineBufferSize = 256;
constexpr size_t lineReadLimit = lineBufferSize - 2;

// WholeFile: through mapped windows. FewLines: 1 KB reads, for a file from
// which only scattered lines are read. Blocks: 64 KB reads into memory of the
// file's own, for a file read densely by one of several threads, which
// would otherwise share and unmap each other's windows.
enum class ReadPattern { WholeFile, FewLines, Blocks };

struct NodelistFile {
  std::string path;  // as stored, for messages
  int fd = -1;
  uint64_t length = 0;
  time_t modified = 0;  // last write, whole seconds
  ReadPattern pattern = ReadPattern::WholeFile;
  // The bytes at hand, from blockStart on: a mapped window, or `block`.
  const char* data = nullptr;
  char* window = nullptr;
  std::vector<char> block;
  uint64_t blockStart = 0;
  size_t blockLength = 0;
  bool readFailed = false;
};

// Opens the nodelist at a stored path; false when it cannot be opened.
bool openNodelist(NodelistFile& file, const std::string& path);

void closeNodelist(NodelistFile& file);

// Reads one line starting at `offset` into `buffer`, as a text-mode line
// read would: up to and including the first line feed, at most `limit`
// characters, then a terminating zero. Returns the number of characters;
// `next` receives the offset of the byte after the last one taken.
size_t readTextLine(NodelistFile& file, uint64_t offset, size_t limit, char* buffer, uint64_t& next);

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
bool seePlainLine(const NodelistFile& file, uint64_t offset, size_t limit, PlainLine& line);

// Closes the file at the end of a scope, also when the run is aborted.
struct NodelistFileCloser {
  NodelistFile& file;
  ~NodelistFileCloser() { closeNodelist(file); }
};
