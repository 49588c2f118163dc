#include "nodelist/line.h"

namespace {

struct Keyword {
  std::string_view name;
  NodeStatus status;
};
constexpr Keyword keywords[] = {{"Zone", Zone}, {"Region", Region}, {"Host", Host}, {"Hub", Hub},
                                {"Pvt", Pvt},   {"Hold", Hold},     {"Down", Down}};

// The status a keyword gives: Zone, Region and Host lines have none of their
// own.
NodeStatus statusOfKeyword(NodeStatus keyword) {
  return keyword == Hub || keyword == Down || keyword == Hold || keyword == Pvt ? keyword : None;
}

}  // namespace

NodeStatus keywordAt(std::string_view line) {
  // Most lines begin with their comma; no keyword begins another.
  if (line.empty() || line[0] == ',') return None;
  for (const Keyword& keyword : keywords)
    if (line.substr(0, keyword.name.size()) == keyword.name) return keyword.status;
  return None;
}

bool isNodelistKeyword(std::string_view field) {
  for (const Keyword& keyword : keywords)
    if (field == keyword.name) return true;
  return false;
}

std::string_view fieldAt(std::string_view text, size_t k) {
  FieldCursor cursor{text};
  std::string_view field;
  while (cursor.next(field))
    if (cursor.index() == k) return field;
  return {};
}

std::string_view fieldsFrom(std::string_view text, size_t k) {
  FieldCursor cursor{text};
  std::string_view field;
  while (cursor.given < k && cursor.next(field)) {
  }
  return cursor.given == k && !cursor.ended ? cursor.rest() : std::string_view();
}

LineHead lineHead(std::string_view line) {
  FieldCursor cursor{line};
  LineHead head;
  cursor.next(head.keyword);
  head.hasComma = !cursor.ended;
  head.rest = cursor.rest();
  return head;
}

const char* statusName(NodeStatus status) {
  static const char* const names[8] = {"None", "Hub", "", "", "", "Down", "Hold", "Pvt"};
  return status >= 0 && status < 8 ? names[status] : "";
}

NodeStatus statusOf(std::string_view line) { return statusOfKeyword(keywordAt(untilNul(line))); }

LineFields splitLine(std::string_view line) {
  LineFields fields;
  fields.text = lineText(line);
  const NodeStatus keyword = keywordAt(fields.text);
  fields.status = statusOfKeyword(keyword);
  fields.coordinator = keyword == Zone || keyword == Region || keyword == Host;
  FieldCursor cursor{fields.text};
  std::string_view field;
  while (cursor.given <= firstFlagField && cursor.next(field)) fields.fields[cursor.index()] = field;
  fields.count = cursor.given;
  return fields;
}
