// The differences of two editions as the scans find them, in file order. The
// scans decide; the writers render.
#pragma once

#include <string>

#include "nodelist/index.h"

enum class DifferenceKind { NewNode, ExcommunicatedNode, HubChange, LineChange };

struct Difference {
  DifferenceKind kind = DifferenceKind::NewNode;
  // The node: the walked list's entry for a new or an excommunicated node,
  // the newer entry for a hub or a line change.
  NodeEntry entry;
  // A hub or a line change: the older entry it was compared with.
  NodeEntry olderEntry;
  // The entry's line as read back (up to a NUL byte, its line feed
  // included); the newer line for a line change. Empty where node numbers
  // only are reported and the scan reads no line.
  std::string line;
  std::string olderLine;  // a line change: the older line
};
