/*
 * Prints why a run cannot go on and ends it: each specific failure writes its own line, then goes
 * through abortRun, whose RunEnd exception carries the exit code.
 */
#include "run/fatal.h"

#include "console/console.h"

void abortRun(int code) {
  consolePrintf("ERROR! Aborting ZELKA\n\n\r");
  throw RunEnd{code};
}

void abortOutOfMemory() {
  consolePrintf("Memory allocation error, program aborted\n\r");
  abortRun(2);
}

void abortOpenError(const std::string& path) {
  consolePrintf("%s\"%s\"\n\r", "Error opening file ", path.c_str());
  abortRun(3);
}

void abortReadError(const std::string& path) {
  consolePrintf("%s\"%s\"\n\r", "Error reading file ", path.c_str());
  abortRun(3);
}

void abortWriteError(const std::string& path) {
  consolePrintf("%s\"%s\"\n\r", "Error writing file ", path.c_str());
  abortRun(3);
}
