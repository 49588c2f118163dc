// The line classifier and the search-range filter.
//
// Lines come in file order. The classifier follows the Zone, Region, Host
// and Hub hierarchy in CurrentAddress, and the RangeFilter flags decide
// whether a line lies in the search range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "nodelist/range.h"

// The kind of a nodelist line, by its leading keyword (case-sensitive).
enum NodeStatus : int32_t { None = 0, Hub = 1, Host = 2, Region = 3, Zone = 4, Down = 5, Hold = 6, Pvt = 7 };

// Where the current line belongs.
struct CurrentAddress {
  int32_t zone = 0;
  int32_t region = 0;
  int32_t net = 0;
  int32_t node = 0;
  int32_t hub = 0;
  NodeStatus kind = None;
  uint64_t lineOffset = 0;  // set by the loader before each read
};

struct RangeFilter {
  bool skipZone = false;
  bool skipRegion = false;
  bool skipNet = false;
  bool awaitRegion = false;
  bool awaitNet = false;
  bool regionFound = false;
  bool netFound = false;
  bool operator==(const RangeFilter&) const = default;
};

// The line begins with the keyword, exactly and in the same letter case;
// what follows it does not matter. Compared by hand: this runs for every
// line of the largest nodelists.
template <size_t N>
bool startsWithKeyword(std::string_view line, const char (&keyword)[N]) {
  if (line.size() < N - 1) return false;
  for (size_t i = 0; i < N - 1; ++i)
    if (line[i] != keyword[i]) return false;
  return true;
}

// 0: index the line; 1: skip it. The text ends at its first NUL byte.
int classifyLine(std::string_view line, const SearchRange& range, CurrentAddress& address, RangeFilter& filter);

// What the classifier asks of a line's whole text besides its keyword and
// number. classifyLine finds it; the loader knows it from reading the line.
struct LineFacts {
  bool semicolon = false;                 // the text holds a ';'
  size_t comma = std::string_view::npos;  // where its first ',' stands
  bool lineFeed = false;                  // the text holds a line feed
};

// classifyLine for a text that holds no NUL, with its facts; its line feed
// may be left off.
int classifyLineFacts(std::string_view line, const LineFacts& facts, const SearchRange& range, CurrentAddress& address,
                      RangeFilter& filter);
