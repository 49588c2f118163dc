#include "console/fatal.h"

#include <unistd.h>

#include "console/console.h"

namespace {

constexpr const char* abortingText = "ERROR! Aborting ZELKA";
constexpr const char* readErrorText = "Error reading file ";

[[noreturn]] void abortFileError(const char* what, const std::string& path) {
  consolePrintf("%s\"%s\"\n\r", what, path.c_str());
  abortRun(3);
}

}  // namespace

void abortRun(int code) {
  consolePrintf("%s\n\n\r", abortingText);
  throw RunEnd{code};
}

void abortOutOfMemory() {
  consolePrintf("Memory allocation error, program aborted\n\r");
  abortRun(2);
}

void abortOpenError(const std::string& path) { abortFileError("Error opening file ", path); }

void abortReadError(const std::string& path) { abortFileError(readErrorText, path); }

void abortWriteError(const std::string& path) { abortFileError("Error writing file ", path); }

void abortReadErrorInSignal(const char* path) {
  consoleWriteInSignal({readErrorText, "\"", path, "\"", nullptr, abortingText, nullptr, nullptr});
  _exit(3);
}
