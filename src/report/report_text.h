// The report as text: its header, the section headings, a line or two for
// each difference, the ends of the sections, and the detailed report. Byte
// for byte the report of the original program; "\n" is stored as CR LF.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "nodelist/range.h"
#include "report/differences.h"
#include "report/fields.h"
#include "report/report_file.h"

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

// The six lines of the header.
void writeReportHeader(ReportFile& report, const ReportTextSettings& settings);

// "Zone %u, " "Region %u, " "Net %u, " for the non-zero numbers.
void reportRangePrefix(ReportFile& report, uint32_t zone, uint32_t region, uint32_t net);

// The heading of the section of this kind of difference; for line changes
// also the brief report's heading when it is asked for.
void writeSectionHeading(ReportFile& report, const ReportTextSettings& settings, DifferenceKind kind);

// The difference's lines in its section. A line change has lines only in
// the brief report.
void writeDifferenceText(ReportFile& report, const ReportTextSettings& settings, const Difference& difference);

// Closes a section of new, excommunicated or hub-changed nodes: "No
// matching entries found" when it had no difference; then what is buffered
// goes to the file.
void finishSection(ReportFile& report, bool nothingReported);

// Closes the section of line changes: with none, says so (and that the
// detailed report is unnecessary, when it was asked for); else writes the
// detailed report from the fields of the changed lines, when it was asked
// for.
void finishLineChanges(ReportFile& report, const ReportTextSettings& settings, bool nothingReported,
                       const FieldsList& oldFieldsList, const FieldsList& newFieldsList);

// The detailed report: every field that changed, subsection by subsection,
// with a progress counter for each changed line.
void writeDetailedReport(ReportFile& report, bool nodeNumbersOnly, const FieldsList& oldFieldsList,
                         const FieldsList& newFieldsList);
