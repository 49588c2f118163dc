// Everything a run holds, from the command line to the report.
#pragma once

#include <array>
#include <ctime>

#include "nodelist/classifier.h"
#include "nodelist/edition.h"
#include "platform/replaced_file.h"
#include "run/options.h"

struct RunState {
  RunOptions options;
  double startSeconds = 0;  // on the monotonic clock
  CurrentAddress address;
  RangeFilter filter;
  // Read at the probe, and held until the end of the run.
  Edition newer;
  Edition older;
  // Where each output goes, by its kind's index, told when their paths were
  // checked.
  std::array<ReplacedTarget, outputCount> targets;
};
