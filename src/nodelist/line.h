// A nodelist line as every reader of it sees it: its text cut at a NUL
// byte, its fields one after the other, its keyword, and its fields split
// for the reports. The classifier, the flags, the fault checks and the
// field split read lines through these.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/node_address.h"

// The kind of a nodelist line, by its leading keyword (case-sensitive).
enum class NodeStatus : int32_t { None = 0, Hub = 1, Host = 2, Region = 3, Zone = 4, Down = 5, Hold = 6, Pvt = 7 };

// A text up to its first NUL byte: a NUL ends a text wherever it is
// examined, compared, copied or split.
inline std::string_view untilNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// A line's text: up to its first NUL byte, without its line feed.
inline std::string_view lineText(std::string_view line) {
  line = untilNul(line);
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return line;
}

// The keyword a line begins with, exactly and in the same letter case,
// whatever follows it ("Zone", "Hubs,3" is Hub too); None for any other.
NodeStatus keywordAt(std::string_view line);

// The first field is exactly one of the seven keywords, in their letter
// case: Zone, Region, Host, Hub, Pvt, Hold, Down.
bool isNodelistKeyword(std::string_view field);

// The fields of a node line by number, as every reader counts them: the
// keyword, the node's number, its system name, location, sysop and phone, the
// baud rate, then the flags, each a field of its own.
enum FieldNumber : size_t {
  keywordField = 0,
  numberField = 1,
  systemField = 2,
  locationField = 3,
  sysopField = 4,
  phoneField = 5,
  speedField = 6,
  firstFlagField = 7,
};

// A line's fields one after the other, each found once: the text between
// commas.
struct FieldCursor {
  std::string_view text;
  size_t at = 0;       // where the next field starts
  size_t given = 0;    // how many fields were given
  bool ended = false;  // the last field was given

  // The next field; false once the text has none left.
  bool next(std::string_view& field) {
    if (ended) return false;
    // Fields are short: a plain loop finds their comma sooner than a
    // call of the C library's search.
    const size_t comma = static_cast<size_t>(std::find(text.begin() + at, text.end(), ',') - text.begin());
    ended = comma == text.size();
    field = text.substr(at, comma - at);
    at = ended ? text.size() : comma + 1;
    ++given;
    return true;
  }

  // The number of the field that `next` gave last.
  size_t index() const { return given - 1; }

  // The rest of the text, from the next field on.
  std::string_view rest() const { return text.substr(at); }
};

// Field k of a line's text; empty where the text ends before it.
std::string_view fieldAt(std::string_view text, size_t k);

// A line's first field, and the text after its first comma (`hasComma`
// false where it has none): what tells a line's kind and its number.
struct LineHead {
  std::string_view keyword;
  std::string_view rest;
  bool hasComma = false;
};
LineHead lineHead(std::string_view line);

// A field that the detailed report, the comparison's JSON and the history
// compare between two lines: its name there, the field it begins at, and
// whether it runs to the line's end. The reports' "flags" begin at the
// baud rate; the history's at the first flag, the baud rate its "speed".
struct ComparedField {
  const char* name;
  FieldNumber first;
  bool toEnd;
  bool inReports;  // the detailed report's and the comparison JSON's
  bool inHistory;
};
inline constexpr ComparedField comparedFields[] = {
    {"name", systemField, false, true, true},     {"site", locationField, false, true, true},
    {"sysop", sysopField, false, true, true},     {"phone", phoneField, false, true, true},
    {"speed", speedField, false, false, true},    {"flags", speedField, true, true, false},
    {"flags", firstFlagField, true, false, true},
};

// The reports' field of that name.
constexpr const ComparedField* reportedField(std::string_view name) {
  for (const ComparedField& compared : comparedFields)
    if (compared.inReports && name == compared.name) return &compared;
  return nullptr;
}

// A node line's fields where they stand in its text (up to a NUL byte,
// without its line feed), found in one pass; a field the line does not
// reach is empty.
struct LineFields {
  std::string_view text;
  std::string_view fields[firstFlagField + 1];  // fields 0 to 7, each alone
  size_t count = 0;                             // how many of those the line has
  NodeStatus status = NodeStatus::None;         // Hub, Down, Hold, Pvt or None
  bool coordinator = false;                     // a Zone, Region or Host line

  std::string_view field(FieldNumber k) const { return fields[k]; }
  // The text from field k on.
  std::string_view from(FieldNumber k) const {
    return k < count ? text.substr(static_cast<size_t>(fields[k].data() - text.data())) : std::string_view();
  }
  std::string_view of(const ComparedField& compared) const {
    return compared.toEnd ? from(compared.first) : field(compared.first);
  }
};

// The text of a status as the detailed report prints it: "None", "Hub",
// "Down", "Hold" or "Pvt".
const char* statusName(NodeStatus status);

// The status a line's keyword gives (its text ends at a NUL byte).
NodeStatus statusOf(std::string_view line);

// Splits one line (its text ends at a NUL byte; a final line feed is no
// part of it). The fields point into `line`.
LineFields splitLine(std::string_view line);
