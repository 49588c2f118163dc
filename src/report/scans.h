// The scans. Each walks a list in file order, or the records of the scans
// before it, and returns what it finds as difference records; the four of
// the original show a progress counter for each entry walked. None writes
// the report.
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
  // What the scans before found, by their kind's index (`indexOf`).
  const std::vector<Difference>* found = nullptr;
};

// Nodes of the newer edition whose address the older one lacks.
std::vector<Difference> scanNewNodes(const ScanInput& input);

// Nodes of the older edition whose address the newer one lacks.
std::vector<Difference> scanExcommunicatedNodes(const ScanInput& input);

// Nodes of the newer edition listed in the older one under another hub.
std::vector<Difference> scanHubChanges(const ScanInput& input);

// Nodes whose line differs between the editions.
std::vector<Difference> scanLineChanges(const ScanInput& input);

// Pairs of an excommunicated and a new node whose system and sysop names are
// equal ignoring ASCII case, where that pair of names stands once among each;
// in the order of the new nodes.
std::vector<Difference> scanMoves(const ScanInput& input);

// One record per net in range, the newer edition's nets in its order, then
// those only in the older: its entries counted in each edition.
std::vector<Difference> summarizeNets(const ScanInput& input);

// The changed lines whose endpoints differ as sets.
std::vector<Difference> scanEndpointChanges(const ScanInput& input);

// The changed lines whose system name and sysop name both differ ignoring
// ASCII case: the number was given to another system.
std::vector<Difference> scanReassignments(const ScanInput& input);

// The faults of the newer edition's lines in range, and of the edition's
// CRC, in line order (the CRC first); a line's fault is new unless the
// older edition has a fault of that kind at the same address.
std::vector<Difference> scanFaults(const ScanInput& input);
