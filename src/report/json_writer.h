// The comparison as JSON, for scripts: one document beside the report,
// written by a JSON library from the same difference records. This is the
// document's frame and the pieces its sections share; each section writes
// its own member (report/section_*.cpp). A document for a file goes to it
// section by section, aside until the run completes; one for standard
// output, or for a file that cannot be written aside (a pipe, a device),
// is held and written whole at the end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "nodelist/edition.h"
#include "nodelist/flags.h"
#include "nodelist/range.h"
#include "platform/replaced_file.h"
#include "report/differences.h"

using Json = nlohmann::ordered_json;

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

// A section's member: its name, then the value that the section appends.
void beginJsonMember(JsonReport& json, const char* member);

// Appends a value to the document.
void appendJson(JsonReport& json, const Json& value);

// Appends the records as an array, each element filled by `fill`. One
// element is refilled record after record, so that its members keep their
// order and their storage.
void appendJsonArray(JsonReport& json, const std::vector<Difference>& records,
                     void (*fill)(Json& element, const Difference& record, const JsonReport& json));

// A member's text as UTF-8 (valid UTF-8 as it is, any other text as code
// page 437), into the storage the member has.
void setText(Json& member, std::string_view text);

// A nodelist line as text, without its line end.
void setLine(Json& member, std::string_view line);

// Endpoints, each {"protocol", "host" (null for none), "port"}.
void setEndpoints(Json& member, const std::vector<Endpoint>& endpoints);

// Flags as an array of texts.
void setFlagList(Json& member, const std::vector<std::string_view>& flags);

// The node's numbers as the report prints them, and its FTN address in the
// list it stands in.
void setAddress(Json& element, const NodeEntry& entry, const NodeList& list);

// A node: its address, its line and the line's endpoints.
void setNode(Json& element, const NodeEntry& entry, std::string_view line, const NodeList& list);

// The document's end: written out whole, its data on the disk, ready to
// take its name. False when any of it could not be written, with the
// system's error number in `error`.
bool finishJsonReport(JsonReport& json, int& error);
