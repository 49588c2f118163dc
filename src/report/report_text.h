// The report as text: its header, and the frame of each section, its
// heading; the sections write their own lines (report/section_*.cpp). Its
// lines end in CR LF ("\n" is stored so) and its headings begin with 0xFE,
// as readers of these reports expect them byte for byte.
#pragma once

#include <ctime>
#include <string>

#include "documents/report_file.h"
#include "nodelist/range.h"
#include "nodelist/stated_date.h"
#include "report/differences.h"

// The names and dates of the two editions, and what the report shows.
struct ReportTextSettings {
  std::string newerName;
  std::string olderName;
  time_t newerDate = 0;
  time_t olderDate = 0;
  StatedDate newerStated;  // what each first line states
  StatedDate olderStated;
  SearchRange range;
  bool nodeNumbersOnly = false;
  bool briefReport = false;
  bool detailedReport = false;
};

// The six lines of the header.
void writeReportHeader(ReportFile& report, const ReportTextSettings& settings);

// A section's heading, with the newer and the older edition's names.
void writeSectionHeading(ReportFile& report, const ReportTextSettings& settings, const char* heading);

// The line of a section that lists nothing.
void writeNoneFound(ReportFile& report);

// The end of a reported node's line: "\n" with node numbers only, else
// ", Entry:" and the node's own line, which ends in its line feed.
void writeEntryEnding(ReportFile& report, const ReportTextSettings& settings, const Difference& difference);
