// The run from the banner to completion.
#pragma once

#include <cstdint>
#include <string>

#include "run/run_state.h"

// Runs the whole sequence; returns the exit code. Tests may hook into the
// report.
int runZelka(int argc, const char* const* argv, const ReportHooks& hooks = {});

// Ends the run (code 5) where the program directory cannot be looked at:
// "Invalid drive specified".
void checkProgramDirectory(const std::string& realProgramDirectory);

// The folder that takes the report, as messages show it: the report's path
// without its last name, "." where none is left; the program directory for
// a report to standard output.
std::string freeSpaceFolder(const RunOptions& options);

// Ends the run (code 5) when fewer than 50000 bytes are free in the folder
// that takes the report; a folder that cannot be looked at is passed over.
void checkFreeSpace(const RunOptions& options);

// The decision of checkFreeSpace, for a figure already known.
void checkFreeBytes(const std::string& folder, uint64_t freeBytes);
