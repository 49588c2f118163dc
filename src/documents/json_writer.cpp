#include "documents/json_writer.h"

#include <cstdio>
#include <ctime>

#include "base/cp437.h"
#include "base/version.h"
#include "nodelist/line.h"
#include "nodelist/stated_date.h"

namespace {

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
  Json crc = nullptr;
  if (edition.crc.stated) crc = Json{{"stated", edition.crc.statedValue}, {"computed", edition.crc.computed}};
  Json statedDay = nullptr, dayNumber = nullptr;
  if (edition.stated.stated) {
    statedDay = isoStatedDate(edition.stated);
    dayNumber = edition.stated.dayNumber;
  }
  return Json{{"name", utf8Text(edition.name)},
              {"path", utf8Text(edition.openedPath)},
              {"date", isoDate(edition.date)},
              {"stated_date", statedDay},
              {"day_number", dayNumber},
              {"source", formName(edition.form)},
              {"crc", crc}};
}

}  // namespace

void setText(Json& member, std::string_view text) {
  if (!member.is_string()) member = std::string();
  std::string& value = member.get_ref<std::string&>();
  value.clear();
  appendUtf8Text(value, text);
}

// A nodelist line as text, without its line end.
void setLine(Json& member, std::string_view line) { setText(member, lineText(line)); }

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
  list.resize(flags.size());
  for (size_t k = 0; k < flags.size(); ++k) setText(list[k], flags[k]);
}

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

void beginJsonReport(JsonReport& json, const Edition& newer, const Edition& older, const SearchRange& range) {
  json.newer = &newer.list;
  json.older = &older.list;
  beginJsonDocument(json, Json{{"program", programVersion},
                               {"newer", editionJson(newer)},
                               {"older", editionJson(older)},
                               {"range", rangeJson(range)}});
}

Json rangeJson(const SearchRange& range) {
  return Json{{"zone", static_cast<uint32_t>(range.zone)},
              {"region", static_cast<uint32_t>(range.region)},
              {"net", static_cast<uint32_t>(range.net)}};
}

void beginJsonDocument(JsonReport& json, const Json& head) {
  json.output.buffer += head.dump();
  json.output.buffer.pop_back();  // the closing brace comes at the end
}

void beginJsonMember(JsonReport& json, const char* member) { json.output.buffer += ',' + Json(member).dump() + ':'; }

void appendJson(JsonReport& json, const Json& value) {
  json.output.buffer += value.dump();
  flushWhenFull(json.output);
}

void endJsonReport(JsonReport& json) { json.output.buffer += "}\n"; }

Json countsJson(const EntryCounts& counts) {
  Json object = Json::object();
  for (const CountRow& row : countRows) object[row.jsonName] = counts.*row.member;
  Json& protocols = object["protocols"] = Json::object();
  for (size_t k = 0; k < protocolCount; ++k) protocols[protocolNames[k]] = counts.protocols[k];
  return object;
}
