// The command line: keys, switches and their checks.
#pragma once

#include <cstdint>
#include <string>

// The search range; 0 means not given.
struct SearchRange {
  int32_t zone = 0;
  int32_t region = 0;
  int32_t net = 0;
};

// The settings of a run, filled once from the command line. Paths and names
// are upper-cased; the program directory is stored upper-cased as well.
struct RunOptions {
  std::string programDirectory;
  std::string newerPath;
  std::string olderPath;
  std::string newerBaseName;
  std::string olderBaseName;
  std::string reportPath;
  SearchRange range;
  bool scanNew = true;
  bool scanExcommunicated = true;
  bool scanHubs = true;
  bool scanLines = true;
  bool nodeNumbersOnly = false;
  bool briefReport = false;
  bool detailedReport = false;

  // Kept while parsing, used by validation.
  bool newerSupplied = false;
  bool olderSupplied = false;
  bool reportSupplied = false;
  std::string reportName;
};

// Reads arguments 1 to argc - 1 into options. The usage key ends the run
// with code 0 (RunEnd).
void parseCommandLine(RunOptions& options, int argc, const char* const* argv);

// The usage text, in one console write.
void showUsage();

// The checks in their order; the first that fails ends the run. Sets
// reportPath.
void validateOptions(RunOptions& options);
