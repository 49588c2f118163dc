// Texts set aside until they are needed, in one file of the temporary
// folder that has no name, so that it goes with the process however that
// ends. Where none can be had the texts are simply not kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The temporary folder: TMPDIR, else /tmp.
std::string scratchFolder();

// A new file there that has no name, read and written; -1 with errno.
int openScratch();

struct ScratchFile {
  int fd = -1;  // opened on the first text set aside
  bool failed = false;
  uint64_t end = 0;
  ScratchFile() = default;
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile();
};

// Appends a text; where it stands in `offset`. False where it cannot be
// kept (no temporary folder, a full disk): the caller does without.
bool putAside(ScratchFile& file, std::string_view bytes, uint64_t& offset);

// A text set aside, `size` bytes at `offset`; false where it cannot be read.
bool takeBack(const ScratchFile& file, uint64_t offset, size_t size, std::string& bytes);
