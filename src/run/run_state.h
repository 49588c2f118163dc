// Everything a run holds, from the command line to the report.
#pragma once

#include <ctime>
#include <vector>

#include "nodelist/classifier.h"
#include "nodelist/index.h"
#include "report/compare.h"
#include "report/fields.h"
#include "report/report_file.h"
#include "run/options.h"

struct RunState {
  RunOptions options;
  time_t newerFileTime = 0;
  time_t olderFileTime = 0;
  time_t startTime = 0;
  CurrentAddress address;
  RangeFilter filter;
  NodeList newerList;
  NodeList olderList;
  ReportFile reportFile;
  FieldsList oldFieldsList;
  FieldsList newFieldsList;
  ListComparison comparison;
};
