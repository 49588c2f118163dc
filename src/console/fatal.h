// The ends of a run: every fatal path writes its message and calls abortRun,
// which unwinds to main with the exit code.
#pragma once

#include <string>

// Thrown by abortRun and by the usage key; main ends the process with `code`.
struct RunEnd {
  int code;
};

// "ERROR! Aborting ZELKA", then the end of the run with the code.
[[noreturn]] void abortRun(int code);

// The memory message, then abortRun(2).
[[noreturn]] void abortOutOfMemory();

// "Error opening file \"PATH\"", then abortRun(3).
[[noreturn]] void abortOpenError(const std::string& path);

// "Error reading file \"PATH\"", then abortRun(3).
[[noreturn]] void abortReadError(const std::string& path);

// "Error writing file \"PATH\"", then abortRun(3).
[[noreturn]] void abortWriteError(const std::string& path);

// The read error from a signal handler, where nothing may unwind: the same
// messages, written at once, then the process ends with code 3.
[[noreturn]] void abortReadErrorInSignal(const char* path);
