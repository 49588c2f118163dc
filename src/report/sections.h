// The sections of the report, one row each, in the order the report shows
// them. The command line, the report, the text writer and the JSON writer
// read this table; adding a section is one row and one scan.
#pragma once

#include <vector>

#include "report/differences.h"
#include "report/scans.h"

struct Section {
  DifferenceKind kind;
  // The switch that turns the scan on and off ("/SNEW"), or none.
  const char* switchName;
  // What the console shows as the scan begins, with the newer edition's
  // name; none for a section that shares another's. `clearFirst`: the line
  // is blanked first, where the last counter would otherwise show through.
  const char* consoleMessage;
  bool clearFirst;
  // The heading, with the newer and the older edition's names; none for a
  // section that the JSON alone shows.
  const char* heading;
  // The member of the JSON document that holds the records, or none.
  const char* jsonMember;
  std::vector<Difference> (*scan)(const ScanInput& input);
  // The sections whose records this one reads; it is left out where one of
  // them was not scanned.
  std::vector<DifferenceKind> needs;
  // A section of the explained report ("/E"): off unless asked for.
  bool explained = false;
};

// The rows, in the report's order.
const std::vector<Section>& reportSections();
