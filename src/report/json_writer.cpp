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

namespace {

using Json = nlohmann::ordered_json;

const char* const arrayNames[] = {"new", "excommunicated", "hub_changes", "changed_lines"};

// A nodelist line as text: decoded from code page 437, without its line end.
std::string lineText(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return utf8FromCp437(line);
}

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
              {"path", edition.source.path},
              {"date", isoDate(edition.source.modified)},
              {"source", origins[static_cast<int>(edition.origin)]},
              {"crc", crc}};
}

// The numbers as the report prints them. Built member by member: a list of
// pairs would build each pair as an array first.
Json nodeJson(const NodeEntry& entry) {
  Json node(nlohmann::detail::value_t::object);
  node["zone"] = static_cast<uint32_t>(entry.zone);
  node["region"] = static_cast<uint32_t>(entry.region);
  node["net"] = static_cast<uint32_t>(entry.net);
  node["node"] = static_cast<uint32_t>(entry.node);
  return node;
}

// A field's old and new values.
Json change(const std::string& older, const std::string& newer) {
  Json values(nlohmann::detail::value_t::object);
  values["old"] = older;
  values["new"] = newer;
  return values;
}

Json fieldsJson(const LineFields& older, const LineFields& newer) {
  Json fields = Json::object();
  const struct {
    const char* name;
    const std::string LineFields::*field;
  } texts[] = {{"name", &LineFields::name},
               {"site", &LineFields::site},
               {"sysop", &LineFields::sysop},
               {"phone", &LineFields::phone},
               {"flags", &LineFields::flags}};
  for (const auto& text : texts)
    if (older.*text.field != newer.*text.field)
      fields[text.name] = change(utf8FromCp437(older.*text.field), utf8FromCp437(newer.*text.field));
  if (older.status != newer.status) fields["status"] = change(statusName(older.status), statusName(newer.status));
  return fields;
}

// The system's and the sysop's names of a node line, the third and fifth
// fields, in capitals, joined by a NUL.
std::string namesOf(const Difference& difference) {
  std::string_view line = difference.line;
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  std::string_view fields[5];
  for (size_t k = 0, start = 0; k < 5 && start <= line.size(); ++k) {
    const size_t comma = std::min(line.find(',', start), line.size());
    fields[k] = line.substr(start, comma - start);
    start = comma + 1;
  }
  return upperCased(std::string(fields[2])) + '\0' + upperCased(std::string(fields[4]));
}

Json differenceJson(const Difference& difference) {
  switch (difference.kind) {
    case DifferenceKind::NewNode:
    case DifferenceKind::ExcommunicatedNode: {
      Json node = nodeJson(difference.entry);
      node["line"] = lineText(difference.line);
      return node;
    }
    case DifferenceKind::HubChange: {
      Json node = nodeJson(difference.entry);
      node["line"] = lineText(difference.line);
      node["old_hub"] = static_cast<uint32_t>(difference.olderEntry.hub);
      node["new_hub"] = static_cast<uint32_t>(difference.entry.hub);
      return node;
    }
    case DifferenceKind::LineChange: {
      Json change = nodeJson(difference.entry);
      change["old_line"] = lineText(difference.olderLine);
      change["new_line"] = lineText(difference.line);
      change["fields"] = fieldsJson(difference.olderFields, difference.newerFields);
      return change;
    }
  }
  return nullptr;
}

}  // namespace

JsonReport::~JsonReport() { discardReplaced(file); }

bool openJsonReport(JsonReport& json, const std::string& path) {
  json.path = upperCased(path);
  if (path.empty()) return true;
  return openReplaced(json.file, resolvePath(path));
}

void beginJsonReport(JsonReport& json, const Edition& newer, const Edition& older, const SearchRange& range) {
  const Json head{{"program", "ZELKA 1.11"},
                  {"newer", editionJson(newer)},
                  {"older", editionJson(older)},
                  {"range",
                   {{"zone", static_cast<uint32_t>(range.zone)},
                    {"region", static_cast<uint32_t>(range.region)},
                    {"net", static_cast<uint32_t>(range.net)}}}};
  json.text = head.dump();
  json.text.pop_back();  // the closing brace comes at the end
}

void beginJsonArray(JsonReport& json, DifferenceKind kind) {
  json.text += ',' + Json(arrayNames[static_cast<int>(kind)]).dump() + ":[";
}

void endJsonArray(JsonReport& json) {
  if (json.text.back() == ',') json.text.pop_back();  // the last element's
  json.text += ']';
}

void renderJson(const std::vector<Difference>& records, WrittenPart& part) {
  for (const Difference& difference : records) {
    const size_t offset = part.json.size();
    part.json += differenceJson(difference).dump();
    const bool mayMove =
        difference.kind == DifferenceKind::NewNode || difference.kind == DifferenceKind::ExcommunicatedNode;
    if (mayMove) part.candidates.push_back({namesOf(difference), offset, part.json.size() - offset});
    part.json += ',';
  }
}

void takeJson(JsonReport& json, WrittenPart& part, DifferenceKind kind) {
  const size_t base = json.text.size();
  std::vector<MoveCandidate>& candidates = kind == DifferenceKind::NewNode ? json.fresh : json.gone;
  for (MoveCandidate& candidate : part.candidates) {
    candidate.offset += base;
    candidates.push_back(std::move(candidate));
  }
  json.text += part.json;
  part.json.clear();
  part.candidates.clear();
}

bool finishJsonReport(JsonReport& json, bool withMoves) {
  if (withMoves) {
    // A pair of names that stands once among the excommunicated nodes and
    // once among the new ones is a node that moved.
    struct Tally {
      int fresh = 0;
      int gone = 0;
      const MoveCandidate* from = nullptr;
    };
    std::unordered_map<std::string_view, Tally> tallies;
    tallies.reserve(json.fresh.size() + json.gone.size());
    for (const MoveCandidate& c : json.fresh) ++tallies[c.names].fresh;
    for (const MoveCandidate& c : json.gone) {
      Tally& tally = tallies[c.names];
      ++tally.gone;
      tally.from = &c;
    }
    std::string moved = ",\"moved\":[";
    for (const MoveCandidate& to : json.fresh) {
      const Tally& tally = tallies[to.names];
      if (tally.fresh != 1 || tally.gone != 1) continue;
      if (moved.back() != '[') moved += ',';
      moved += "{\"from\":";
      moved.append(json.text, tally.from->offset, tally.from->length);
      moved += ",\"to\":";
      moved.append(json.text, to.offset, to.length);
      moved += '}';
    }
    json.text += moved + "]";
  }
  json.text += "}\n";
  if (json.path.empty()) return writeAll(STDOUT_FILENO, json.text);
  if (!writeAll(json.file.fd, json.text)) return false;
  return commitReplaced(json.file);
}
