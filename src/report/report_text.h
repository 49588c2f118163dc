// The report as text: its header, and each section's heading, a line or two
// for each difference and its end. Byte for byte the report of the original
// program; "\n" is stored as CR LF.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "nodelist/range.h"
#include "report/differences.h"
#include "report/report_file.h"
#include "report/sections.h"

// The names and dates of the two editions, and what the report shows.
struct ReportTextSettings {
  std::string newerName;
  std::string olderName;
  time_t newerDate = 0;
  time_t olderDate = 0;
  SearchRange range;
  bool nodeNumbersOnly = false;
  bool briefReport = false;
  bool detailedReport = false;
};

// A count in the newer edition and its change from the older one, as the
// summary by net shows it: "12 (+3)", "7 (0)", "4 (-1)".
std::string countWithChange(uint32_t newer, uint32_t older);

// "3 faults that nodelist OLD.NL already had are not listed" ("1 fault ...
// is not listed").
std::string oldFaultsNote(size_t known, const std::string& olderName);

// The six lines of the header.
void writeReportHeader(ReportFile& report, const ReportTextSettings& settings);

// A section whole: its heading, its records' lines, and its end: "No
// matching entries found" where it has none; for line changes the brief
// report's heading where it is asked for, and the detailed report.
void writeSectionText(ReportFile& report, const ReportTextSettings& settings, const Section& section,
                      const std::vector<Difference>& records);

// The lines of one difference in its section. A line change has lines only
// in the brief report.
void writeDifferenceText(ReportFile& report, const ReportTextSettings& settings, const Difference& difference);
