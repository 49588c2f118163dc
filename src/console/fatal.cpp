#include "console/fatal.h"

#include "console/console.h"

namespace {

[[noreturn]] void abortFileError(const char* what, const std::string& path) {
  consolePrintf("%s\"%s\"\n\r", what, path.c_str());
  abortRun(exitFileError);
}

}  // namespace

void abortRun(ExitCode code) {
  consolePrintf("ERROR! Aborting ZELKA\n\n\r");
  throw RunEnd{code};
}

void abortOutOfMemory() {
  consolePrintf("Memory allocation error, program aborted\n\r");
  abortRun(exitOutOfMemory);
}

void abortOpenError(const std::string& path) { abortFileError("Error opening file ", path); }

void abortReadError(const std::string& path) { abortFileError("Error reading file ", path); }

void abortWriteError(const std::string& path) { abortFileError("Error writing file ", path); }
