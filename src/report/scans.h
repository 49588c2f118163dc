// The four scans. Each walks a list in file order and returns what it finds
// as difference records; the console shows a progress counter for each
// entry walked. None writes the report.
#pragma once

#include <vector>

#include "nodelist/edition.h"
#include "report/compare.h"
#include "report/differences.h"

// What the scans read: the two editions as indexed, and the comparison of
// their lists.
struct ScanInput {
  const Edition& newer;
  const Edition& older;
  const ListComparison& comparison;
  bool readLines = true;  // false: node numbers only, and the first three scans read no line
};

// Nodes of the newer edition whose address the older one lacks.
std::vector<Difference> scanNewNodes(const ScanInput& input);

// Nodes of the older edition whose address the newer one lacks.
std::vector<Difference> scanExcommunicatedNodes(const ScanInput& input);

// Nodes of the newer edition listed in the older one under another hub.
std::vector<Difference> scanHubChanges(const ScanInput& input);

// Nodes whose line differs between the editions.
std::vector<Difference> scanLineChanges(const ScanInput& input);
