#include "report/fields.h"

#include "platform/files.h"

const char* statusName(NodeStatus status) {
  static const char* const names[8] = {"None", "Hub", "", "", "", "Down", "Hold", "Pvt"};
  return status >= 0 && status < 8 ? names[status] : "";
}

NodeStatus statusOf(std::string_view line) {
  // Most lines begin with their comma.
  if (line.empty() || line[0] == ',') return None;
  line = line.substr(0, line.find('\0'));
  if (startsWithKeyword(line, "Down")) return Down;
  if (startsWithKeyword(line, "Hold")) return Hold;
  if (startsWithKeyword(line, "Pvt")) return Pvt;
  if (startsWithKeyword(line, "Hub")) return Hub;
  return None;
}

bool isReassigned(const LineFields& older, const LineFields& newer) {
  return !equalIgnoringCase(older.name, newer.name) && !equalIgnoringCase(older.sysop, newer.sysop);
}

LineFields splitLine(std::string_view line, const NodeAddress& address) {
  LineFields fields;
  fields.address = address;
  line = line.substr(0, line.find('\0'));
  fields.status = statusOf(line);
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);

  // Fields 0 and 1 (keyword and number) are passed over; fields 2 to 5 are
  // the texts; after the sixth comma comes everything else. A field the line
  // does not reach stays empty.
  std::string* texts[4] = {&fields.name, &fields.site, &fields.sysop, &fields.phone};
  size_t start = 0;
  for (int field = 0; field < 6; ++field) {
    size_t comma = line.find(',', start);
    if (field >= 2)
      *texts[field - 2] = line.substr(start, (comma == std::string_view::npos ? line.size() : comma) - start);
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
  fields.flags = line.substr(start);
  return fields;
}
