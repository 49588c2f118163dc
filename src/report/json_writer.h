// The comparison as JSON, for scripts: one document beside the report,
// written by a JSON library from the same difference records. A document
// for a file goes to it section by section, aside until the run completes;
// one for standard output, or for a file that cannot be written aside (a
// pipe, a device), is held and written whole at the end.
#pragma once

#include <string>
#include <vector>

#include "nodelist/edition.h"
#include "nodelist/range.h"
#include "platform/replaced_file.h"
#include "report/differences.h"
#include "report/sections.h"

struct JsonReport {
  std::string path;  // as typed, for messages; empty for standard output
  ReplacedFile file;
  bool writeFailed = false;         // reported when the document ends
  int writeError = 0;               // the system's reason for the first failed write
  std::string pending;              // the document's text not yet written
  std::vector<std::string> held;    // a document held whole, in pieces
  const NodeList* newer = nullptr;  // the lists the records' entries stand in
  const NodeList* older = nullptr;
  ~JsonReport();  // on an aborted run: drops the document
};

// Opens the JSON file at a path as typed, or standard output for an empty
// one; false when the file cannot be created. `unnamedAllowed` as for
// openReplaced; `target` as for createReport.
bool openJsonReport(JsonReport& json, const std::string& path, bool unnamedAllowed = true,
                    const ReplacedTarget* target = nullptr);

// The document's head: the program, both editions and the range.
void beginJsonReport(JsonReport& json, const Edition& newer, const Edition& older, const SearchRange& range);

// A section's records as the member its row names (an array, or for the
// summary by net an object); nothing for a row that names none.
void writeJsonSection(JsonReport& json, const Section& section, const std::vector<Difference>& records);

// The document's end: written out whole, its data on the disk, ready to
// take its name. False when any of it could not be written, with the
// system's error number in `error`.
bool finishJsonReport(JsonReport& json, int& error);
