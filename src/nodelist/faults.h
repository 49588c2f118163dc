// The checks a nodelist line must pass, one small function for each kind of
// fault, on the line as stored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nodelist/entry_counts.h"

struct LineFault {
  const char* kind;    // "keyword", "number", ..., "no_address", "endpoint"
  std::string detail;  // what is wrong, in a few words
};

// The most bytes of a line that a fault shows, of the line itself or of a
// field in its detail: a hostile line of 90 MB must not be copied into
// every fault.
constexpr size_t mostShownBytes = 1000;

// A text as a fault shows it: up to mostShownBytes bytes, cut where no
// character of UTF-8 is split, and then "..." after it.
std::string shownPart(std::string_view text);

// The faults of one stored line (without its line end), at most one of each
// kind, in the order of the kinds; the flags are checked in its first 64.
// `earlierLine`: the number of an earlier line in range with the same
// address, 0 where there is none. With `facts`, what the summary counts of
// the line is noted there from the same reading.
std::vector<LineFault> lineFaults(std::string_view stored, uint32_t earlierLine, LineFacts* facts = nullptr);
