// Windows of a nodelist file mapped from the page cache: no copy, and no
// system call for a line inside one. A file that shrinks under a window
// would fault on the lost pages; such a fault ends the run as a read error
// of that file instead of killing the process.
#pragma once

#include <cstddef>
#include <cstdint>

struct MappedWindow {
  char* start = nullptr;
  size_t length = 0;
};

// Maps `length` bytes of the file from `offset`, a multiple of the page
// size, and guards them with the file's path for the message; `whole`: all
// of it is read at once, its pages mapped in one go. False when it cannot be
// mapped or guarded; the window is then empty.
bool mapWindow(MappedWindow& window, int fd, uint64_t offset, size_t length, const char* path, bool whole = false);

// Unguards and unmaps the window, if there is one.
void unmapWindow(MappedWindow& window);
