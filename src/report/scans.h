// The four scans. Each walks a list in file order and yields what it finds
// as difference records; the console shows its message and a progress
// counter for each entry walked. None writes the report.
#pragma once

#include "nodelist/loader.h"
#include "report/compare.h"
#include "report/differences.h"

// What the scans read: the two editions as indexed, and the comparison of
// their lists, complete.
struct ScanInput {
  const Edition& newer;
  const Edition& older;
  const ListComparison& comparison;
  bool readLines = true;     // false: node numbers only, and the first three scans read no line
  bool splitFields = false;  // the line change scan splits changed lines for the detailed report
};

// Nodes of the newer edition whose address the older one lacks.
void scanNewNodes(const ScanInput& input, const DifferenceSink& yield);

// Nodes of the older edition whose address the newer one lacks.
void scanExcommunicatedNodes(const ScanInput& input, const DifferenceSink& yield);

// Nodes of the newer edition listed in the older one under another hub.
void scanHubChanges(const ScanInput& input, const DifferenceSink& yield);

// Nodes whose line differs between the editions.
void scanLineChanges(const ScanInput& input, const DifferenceSink& yield);
