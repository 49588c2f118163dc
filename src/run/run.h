// The run from the banner to completion.
#pragma once

#include <cstdint>

#include "run/run_state.h"

// Runs the whole sequence; returns the exit code. Tests may hook into the
// report.
int runZelka(int argc, const char* const* argv, const ReportHooks& hooks = {});

// Ends the run (code 5) when fewer than 50000 bytes are free; the drive
// letter is the first character of the stored program directory.
void checkFreeSpace(const RunOptions& options, const std::string& realProgramDirectory);

// The decision of checkFreeSpace, for a figure already known.
void checkFreeBytes(const RunOptions& options, uint64_t freeBytes);
