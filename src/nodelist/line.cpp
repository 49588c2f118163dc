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
    if (cursor.index == k + 1) return field;
  return {};
}

std::string_view fieldsFrom(std::string_view text, size_t k) {
  FieldCursor cursor{text};
  std::string_view field;
  while (cursor.index < k && cursor.next(field)) {
  }
  return cursor.index == k && !cursor.ended ? cursor.rest() : std::string_view();
}

const char* statusName(NodeStatus status) {
  static const char* const names[8] = {"None", "Hub", "", "", "", "Down", "Hold", "Pvt"};
  return status >= 0 && status < 8 ? names[status] : "";
}

NodeStatus statusOf(std::string_view line) { return statusOfKeyword(keywordAt(untilNul(line))); }

LineFieldViews fieldViewsOf(std::string_view line) {
  LineFieldViews fields;
  const std::string_view text = lineText(line);
  const NodeStatus keyword = keywordAt(text);
  fields.status = statusOfKeyword(keyword);
  fields.coordinator = keyword == Zone || keyword == Region || keyword == Host;
  // Fields 0 and 1 (keyword and number) are passed over; fields 2 to 5 are
  // the texts; after the sixth comma comes everything else. A field the line
  // does not reach stays empty.
  std::string_view* texts[4] = {&fields.name, &fields.site, &fields.sysop, &fields.phone};
  FieldCursor cursor{text};
  std::string_view field;
  while (cursor.index < 6 && cursor.next(field))
    if (cursor.index > 2) *texts[cursor.index - 3] = field;
  if (!cursor.ended) fields.flags = cursor.rest();
  return fields;
}

LineFields splitLine(std::string_view line, const NodeAddress& address) {
  const LineFieldViews views = fieldViewsOf(line);
  LineFields fields;
  fields.address = address;
  fields.status = views.status;
  fields.coordinator = views.coordinator;
  fields.name = views.name;
  fields.site = views.site;
  fields.sysop = views.sysop;
  fields.phone = views.phone;
  fields.flags = views.flags;
  return fields;
}
