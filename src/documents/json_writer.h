// The comparison as JSON, for scripts: one document beside the report,
// written by a JSON library from the same difference records. This is the
// document's frame and the pieces its sections share; each section writes
// its own member (report/section_*.cpp, history/history_*.cpp). The document is an output
// (documents/output.h): it goes out section by section, aside until the
// run completes, or into a scratch file for standard output, a pipe or a
// device, copied there whole at the end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "documents/output.h"
#include "nodelist/edition.h"
#include "nodelist/entry_counts.h"
#include "nodelist/flags.h"
#include "nodelist/range.h"

using Json = nlohmann::ordered_json;

struct JsonReport {
  Output output;                    // opened by the run, or held in memory
  const NodeList* newer = nullptr;  // the lists the records' entries stand in
  const NodeList* older = nullptr;
};

// The document's head: the program, both editions and the range.
void beginJsonReport(JsonReport& json, const Edition& newer, const Edition& older, const SearchRange& range);

// Another document's head: its first members, the sections' to follow.
void beginJsonDocument(JsonReport& json, const Json& head);

// The search range, {"zone", "region", "net"}, 0 where not given.
Json rangeJson(const SearchRange& range);

// A section's member: its name, then the value that the section appends.
void beginJsonMember(JsonReport& json, const char* member);

// Appends a value to the document.
void appendJson(JsonReport& json, const Json& value);

// Appends the records as an array, each element filled by
// `fill(element, record, json)`. One element is refilled record after
// record, so that its members keep their order and their storage.
template <typename Record, typename Fill>
void appendJsonArray(JsonReport& json, const std::vector<Record>& records, Fill fill) {
  std::string& text = json.output.buffer;
  text += '[';
  Json element;
  for (const Record& record : records) {
    if (&record != &records.front()) text += ',';
    fill(element, record, json);
    text += element.dump();
    flushWhenFull(json.output);
  }
  text += ']';
}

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

// The counts of the summary: its seven rows, then "protocols", the
// entries offering each protocol.
Json countsJson(const EntryCounts& counts);

// The document's end, before its output is finished.
void endJsonReport(JsonReport& json);
