// The command line's checks, and the standard options scripts ask.
#pragma once

#include <string>

#include "run/run_options.h"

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
