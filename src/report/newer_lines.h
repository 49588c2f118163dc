// The two scans that read every line of the newer edition, the summary by
// net and the faults, read each line once: one pass (nodelist/faults.h)
// splits it, checks it and notes what the summary counts of it.
#pragma once

#include <vector>

#include "nodelist/edition.h"
#include "nodelist/faults.h"
#include "report/compare.h"
#include "report/scans.h"

// The newer edition's lines in range, read by the first scan that asks.
struct NewerLines {
  bool read = false;
  // Per entry; an entry that starts no line (the tail piece of a line
  // longer than one read takes) has none.
  std::vector<LineFacts> facts;
  std::vector<Fault> faults;  // its own and its lines', in line order
};

// The newer edition's lines, read at the first call.
const NewerLines& newerLines(const ScanInput& input);
