// The ends of a run: every fatal path writes its message and calls abortRun,
// which unwinds to main with the exit code.
#pragma once

#include <string>

// The exit codes of a run.
enum ExitCode : int {
  exitCompleted = 0,
  exitOutOfMemory = 2,
  exitFileError = 3,  // a file missing, or one that cannot be opened, read, written or unpacked
  exitRefused = 5,    // the command line, the range, the answer or the free space rules the run out
};

// Thrown by abortRun and by the usage key; main ends the process with `code`.
struct RunEnd {
  int code;
};

// "ERROR! Aborting ZELKA", then the end of the run with the code.
[[noreturn]] void abortRun(ExitCode code);

// The memory message, then abortRun(exitOutOfMemory).
[[noreturn]] void abortOutOfMemory();

// The reason for a read that the system did not fail: the file changed or
// ended while it was read.
inline constexpr const char* changedWhileRead = "it changed while it was read";

// The system's reason for an error number (strerror); the reason above for 0.
const char* reasonOf(int error);

// "Error opening file \"PATH\": REASON", then abortRun(exitFileError).
[[noreturn]] void abortOpenError(const std::string& path, const char* reason);

// "Error reading file \"PATH\": REASON", then abortRun(exitFileError).
[[noreturn]] void abortReadError(const std::string& path, const char* reason);

// "Error writing file \"PATH\": REASON", then abortRun(exitFileError).
[[noreturn]] void abortWriteError(const std::string& path, const char* reason);
