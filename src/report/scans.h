// What a scan reads. Each section's scan (report/section_*.cpp) walks a
// list in file order, or the records of the scans before it, and returns
// what it finds as difference records; the report's own four show a
// progress counter for each entry walked. None writes a document.
#pragma once

#include <vector>

#include "nodelist/edition.h"
#include "report/compare.h"
#include "report/differences.h"

struct NewerLines;

// The two editions as indexed, the comparison of their lists, and what the
// scans before found.
struct ScanInput {
  const Edition& newer;
  const Edition& older;
  const ListComparison& comparison;
  bool readLines = true;  // false: node numbers only, and the first three scans read no line
  // What the scans before found, by their kind's index (`indexOf`), and
  // which of them ran (none where not told).
  const SectionRecords* found = nullptr;
  const std::vector<bool>* scanned = nullptr;
  // The newer edition's lines as read once for the scans that read every
  // one (report/newer_lines.h): empty until the first of them asks.
  NewerLines* newerLines = nullptr;
};
