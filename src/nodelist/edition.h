// One edition of a nodelist as a run reads it. The source is opened once, at
// the probe, and every stage and every thread after it reads through it; no
// one opens the nodelist again by its path. Its text is a file's, or bytes
// in memory.
//
// Each thread reads through a reader of its own, which holds the bytes at
// hand: a large window mapped from the page cache for a file read in order
// (the loader, the line change scan), small blocks for a file from which only
// a few lines are read back. Either way memory does not grow with the file.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "nodelist/large_allocator.h"
#include "nodelist/mapped_window.h"

// The text of an edition in memory: large ones in huge pages, which a few
// page faults fill.
using EditionBytes = std::vector<char, LargeAllocator<char>>;

struct EditionSource {
  std::string path;    // as stored, for messages
  int fd = -1;         // the file, or
  EditionBytes bytes;  // the text in memory
  bool inMemory = false;
  uint64_t length = 0;
  time_t modified = 0;         // last write, whole seconds
  timespec modifiedExactly{};  // the same to the nanosecond, to tell a later write

  EditionSource() = default;
  EditionSource(const EditionSource&) = delete;
  EditionSource& operator=(const EditionSource&) = delete;
  ~EditionSource();  // closes the file
};

// Opens the regular file at a path; false when it cannot be opened.
// Messages show it as `shownPath`, or as `path` where that is empty.
bool openEditionFile(EditionSource& source, const std::string& path, const std::string& shownPath = "");

// Whether the file has been written since it was opened: another length or
// another time of its last write. Text in memory never changes.
bool editionChanged(const EditionSource& source);

// An edition whose text is in memory, dated `modified`.
void setEditionBytes(EditionSource& source, const std::string& path, EditionBytes bytes, time_t modified);

// WholeFile: through mapped windows. FewLines: 1 KB reads, for a file from
// which only scattered lines are read. Blocks: 64 KB reads into memory of
// the reader's own, for a file read densely by one of several threads, which
// would otherwise share and unmap each other's windows. Text in memory is
// read where it stands, whatever the pattern.
enum class ReadPattern { WholeFile, FewLines, Blocks };

struct EditionReader {
  const EditionSource& source;
  const ReadPattern pattern;
  // The bytes at hand, from blockStart on: the text in memory, a mapped
  // window, or `block`.
  const char* data = nullptr;
  uint64_t blockStart = 0;
  size_t blockLength = 0;
  MappedWindow window;
  std::vector<char> block;
  bool readFailed = false;

  EditionReader(const EditionSource& source, ReadPattern pattern);
  EditionReader(const EditionReader&) = delete;
  EditionReader& operator=(const EditionReader&) = delete;
  ~EditionReader();
};

// Makes the bytes from `offset` on available; false at the end of the text
// or on a read error (readFailed).
bool loadBytesAt(EditionReader& reader, uint64_t offset);

// The bytes the reader holds from `offset` on; empty when it holds none
// there.
inline std::string_view bytesAtHand(const EditionReader& reader, uint64_t offset) {
  if (offset < reader.blockStart || offset >= reader.blockStart + reader.blockLength) return {};
  return {reader.data + (offset - reader.blockStart),
          static_cast<size_t>(reader.blockStart + reader.blockLength - offset)};
}

// The same, loaded first where the reader holds none; empty at the end of
// the text or on a read error.
inline std::string_view bytesFrom(EditionReader& reader, uint64_t offset) {
  const std::string_view held = bytesAtHand(reader, offset);
  if (!held.empty() || !loadBytesAt(reader, offset)) return held;
  return bytesAtHand(reader, offset);
}

// Hands the text, from its start, block by block as a reader of the pattern
// has it at hand, to `visit`, until `visit` returns false or the text ends.
void forEachBlock(const EditionSource& source, ReadPattern pattern,
                  const std::function<bool(std::string_view block)>& visit);
