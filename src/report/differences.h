// The differences of two editions as the scans find them, in file order. The
// scans decide; the writers render.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "nodelist/flags.h"
#include "nodelist/index.h"

// One kind for each section of the report, in the report's order: the four
// scans of the original, the moved nodes (JSON only), and the explained
// report's sections, the faults of the newer edition last.
enum class DifferenceKind {
  NewNode,
  ExcommunicatedNode,
  HubChange,
  LineChange,
  Move,
  NetSummary,
  EndpointChange,
  Reassignment,
  Fault,
};

inline size_t indexOf(DifferenceKind kind) { return static_cast<size_t>(kind); }

// What the summary by net counts of a net's entries, or of all, in one
// edition.
struct EntryCounts {
  uint32_t entries = 0;
  uint32_t down = 0;
  uint32_t hold = 0;
  uint32_t pvt = 0;
  uint32_t hub = 0;
  uint32_t cm = 0;
  uint32_t internet = 0;  // entries with an endpoint that has a host
};

struct Difference {
  DifferenceKind kind = DifferenceKind::NewNode;
  // The node: the walked list's entry for a new or an excommunicated node,
  // the newer entry for a hub or a line change (and the sections that
  // explain one), the new node of a move; a net of the summary, node 0.
  NodeEntry entry;
  // A hub or a line change: the older entry it was compared with; a move:
  // the excommunicated node.
  NodeEntry olderEntry;
  // The entry's line as read back (up to a NUL byte, its line feed
  // included); the newer line for a line change. Empty where node numbers
  // only are reported and the scan reads no line.
  std::string line;
  std::string olderLine;  // a line change: the older line; a move: the excommunicated node's
  // An internet address change: the endpoints of each whole stored line.
  std::vector<Endpoint> endpoints;
  std::vector<Endpoint> olderEndpoints;
  // A net of the summary: its entries in each edition that lists it.
  EntryCounts newerCounts;
  EntryCounts olderCounts;
  bool inNewer = false;
  bool inOlder = false;
  // A fault of the newer edition: its kind ("keyword", ..., "crc"), what is
  // wrong, its line's number (1-based; 0 for the edition's own CRC), and
  // whether the older edition lacks a fault of that kind at the address.
  // `line` holds its stored line, up to a NUL byte, without its line end,
  // cut after 1000 bytes with "..." (the detail then gives its length).
  const char* fault = nullptr;
  std::string detail;
  uint32_t lineNumber = 0;
  bool newFault = false;
};
