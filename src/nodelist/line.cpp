#include "nodelist/line.h"

namespace {

struct Keyword {
  std::string_view name;
  NodeStatus status;
};
constexpr Keyword keywords[] = {{"Zone", NodeStatus::Zone}, {"Region", NodeStatus::Region}, {"Host", NodeStatus::Host},
                                {"Hub", NodeStatus::Hub},   {"Pvt", NodeStatus::Pvt},       {"Hold", NodeStatus::Hold},
                                {"Down", NodeStatus::Down}};

// The status a keyword gives: Zone, Region and Host lines have none of their
// own.
NodeStatus statusOfKeyword(NodeStatus keyword) {
  return keyword == NodeStatus::Hub || keyword == NodeStatus::Down || keyword == NodeStatus::Hold ||
                 keyword == NodeStatus::Pvt
             ? keyword
             : NodeStatus::None;
}

}  // namespace

NodeStatus keywordAt(std::string_view line) {
  // Most lines begin with their comma; no keyword begins another.
  if (line.empty() || line[0] == ',') return NodeStatus::None;
  for (const Keyword& keyword : keywords)
    if (line.substr(0, keyword.name.size()) == keyword.name) return keyword.status;
  return NodeStatus::None;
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
  const auto k = static_cast<int32_t>(status);
  return k >= 0 && k < 8 ? names[k] : "";
}

NodeStatus statusOf(std::string_view line) { return statusOfKeyword(keywordAt(untilNul(line))); }

LineFields splitLine(std::string_view line) {
  LineFields fields;
  fields.text = lineText(line);
  const NodeStatus keyword = keywordAt(fields.text);
  fields.status = statusOfKeyword(keyword);
  fields.coordinator = keyword == NodeStatus::Zone || keyword == NodeStatus::Region || keyword == NodeStatus::Host;
  FieldCursor cursor{fields.text};
  std::string_view field;
  while (cursor.given <= firstFlagField && cursor.next(field)) fields.fields[cursor.index()] = field;
  fields.count = cursor.given;
  return fields;
}
