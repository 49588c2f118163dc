#include "report/json_writer.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string_view>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include "base/cp437.h"
#include "base/version.h"
#include "nodelist/flags.h"
#include "platform/files.h"
#include "report/fields.h"

namespace {

using Json = nlohmann::ordered_json;

// "2026-12-18T12:00:00+01:00": local time with its offset from UTC.
std::string isoDate(time_t time) {
  // localtime_r need not read the time zone settings itself, so they are loaded first.
  tzset();
  tm local{};
  if (!localtime_r(&time, &local)) local = tm{};
  char text[96];
  const long offset = local.tm_gmtoff;
  // The sign is taken off before dividing, so hours and minutes both print unsigned: -12600
  // seconds gives 210 minutes, then "-03:30".
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return text;
}

Json editionJson(const Edition& edition) {
  static const char* const origins[] = {"bare", "packed", "nodediff"};
  Json crc = nullptr;
  if (edition.crc.stated) crc = Json{{"stated", edition.crc.statedValue}, {"computed", edition.crc.computed}};
  return Json{{"name", utf8Text(edition.name)},
              {"path", utf8Text(edition.openedPath)},
              {"date", isoDate(edition.date)},
              {"source", origins[static_cast<int>(edition.origin)]},
              {"crc", crc}};
}

// A member's text, as UTF-8 (valid UTF-8 as it is, any other text as code
// page 437), into the storage the member has.
void setText(Json& member, std::string_view text) {
  // get_ref throws on a value of another type, so a null or new member becomes a string first.
  if (!member.is_string()) member = std::string();
  std::string& value = member.get_ref<std::string&>();
  value.clear();
  appendUtf8Text(value, text);
}

// A nodelist line as text, without its line end.
void setLine(Json& member, std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  setText(member, line);
}

// The fields that differ, each with its old and new value.
void setFields(Json& fields, const LineFields& older, const LineFields& newer) {
  fields = Json::object();
  const struct {
    const char* name;
    const std::string LineFields::*field;
  } texts[] = {{"name", &LineFields::name},
               {"site", &LineFields::site},
               {"sysop", &LineFields::sysop},
               {"phone", &LineFields::phone},
               {"flags", &LineFields::flags}};
  for (const auto& text : texts) {
    if (older.*text.field == newer.*text.field) continue;
    setText(fields[text.name]["old"], older.*text.field);
    setText(fields[text.name]["new"], newer.*text.field);
  }
  if (older.status != newer.status) {
    setText(fields["status"]["old"], statusName(older.status));
    setText(fields["status"]["new"], statusName(newer.status));
  }
}

// Endpoints, each {"protocol", "host" (null for none), "port"}.
void setEndpoints(Json& member, const std::vector<Endpoint>& endpoints) {
  member = Json::array();
  for (const Endpoint& endpoint : endpoints) {
    Json& element = member.emplace_back(Json::object());
    setText(element["protocol"], endpoint.protocol);
    if (endpoint.host.empty())
      element["host"] = nullptr;
    else
      setText(element["host"], endpoint.host);
    element["port"] = endpoint.port;
  }
}

// The flags as an array, its elements' storage kept from record to record.
void setFlagList(Json& member, const std::vector<std::string_view>& flags) {
  if (!member.is_array()) member = Json::array();
  Json::array_t& list = member.get_ref<Json::array_t&>();
  // Elements that remain keep their strings; added ones are null until setText makes them strings.
  list.resize(flags.size());
  for (size_t k = 0; k < flags.size(); ++k) setText(list[k], flags[k]);
}

// The node's numbers as the report prints them, and its FTN address in the
// list it stands in.
void setAddress(Json& element, const NodeEntry& entry, const NodeList& list) {
  const NodeAddress& address = entry.address;
  element["zone"] = static_cast<uint32_t>(address.zone);
  element["region"] = static_cast<uint32_t>(address.region);
  element["net"] = static_cast<uint32_t>(address.net);
  element["node"] = static_cast<uint32_t>(address.node);
  element["address"] = ftnAddressOf(list, entry);
}

// A node: its address, its line and the line's endpoints.
void setNode(Json& element, const NodeEntry& entry, std::string_view line, const NodeList& list) {
  setAddress(element, entry, list);
  setLine(element["line"], line);
  setEndpoints(element["endpoints"], lineEndpoints(line));
}

// What a changed line means beyond its fields: the flags gained and lost
// where the flags differ as text, the endpoints where they differ as sets,
// and whether the number went to another system.
void setLineMeaning(Json& element, const Difference& change, const LineFields& older, const LineFields& newer) {
  // Refilled: the members that stand only sometimes go, so that those after
  // them keep their place; the flag lists' storage is kept aside meanwhile.
  Json flagChanges = Json::object();
  if (element.contains("flag_changes")) flagChanges = std::move(element["flag_changes"]);
  for (const char* member : {"flag_changes", "endpoints", "reassigned"}) element.erase(member);
  if (older.flags != newer.flags) {
    const std::vector<std::string_view> olderFlags = lineFlags(change.olderLine), newerFlags = lineFlags(change.line);
    Json& changes = element["flag_changes"] = std::move(flagChanges);
    setFlagList(changes["added"], flagsLacking(newerFlags, olderFlags));
    setFlagList(changes["removed"], flagsLacking(olderFlags, newerFlags));
  }
  const std::vector<Endpoint> olderEndpoints = lineEndpoints(change.olderLine),
                              newerEndpoints = lineEndpoints(change.line);
  if (!sameEndpoints(olderEndpoints, newerEndpoints)) {
    Json& endpoints = element["endpoints"];
    setEndpoints(endpoints["old"], olderEndpoints);
    setEndpoints(endpoints["new"], newerEndpoints);
  }
  element["reassigned"] = isReassigned(older, newer);
}

// A fault: its kind, whether it is new, where it stands (null for the
// edition's own CRC) and what is wrong.
void setFault(Json& element, const Difference& fault) {
  element["kind"] = fault.fault;
  element["new"] = fault.newFault;
  const bool edition = fault.lineNumber == 0;
  const NodeAddress& address = fault.entry.address;
  const int32_t numbers[] = {address.zone, address.region, address.net, address.node};
  const char* const names[] = {"zone", "region", "net", "node"};
  for (int k = 0; k < 4; ++k) {
    if (edition)
      element[names[k]] = nullptr;
    else
      element[names[k]] = static_cast<uint32_t>(numbers[k]);
  }
  if (edition) {
    element["line_number"] = nullptr;
    element["line"] = nullptr;
  } else {
    element["line_number"] = fault.lineNumber;
    setText(element["line"], fault.line);
  }
  setText(element["detail"], fault.detail);
}

// One record as an element of its array; the numbers as the report prints
// them. An element is refilled record after record, so that its members
// keep their order and their storage.
void setElement(Json& element, const Difference& difference, const JsonReport& json) {
  switch (difference.kind) {
    case DifferenceKind::NewNode:
      setNode(element, difference.entry, difference.line, *json.newer);
      break;
    case DifferenceKind::ExcommunicatedNode:
      setNode(element, difference.entry, difference.line, *json.older);
      break;
    case DifferenceKind::HubChange:
      setNode(element, difference.entry, difference.line, *json.newer);
      element["old_hub"] = static_cast<uint32_t>(difference.olderEntry.hub);
      element["new_hub"] = static_cast<uint32_t>(difference.entry.hub);
      break;
    case DifferenceKind::LineChange: {
      setAddress(element, difference.entry, *json.newer);
      setLine(element["old_line"], difference.olderLine);
      setLine(element["new_line"], difference.line);
      const LineFields older = splitLine(difference.olderLine, difference.olderEntry.address);
      const LineFields newer = splitLine(difference.line, difference.entry.address);
      setFields(element["fields"], older, newer);
      setLineMeaning(element, difference, older, newer);
      break;
    }
    case DifferenceKind::Move:
      setNode(element["from"], difference.olderEntry, difference.olderLine, *json.older);
      setNode(element["to"], difference.entry, difference.line, *json.newer);
      break;
    case DifferenceKind::Fault:
      setFault(element, difference);
      break;
    case DifferenceKind::NetSummary:
    case DifferenceKind::EndpointChange:
    case DifferenceKind::Reassignment:
      break;
  }
}

Json countsJson(const EntryCounts& counts) {
  return Json{{"entries", counts.entries}, {"down", counts.down}, {"hold", counts.hold},        {"pvt", counts.pvt},
              {"hub", counts.hub},         {"cm", counts.cm},     {"internet", counts.internet}};
}

// The summary by net: each net's counts in each edition (null where the
// edition lacks the net), and the totals.
Json summaryJson(const std::vector<Difference>& nets) {
  Json list = Json::array();
  for (const Difference& net : nets) {
    const NodeAddress& address = net.entry.address;
    list.push_back(Json{{"zone", static_cast<uint32_t>(address.zone)},
                        {"region", static_cast<uint32_t>(address.region)},
                        {"net", static_cast<uint32_t>(address.net)},
                        {"newer", net.inNewer ? countsJson(net.newerCounts) : Json(nullptr)},
                        {"older", net.inOlder ? countsJson(net.olderCounts) : Json(nullptr)}});
  }
  return Json{{"nets", std::move(list)},
              {"total",
               {{"newer", countsJson(totalOf(nets, &Difference::newerCounts))},
                {"older", countsJson(totalOf(nets, &Difference::olderCounts))}}}};
}

// Where a document's text is written out, or set aside for standard
// output: large blocks, as the report's.
constexpr size_t pendingLimit = 256 * 1024;

// A document that cannot be written aside (standard output, a pipe, a
// device) is held, and written whole once it is complete.
bool heldWhole(const JsonReport& json) { return json.path.empty() || json.file.inPlace; }

void noteWriteFailure(JsonReport& json) {
  if (!json.writeFailed) json.writeError = errno;
  json.writeFailed = true;
}

// Writes out the pending text, or sets it aside for a document held whole.
void passPending(JsonReport& json) {
  if (json.pending.empty()) return;
  if (heldWhole(json)) {
    json.held.push_back(std::move(json.pending));
    json.pending = std::string();
    return;
  }
  if (!json.writeFailed && !writeAll(json.file.fd, json.pending)) noteWriteFailure(json);
  json.pending.clear();
}

void passWhenFull(JsonReport& json) {
  if (json.pending.size() >= pendingLimit) passPending(json);
}

}  // namespace

JsonReport::~JsonReport() { discardReplaced(file); }

bool openJsonReport(JsonReport& json, const std::string& path, bool unnamedAllowed, const ReplacedTarget* target) {
  json.path = path;
  if (path.empty()) return true;
  if (target) return openReplaced(json.file, *target, unnamedAllowed);
  return openReplaced(json.file, resolvePath(path), unnamedAllowed);
}

void beginJsonReport(JsonReport& json, const Edition& newer, const Edition& older, const SearchRange& range) {
  json.newer = &newer.list;
  json.older = &older.list;
  const Json head{{"program", programVersion},
                  {"newer", editionJson(newer)},
                  {"older", editionJson(older)},
                  {"range",
                   {{"zone", static_cast<uint32_t>(range.zone)},
                    {"region", static_cast<uint32_t>(range.region)},
                    {"net", static_cast<uint32_t>(range.net)}}}};
  json.pending += head.dump();
  json.pending.pop_back();  // the closing brace comes at the end
}

void writeJsonSection(JsonReport& json, const Section& section, const std::vector<Difference>& records) {
  if (!section.jsonMember) return;
  json.pending += ',' + Json(section.jsonMember).dump() + ':';
  if (section.kind == DifferenceKind::NetSummary) {
    json.pending += summaryJson(records).dump();
    return;
  }
  json.pending += '[';
  Json element;
  for (const Difference& difference : records) {
    if (&difference != &records.front()) json.pending += ',';
    setElement(element, difference, json);
    json.pending += element.dump();
    passWhenFull(json);
  }
  json.pending += ']';
}

bool finishJsonReport(JsonReport& json, int& error) {
  json.pending += "}\n";
  passPending(json);
  if (heldWhole(json)) {
    const int fd = json.path.empty() ? STDOUT_FILENO : json.file.fd;
    for (const std::string& piece : json.held)
      if (!json.writeFailed && !writeAll(fd, piece)) noteWriteFailure(json);
  }
  error = json.writeError;
  if (json.writeFailed) return false;
  if (json.path.empty()) return true;
  const bool prepared = prepareReplaced(json.file);
  error = json.file.error;
  return prepared;
}
