// The report: its file, its header and the scans that fill its sections.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "documents/output.h"
#include "nodelist/edition.h"
#include "nodelist/range.h"
#include "report/sections.h"

// What tests ask of a run besides its command line.
struct ReportHooks {
  // Called before the report is created, and before each section's scan,
  // when set: tests act there, between the stages of a run.
  void (*beforeReport)() = nullptr;
  void (*beforeSection)(DifferenceKind kind) = nullptr;
  // A history's: called between its two passes.
  void (*betweenPasses)() = nullptr;
  // New files are made without a name where the file system can; off, as
  // on file systems that cannot.
  bool unnamedFiles = true;
};

// The outputs that a run always writes: the report.
inline std::array<OutputRequest, outputCount> wantedOutputs() {
  std::array<OutputRequest, outputCount> outputs;
  outputs[reportOutput].wanted = true;
  return outputs;
}

// What the report is asked to hold.
struct ReportOptions {
  SearchRange range;
  // Per section, by its kind's index: whether it is scanned and shown. The
  // explained report's sections are off unless asked for ("/E").
  std::vector<bool> sections = sectionDefaults();
  bool nodeNumbersOnly = false;
  bool briefReport = false;
  bool detailedReport = false;
  // The report (always), the JSON ("/J") and the web page ("/W"), by
  // their index: each to a path as typed or to standard output ("-").
  std::array<OutputRequest, outputCount> outputs = wantedOutputs();
  ReportHooks hooks;

  bool wants(OutputIndex index) const { return outputs[index].wanted; }

  bool scans(DifferenceKind kind) const { return sections[indexOf(kind)]; }
  void setScans(DifferenceKind kind, bool on) { sections[indexOf(kind)] = on; }
};

// Creates the report (and the JSON file and the web page, where asked
// for), writes the header and every enabled section, each after its scan,
// and puts them all in place.
void writeReport(const ReportOptions& options, const Edition& newer, const Edition& older);
