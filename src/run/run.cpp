#include "run/run.h"

#include <cstdio>
#include <new>

#include "console/console.h"
#include "nodelist/loader.h"
#include "nodelist/nodelist_file.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "report/report.h"
#include "run/fatal.h"

namespace {

constexpr uint64_t minimumFreeBytes = 50000;

// Opens a nodelist only to prove that it can be opened, and takes its time.
time_t probeNodelist(const std::string& path) {
  NodelistFile file;
  if (!openNodelist(file, path)) abortOpenError(path);
  time_t modified = file.modified;
  closeNodelist(file);
  return modified;
}

void confirmDates(RunState& run) {
  if (run.newerFileTime >= run.olderFileTime) return;
  consolePrintf(
      "Warning! Newer nodelist file %s has earlier date than\r\n"
      "         older nodelist file %s\r\n"
      "         Do you wish to continue?(y/n)\r\n",
      run.options.newerBaseName.c_str(), run.options.olderBaseName.c_str());
  int key = consoleGetKey();
  if (key != 'Y' && key != 'y') abortRun(5);
}

[[noreturn]] void finishRun(const RunState& run) {
  consolePrintf("ZELKA successfully completed\n\n\r");
  time_t endTime = currentTime();
  consolePrintf("Total runtime: %.2f seconds\r\n", static_cast<double>(endTime - run.startTime));
  throw RunEnd{0};
}

void runSequence(RunState& run, int argc, const char* const* argv) {
  RunOptions& options = run.options;
  consolePrintf("ZELKA 1.11 - nodelist comparison utility, /h for help\n\r");

  const std::string realProgramDirectory = findProgramDirectory();
  options.programDirectory = upperCased(realProgramDirectory);
  setProgramDirectoryMapping(options.programDirectory, realProgramDirectory);
  checkFreeSpace(options, realProgramDirectory);

  parseCommandLine(options, argc, argv);
  validateOptions(options);

  run.olderFileTime = probeNodelist(options.olderPath);
  run.newerFileTime = probeNodelist(options.newerPath);
  confirmDates(run);

  consolePrintf("ZELKA started\n\r");
  run.startTime = currentTime();

  consolePrintf("Processing %s\r\n", options.newerBaseName.c_str());
  // The older list loads beside the newer one.
  BackgroundLoad olderLoad;
  startBackgroundLoad(olderLoad, options.olderPath, options.range);
  loadNodelist(run.newerList, options.newerPath, options.range, run.address, run.filter);
  consoleClearEol();
  run.filter.regionFound = false;
  run.filter.netFound = false;
  consolePrintf("Processing %s\r\n", options.olderBaseName.c_str());
  finishBackgroundLoad(olderLoad, run.olderList, options.olderPath, options.range, run.address, run.filter);
  consoleClearEol();

  writeReport(run);
  consoleClearEol();
  finishRun(run);
}

}  // namespace

void checkFreeBytes(const RunOptions& options, uint64_t freeBytes) {
  if (freeBytes >= minimumFreeBytes) return;
  char drive = options.programDirectory.empty() ? '/' : options.programDirectory[0];
  std::printf("Not enough free space on drive %c, program aborted:\n", drive);
  std::fflush(stdout);
  abortRun(5);
}

void checkFreeSpace(const RunOptions& options, const std::string& realProgramDirectory) {
  uint64_t freeBytes = 0;
  if (!freeSpaceBytes(realProgramDirectory, freeBytes)) {
    consolePrintf("Invalid drive specified, program aborted\n\r");
    abortRun(5);
  }
  checkFreeBytes(options, freeBytes);
}

int runZelka(int argc, const char* const* argv) {
  try {
    RunState run;
    try {
      runSequence(run, argc, argv);
    } catch (const std::bad_alloc&) {
      abortOutOfMemory();
    }
  } catch (const RunEnd& end) {
    return end.code;
  } catch (const std::bad_alloc&) {
    // Even the working records could not be had.
    try {
      abortOutOfMemory();
    } catch (const RunEnd& end) {
      return end.code;
    }
  }
  return 0;
}
