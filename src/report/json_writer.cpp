#include "report/json_writer.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <unordered_map>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include "base/cp437.h"
#include "platform/files.h"
#include "report/fields.h"

namespace {

using Json = nlohmann::ordered_json;

// "2026-12-18T12:00:00+01:00": local time with its offset from UTC.
std::string isoDate(time_t time) {
  tzset();
  tm local{};
  if (!localtime_r(&time, &local)) local = tm{};
  char text[96];
  const long offset = local.tm_gmtoff;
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
  return Json{{"name", edition.name},
              {"path", edition.openedPath},
              {"date", isoDate(edition.date)},
              {"source", origins[static_cast<int>(edition.origin)]},
              {"crc", crc}};
}

// A member's text, decoded from code page 437 into the storage the member
// has.
void setText(Json& member, std::string_view text) {
  if (!member.is_string()) member = std::string();
  std::string& value = member.get_ref<std::string&>();
  value.clear();
  appendUtf8FromCp437(value, text);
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

// One record as an element of its array; the numbers as the report prints
// them. An element is refilled record after record, so that its members
// keep their order and their storage.
void setElement(Json& element, const Difference& difference, const JsonReport& json) {
  const NodeAddress& address = difference.entry.address;
  element["zone"] = static_cast<uint32_t>(address.zone);
  element["region"] = static_cast<uint32_t>(address.region);
  element["net"] = static_cast<uint32_t>(address.net);
  element["node"] = static_cast<uint32_t>(address.node);
  // An excommunicated node stands only in the older edition.
  const NodeList& list = difference.kind == DifferenceKind::ExcommunicatedNode ? *json.older : *json.newer;
  element["address"] = ftnAddressOf(list, difference.entry);
  switch (difference.kind) {
    case DifferenceKind::NewNode:
    case DifferenceKind::ExcommunicatedNode:
      setLine(element["line"], difference.line);
      break;
    case DifferenceKind::HubChange:
      setLine(element["line"], difference.line);
      element["old_hub"] = static_cast<uint32_t>(difference.olderEntry.hub);
      element["new_hub"] = static_cast<uint32_t>(difference.entry.hub);
      break;
    case DifferenceKind::LineChange:
      setLine(element["old_line"], difference.olderLine);
      setLine(element["new_line"], difference.line);
      setFields(element["fields"], splitLine(difference.olderLine, difference.olderEntry.address),
                splitLine(difference.line, difference.entry.address));
      break;
  }
}

// The names that tell a moved node: the system's and the sysop's, the third
// and fifth fields of its line, in capitals and joined by a NUL.
std::string moveNames(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  std::string_view fields[5];
  for (size_t k = 0, start = 0; k < 5 && start <= line.size(); ++k) {
    const size_t comma = std::min(line.find(',', start), line.size());
    fields[k] = line.substr(start, comma - start);
    start = comma + 1;
  }
  std::string names(fields[2]);
  names += '\0';
  names += fields[4];
  return upperCased(std::move(names));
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
  const Json head{{"program", "ZELKA 1.11"},
                  {"newer", editionJson(newer)},
                  {"older", editionJson(older)},
                  {"range",
                   {{"zone", static_cast<uint32_t>(range.zone)},
                    {"region", static_cast<uint32_t>(range.region)},
                    {"net", static_cast<uint32_t>(range.net)}}}};
  json.pending += head.dump();
  json.pending.pop_back();  // the closing brace comes at the end
}

void writeJsonArray(JsonReport& json, const Section& section, const std::vector<Difference>& records) {
  if (!section.jsonMember) return;
  json.pending += ',' + Json(section.jsonMember).dump() + ":[";
  Json element;
  for (const Difference& difference : records) {
    if (&difference != &records.front()) json.pending += ',';
    setElement(element, difference, json);
    json.pending += element.dump();
    passWhenFull(json);
  }
  json.pending += ']';
}

void writeJsonMoves(JsonReport& json, const std::vector<Difference>& fresh, const std::vector<Difference>& gone) {
  // For each pair of names: how often it stands among the new and the
  // excommunicated nodes, and the first of each.
  struct Tally {
    int fresh = 0;
    int gone = 0;
    const Difference* from = nullptr;
  };
  std::unordered_map<std::string, Tally> tallies;
  std::vector<Tally*> freshTallies;  // each new node's, in their order
  freshTallies.reserve(fresh.size());
  for (const Difference& difference : fresh) {
    Tally& tally = tallies[moveNames(difference.line)];
    ++tally.fresh;
    freshTallies.push_back(&tally);
  }
  for (const Difference& difference : gone) {
    const auto found = tallies.find(moveNames(difference.line));
    if (found != tallies.end() && ++found->second.gone == 1) found->second.from = &difference;
  }
  json.pending += ",\"moved\":[";
  Json move;
  bool first = true;
  for (size_t k = 0; k < fresh.size(); ++k) {
    const Tally& tally = *freshTallies[k];
    if (tally.fresh != 1 || tally.gone != 1) continue;
    if (!first) json.pending += ',';
    first = false;
    setElement(move["from"], *tally.from, json);
    setElement(move["to"], fresh[k], json);
    json.pending += move.dump();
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

Commit putJsonInPlace(JsonReport& json, const std::vector<FileIdentity>& kept, size_t& keptAt, int& error) {
  if (json.path.empty()) return Commit::Done;
  const Commit commit = commitReplaced(json.file, kept, &keptAt);
  error = json.file.error;
  return commit;
}
