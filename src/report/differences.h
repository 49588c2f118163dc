// The differences of two editions as the scans find them, in file order. The
// scans decide; the writers render.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nodelist/entry_counts.h"
#include "nodelist/faults.h"
#include "nodelist/flags.h"
#include "nodelist/index.h"
#include "nodelist/line.h"

// One kind for each section of the report, in the order of the scans and
// of the JSON: the report's own four scans, the moved nodes (JSON and
// page), and the explained report's sections, the faults of the newer
// edition last.
enum class DifferenceKind {
  NewNode,
  ExcommunicatedNode,
  HubChange,
  LineChange,
  Move,
  NetMove,
  NetSummary,
  CoordinatorChange,
  EndpointChange,
  Reassignment,
  Fault,
};

inline size_t indexOf(DifferenceKind kind) { return static_cast<size_t>(kind); }

// A node that one edition has and the other lacks, or that changed, and
// the sections that explain one.
struct Difference {
  DifferenceKind kind = DifferenceKind::NewNode;
  // The node: the walked list's entry for a new or an excommunicated node,
  // the newer entry for a hub or a line change (and the sections that
  // explain one), the new node of a move.
  NodeEntry entry;
  // A hub or a line change: the older entry it was compared with; a move:
  // the excommunicated node.
  NodeEntry olderEntry;
  // The entry's line as read back (up to a NUL byte, its line feed
  // included); the newer line for a line change. Empty where node numbers
  // only are reported and the scan reads no line.
  std::string line;
  std::string olderLine;  // a line change: the older line; a move: the excommunicated node's
  bool piece = false;     // a line change: the newer entry is a piece of a longer line
  // An internet address change: the endpoints of each whole stored line.
  std::vector<Endpoint> endpoints;
  std::vector<Endpoint> olderEndpoints;
};

// A net of the summary by net: its entries counted in each edition that
// lists it.
struct NetCounts {
  NodeAddress net;  // its node 0
  // The net's first entry, in the newer edition where it has one (the
  // newer is counted first), else in the older: it tells the net's FTN zone.
  NodeEntry first;
  EntryCounts newer;
  EntryCounts older;
  bool inNewer = false;
  bool inOlder = false;
  int32_t fromRegion = 0;  // a net that moved: the older edition's region of it, whose entries count here
};

// A net whose Host line stands in another region in the newer edition,
// with the same zone and net number.
struct NetMove {
  NodeEntry host;  // the newer edition's Host entry: the net's address, its new region
  int32_t olderRegion = 0;
  uint32_t nodes = 0;  // the newer edition's entries of the net, its Host line's too
  // Its entries in both editions by FTN address (zone:net/node) whose
  // lines differ: line changes, as the report's own sections cannot see
  // them across two regions.
  std::vector<Difference> changedLines = {};
};

// What one section's scan found, in file order: its differences; the
// summary's nets; the nets that moved; the faults.
struct SectionRecords {
  std::vector<Difference> differences = {};
  std::vector<NetCounts> nets = {};
  std::vector<NetMove> netMoves = {};
  std::vector<Fault> faults = {};
};

// How many records a scan found, of whatever kind.
inline size_t recordCount(const SectionRecords& records) {
  return records.differences.size() + records.nets.size() + records.netMoves.size() + records.faults.size();
}
