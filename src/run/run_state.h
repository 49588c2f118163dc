// Everything a run holds, from the command line to the report.
#pragma once

#include <ctime>

#include "nodelist/classifier.h"
#include "nodelist/edition.h"
#include "run/options.h"

struct RunState {
  RunOptions options;
  time_t startTime = 0;
  CurrentAddress address;
  RangeFilter filter;
  // Read at the probe, and held until the end of the run.
  Edition newer;
  Edition older;
};
