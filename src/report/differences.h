// The differences of two editions as the scans find them, in file order. The
// scans decide; the writers render.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "nodelist/index.h"
#include "report/fields.h"
#include "report/report_file.h"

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
  // A line change, when the detailed report is asked for: both lines split.
  LineFields olderFields;
  LineFields newerFields;
};

// A new or an excommunicated node that may be one half of a move: where
// the names that tell it (system and sysop, in capitals) stand in its part's
// names, their hash, and where its node stands in the part's JSON text.
struct MoveCandidate {
  size_t namesAt = 0;
  size_t namesLength = 0;
  size_t hash = 0;
  size_t offset = 0;
  size_t length = 0;
};

// What the writers make of the records of a run of consecutive entries: the
// report's text for them with its line ends in place, the changed lines'
// fields for the detailed report, and their JSON elements.
struct WrittenPart {
  ReportFile text;  // no file behind it: only its buffer
  FieldsList oldFields;
  FieldsList newFields;
  size_t records = 0;
  std::string json;                       // elements, each after a comma
  std::string moveNames;                  // the candidates' names, one after another
  std::vector<MoveCandidate> candidates;  // offsets within `json` and `moveNames`
};

// Where a scan's records go, in two steps. `render` turns the records of a
// run of entries into a part, on the thread that found them, so that a
// writer shares the scans' threads; it must touch nothing else. `take`
// adds each part to the output, on the main thread, in file order.
struct DifferenceSink {
  std::function<void(std::vector<Difference>& records, WrittenPart& part)> render;
  std::function<void(WrittenPart& part)> take;
};
