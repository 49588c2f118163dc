// The settings of a run, as the command line gives them.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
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

  // Kept while parsing, used by validation.
  std::vector<std::string> keysGiven;  // each key an argument took, by its letters ("/1", "/SNEW")
  std::string reportName;
  std::vector<std::string> ignored;  // the arguments no key took, as typed

  bool given(std::string_view letters) const {
    return std::find(keysGiven.begin(), keysGiven.end(), letters) != keysGiven.end();
  }
};
