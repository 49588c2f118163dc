// The search range of a run.
#pragma once

#include <cstdint>
#include <string>

// A zone, a region and a net; 0 means not given.
struct SearchRange {
  int32_t zone = 0;
  int32_t region = 0;
  int32_t net = 0;
};

// "Zone 2 Region 24 Net 240", the parts given, each followed by a blank
// but the net: as the header's search range reads.
std::string rangeText(const SearchRange& range);
