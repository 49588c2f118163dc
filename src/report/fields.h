// The fields of changed node lines, for the detailed report.
#pragma once

#include <string>
#include <string_view>

#include "base/node_address.h"
#include "nodelist/classifier.h"

struct LineFields {
  std::string name;          // third field
  std::string site;          // fourth
  std::string sysop;         // fifth
  std::string phone;         // sixth
  std::string flags;         // everything after the sixth comma, less a final "\n"
  NodeStatus status = None;  // Hub, Down, Hold, Pvt or None
  NodeAddress address;
};

// The text of a status as the detailed report prints it: "None", "Hub",
// "Down", "Hold" or "Pvt".
const char* statusName(NodeStatus status);

// The status a line's keyword gives (its text ends at a NUL byte).
NodeStatus statusOf(std::string_view line);

// The number was given to another system: the system name and the sysop
// name both differ ignoring ASCII case.
bool isReassigned(const LineFields& older, const LineFields& newer);

// Splits one line (its text ends at a NUL byte) of the node at `address`.
LineFields splitLine(std::string_view line, const NodeAddress& address);
