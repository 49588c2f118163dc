// The report: its file, its header and the scans that fill its sections.
#pragma once

#include <string>

#include "nodelist/loader.h"
#include "nodelist/range.h"
#include "report/compare.h"
#include "report/differences.h"
#include "report/fields.h"
#include "report/json_writer.h"
#include "report/report_file.h"

// What the report is asked to hold.
struct ReportOptions {
  std::string reportPath;
  SearchRange range;
  bool scanNew = true;
  bool scanExcommunicated = true;
  bool scanHubs = true;
  bool scanLines = true;
  bool nodeNumbersOnly = false;
  bool briefReport = false;
  bool detailedReport = false;
  // The comparison also as JSON: to this path as typed, or to standard
  // output.
  bool json = false;
  bool jsonToStandardOutput = false;
  std::string jsonPath;
};

// A report in the making: what is asked, the two editions as indexed, and
// what the scans leave for the detailed report.
struct ReportRun {
  ReportOptions options;
  const Edition* newer = nullptr;
  const Edition* older = nullptr;
  ReportFile reportFile;
  JsonReport json;  // when asked for
  ListComparison comparison;
  FieldsList oldFieldsList;
  FieldsList newFieldsList;
};

// Creates the report (and the JSON file, when asked for), writes the header
// and every enabled scan's section, and puts both in place.
void writeReport(ReportRun& run);

// Called before each scan's section when set: tests act there, between the
// stages of a run.
extern void (*beforeSection)(DifferenceKind kind);
