// A nodelist line as every reader of it sees it: its text cut at a NUL
// byte, its fields one after the other, its keyword, and its fields split
// for the reports. The classifier, the flags, the fault checks and the
// field split read lines through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/node_address.h"

// The kind of a nodelist line, by its leading keyword (case-sensitive).
enum NodeStatus : int32_t { None = 0, Hub = 1, Host = 2, Region = 3, Zone = 4, Down = 5, Hold = 6, Pvt = 7 };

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

// A line's fields one after the other, each found once: the text between
// commas, the first the keyword (field 0).
struct FieldCursor {
  std::string_view text;
  size_t at = 0;       // where the next field starts
  size_t index = 0;    // the number of the next field
  bool ended = false;  // the last field was given

  // The next field; false once the text has none left.
  bool next(std::string_view& field) {
    if (ended) return false;
    const size_t comma = text.find(',', at);
    ended = comma == std::string_view::npos;
    field = text.substr(at, ended ? std::string_view::npos : comma - at);
    at = ended ? text.size() : comma + 1;
    ++index;
    return true;
  }

  // The rest of the text, from the next field on.
  std::string_view rest() const { return text.substr(at); }
};

// Field k of a line's text (0 the keyword), and the text from field k on;
// empty where the text ends before it. Field 6 is the baud rate, and the
// flags are the fields from 7 on.
std::string_view fieldAt(std::string_view text, size_t k);
std::string_view fieldsFrom(std::string_view text, size_t k);

// The fields of a node line, as the reports show them.
struct LineFields {
  std::string name;          // third field
  std::string site;          // fourth
  std::string sysop;         // fifth
  std::string phone;         // sixth
  std::string flags;         // everything after the sixth comma, less a final "\n"
  NodeStatus status = None;  // Hub, Down, Hold, Pvt or None
  bool coordinator = false;  // a Zone, Region or Host line
  NodeAddress address;
};

// The text of a status as the detailed report prints it: "None", "Hub",
// "Down", "Hold" or "Pvt".
const char* statusName(NodeStatus status);

// The status a line's keyword gives (its text ends at a NUL byte).
NodeStatus statusOf(std::string_view line);

// Splits one line (its text ends at a NUL byte) of the node at `address`.
LineFields splitLine(std::string_view line, const NodeAddress& address);

// The same fields where they stand in the line, for a reader that copies
// none of them.
struct LineFieldViews {
  std::string_view name, site, sysop, phone, flags;
  NodeStatus status = None;
  bool coordinator = false;  // a Zone, Region or Host line
};
LineFieldViews fieldViewsOf(std::string_view line);
