// The fields of changed node lines, for the detailed report.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>

#include "nodelist/classifier.h"
#include "nodelist/index.h"

struct LineFields {
  std::string name;          // third field
  std::string site;          // fourth
  std::string sysop;         // fifth
  std::string phone;         // sixth
  std::string flags;         // everything after the sixth comma, less a final "\n"
  NodeStatus status = None;  // Hub, Down, Hold, Pvt or None
  int32_t zone = 0;
  int32_t region = 0;
  int32_t net = 0;
  int32_t node = 0;
};

// The text of a status as the detailed report prints it: "None", "Hub",
// "Down", "Hold" or "Pvt".
const char* statusName(NodeStatus status);

// Splits one line (its text ends at a NUL byte) with the entry's numbers.
LineFields splitLine(std::string_view line, const NodeEntry& entry);

// The fields of changed lines in file order. A list, so that the lists of
// the parts of a scan join without copying.
using FieldsList = std::list<LineFields>;
