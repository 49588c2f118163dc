// The command line: keys, switches and their checks.
#pragma once

#include <string>
#include <vector>

#include "report/report.h"

// The settings of a run, filled once from the command line. Paths are kept
// as typed (a name without a folder joined to the program directory with
// "/"), and messages show them so; the report shows the base names
// upper-cased.
struct RunOptions {
  std::string programDirectory;
  std::string newerPath;
  std::string olderPath;
  std::string newerBaseName;
  std::string olderBaseName;
  ReportOptions report;          // the range, the report's path, the scans and the report's forms
  bool refuseFailedCrc = false;  // "/C": an edition that fails its CRC check ends the run
  std::string historySource;     // "/T": every edition of a folder or a git repository, as typed
  bool historySupplied = false;

  // Kept while parsing, used by validation.
  bool newerSupplied = false;
  bool olderSupplied = false;
  bool reportSupplied = false;
  std::string reportName;
  std::vector<std::string> ignored;  // the arguments no key took, as typed
};

// Reads arguments 1 to argc - 1 into options. The usage key ends the run
// with code 0 (RunEnd).
void parseCommandLine(RunOptions& options, int argc, const char* const* argv);

// The usage text, in one console write.
void showUsage();

// Answers an argument that is exactly "--help" or "-h" (the usage text) or
// "--version" on standard output, for scripts and pagers; returns whether
// one was there, the first of them answered.
bool answerStandardOption(int argc, const char* const* argv);

// The checks in their order; the first that fails ends the run. Sets the
// report's path.
void validateOptions(RunOptions& options);

// A path's folder as the system names it, and its name there: the same for
// two paths that name the same place, whether a file stands there or not.
std::string placeOf(const std::string& path);
