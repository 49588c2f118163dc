/*
 * Ends a run by exception: the file errors print their reason through abortFileError, and they and
 * the memory error finish in abortRun, which throws RunEnd.
 */
#include "console/fatal.h"

#include <cstring>

#include "base/format.h"
#include "console/console.h"

namespace {

[[noreturn]] void abortFileError(const char* what, const std::string& path, const char* reason) {
  // The console's "\n" keeps the column, so "\r" must follow to start the next message at column
  // 0.
  consolePrintf("%s\"%s\": %s\n\r", what, visibleText(path).c_str(), reason);
  abortRun(exitFileError);
}

}  // namespace

void abortRun(ExitCode code) {
  consolePrintf("ERROR! Aborting ZELKA\n\n\r");
  // Thrown rather than exiting here, so that destructors run on the way up.
  throw RunEnd{code};
}

void abortOutOfMemory() {
  consolePrintf("Memory allocation error, program aborted\n\r");
  abortRun(exitOutOfMemory);
}

const char* reasonOf(int error) { return error == 0 ? changedWhileRead : std::strerror(error); }

void abortOpenError(const std::string& path, const char* reason) {
  abortFileError("Error opening file ", path, reason);
}

void abortReadError(const std::string& path, const char* reason) {
  abortFileError("Error reading file ", path, reason);
}

void abortWriteError(const std::string& path, const char* reason) {
  abortFileError("Error writing file ", path, reason);
}
