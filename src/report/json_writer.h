// The comparison as JSON, for scripts: one document beside the report,
// written by a JSON library from the same difference records. A document
// for a file goes to it as the scans yield it, aside until the run
// completes; one for standard output, or for a file that cannot be written
// aside (a pipe, a device), is held and written whole at the end.
#pragma once

#include <deque>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "nodelist/loader.h"
#include "platform/replaced_file.h"
#include "report/differences.h"

struct JsonReport {
  std::string path;  // upper-cased, for messages; empty for standard output
  ReplacedFile file;
  bool withMoves = false;    // the moved nodes are looked for
  bool writeFailed = false;  // reported when the document ends
  bool arrayHasElements = false;
  std::string pending;  // the document's text not yet written
  // A document held whole, in pieces of about the size at which a file's
  // text is written.
  std::vector<std::string> held;
  // The moves, tallied as the nodes are taken: for each pair of names, how
  // often it stands among the new and the excommunicated nodes, and the
  // texts of the first of each. The new nodes' parts are kept whole; the
  // few excommunicated nodes whose names a new node has are copied to
  // blocks of their own, and their tallies noted.
  struct MoveNames {
    std::string_view names;
    size_t hash;
    bool operator==(const MoveNames& other) const { return names == other.names; }
  };
  struct MoveNamesHash {
    size_t operator()(const MoveNames& names) const { return names.hash; }
  };
  struct MoveTally {
    int fresh = 0;
    int gone = 0;
    size_t order = 0;  // of the first new node of these names
    std::string_view to;
    std::string_view from;
  };
  std::deque<std::string> keptBlocks;  // a deque: its strings never move
  // Its nodes are many and small, and live as long as the document.
  std::pmr::monotonic_buffer_resource talliesMemory;
  std::pmr::unordered_map<MoveNames, MoveTally, MoveNamesHash> tallies{&talliesMemory};
  size_t freshCount = 0;              // new nodes taken so far
  std::vector<const MoveTally*> met;  // names met among the excommunicated nodes
  ~JsonReport();                      // on an aborted run: drops the document
};

// Opens the JSON file at a path as typed, or standard output for an empty
// one; false when the file cannot be created.
bool openJsonReport(JsonReport& json, const std::string& path);

// The document's head: the program, both editions and the range. The moved
// nodes follow the arrays when both the new and the excommunicated nodes
// are looked for.
void beginJsonReport(JsonReport& json, const Edition& newer, const Edition& older, const SearchRange& range,
                     bool withMoves);

// The array of a scan's differences.
void beginJsonArray(JsonReport& json, DifferenceKind kind);
void endJsonArray(JsonReport& json);

// Renders a part's records as elements of their array, on any thread; and
// when the moved nodes are looked for, reads the new and excommunicated
// nodes' names for them.
void renderJson(const std::vector<Difference>& records, WrittenPart& part, bool withMoves);

// Adds a rendered part to the open array, in file order.
void takeJson(JsonReport& json, WrittenPart& part, DifferenceKind kind);

// The moved nodes, then the document's end; puts the document in place.
// False when any of it could not be written.
bool finishJsonReport(JsonReport& json);
