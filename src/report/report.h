// The report: its file, its header and the scans that fill its sections.
#pragma once

#include <string>
#include <vector>

#include "nodelist/edition.h"
#include "nodelist/range.h"
#include "platform/replaced_file.h"
#include "report/sections.h"

// What tests ask of a run besides its command line.
struct ReportHooks {
  // Called before the report is created, and before each section's scan,
  // when set: tests act there, between the stages of a run.
  void (*beforeReport)() = nullptr;
  void (*beforeSection)(DifferenceKind kind) = nullptr;
  // New files are made without a name where the file system can; off, as
  // on file systems that cannot.
  bool unnamedFiles = true;
};

// What the report is asked to hold.
struct ReportOptions {
  std::string reportPath;
  SearchRange range;
  // Per section, by its kind's index: whether it is scanned and shown. The
  // explained report's sections are off unless asked for ("/E").
  std::vector<bool> sections = sectionDefaults();
  bool nodeNumbersOnly = false;
  bool briefReport = false;
  bool detailedReport = false;
  // The report to standard output ("/F-"), written whole at the end.
  bool reportToStandardOutput = false;
  // The comparison also as JSON: to this path as typed, or to standard
  // output.
  bool json = false;
  bool jsonToStandardOutput = false;
  std::string jsonPath;
  // The comparison also as a web page, to this path as typed or to
  // standard output.
  bool webPage = false;
  bool webPageToStandardOutput = false;
  std::string webPagePath;
  // Where the report and the JSON go, as told when the run checked their
  // paths (set only where that was told); none: told when they are created.
  const ReplacedTarget* reportTarget = nullptr;
  const ReplacedTarget* jsonTarget = nullptr;
  const ReplacedTarget* webPageTarget = nullptr;
  ReportHooks hooks;

  bool scans(DifferenceKind kind) const { return sections[indexOf(kind)]; }
  void setScans(DifferenceKind kind, bool on) { sections[indexOf(kind)] = on; }
};

// Creates the report (and the JSON file, when asked for), writes the header
// and every enabled section, each after its scan, and puts both in place.
void writeReport(const ReportOptions& options, const Edition& newer, const Edition& older);
