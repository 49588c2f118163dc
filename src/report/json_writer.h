// The comparison as JSON, for scripts: one document beside the report,
// written by a JSON library from the same difference records. The document
// is kept as text while the scans yield it, so that it costs no more memory
// than itself, and goes to its file whole when the run completes.
#pragma once

#include <string>
#include <vector>

#include "nodelist/loader.h"
#include "platform/replaced_file.h"
#include "report/differences.h"

struct JsonReport {
  std::string path;  // upper-cased, for messages; empty for standard output
  ReplacedFile file;
  std::string text;                  // the document so far
  std::vector<MoveCandidate> fresh;  // new nodes
  std::vector<MoveCandidate> gone;   // excommunicated nodes
  ~JsonReport();                     // on an aborted run: drops the document
};

// Opens the JSON file at a path as typed, or standard output for an empty
// one; false when the file cannot be created.
bool openJsonReport(JsonReport& json, const std::string& path);

// The document's head: the program, both editions and the range.
void beginJsonReport(JsonReport& json, const Edition& newer, const Edition& older, const SearchRange& range);

// The array of a scan's differences.
void beginJsonArray(JsonReport& json, DifferenceKind kind);
void endJsonArray(JsonReport& json);

// Renders a part's records as elements of their array, on any thread.
void renderJson(const std::vector<Difference>& records, WrittenPart& part);

// Adds a rendered part to the open array, in file order.
void takeJson(JsonReport& json, WrittenPart& part, DifferenceKind kind);

// The moved nodes, when both the new and the excommunicated nodes were
// looked for; then the document's end. Writes it whole and puts it in
// place; false on a write error.
bool finishJsonReport(JsonReport& json, bool withMoves);
