// The line classifier and the search-range filter.
//
// Lines come in file order. The classifier follows the Zone, Region, Host
// and Hub hierarchy in CurrentAddress, and the RangeFilter flags decide
// whether a line lies in the search range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/node_address.h"
#include "nodelist/line.h"
#include "nodelist/range.h"

// Where the current line belongs.
struct CurrentAddress {
  NodeAddress numbers;  // as the list stands: the node's zone, region, net and number
  int32_t hub = 0;
  NodeStatus kind = NodeStatus::None;
  // The FTN address's parts, whatever the range: the number of the last
  // Zone line, and of the last Zone, Region or Host line.
  int32_t ftnZone = 0;
  int32_t ftnNet = 0;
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

// Whether the line is indexed: a node line in range; false, it is skipped.
// The text ends at its first NUL byte; a line with a ";" is skipped.
bool classifyLine(std::string_view line, const SearchRange& range, CurrentAddress& address, RangeFilter& filter);

// The same for a line known to hold no NUL byte and no ";", as the loader
// reads each line once for both.
bool classifyPlainLine(std::string_view line, const SearchRange& range, CurrentAddress& address, RangeFilter& filter);
