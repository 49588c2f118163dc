// What the summary by net counts of a line and of a net's entries: the
// comparison's summary, the history's counts and the documents read these.
#pragma once

#include <cstdint>
#include <string_view>

#include "nodelist/flags.h"
#include "nodelist/line.h"

// What the summary by net counts of a net's entries, or of all, in one
// edition.
struct EntryCounts {
  uint32_t entries = 0;
  uint32_t down = 0;
  uint32_t hold = 0;
  uint32_t pvt = 0;
  uint32_t hub = 0;
  uint32_t cm = 0;
  uint32_t internet = 0;  // entries with an endpoint that has a host
  // Entries offering each protocol, in the order of protocolNames: not
  // among the rows of the text's summary.
  uint32_t protocols[protocolCount] = {};
  bool operator==(const EntryCounts&) const = default;
};

// What the summary by net counts of a line: its status and its flags'
// facts.
struct LineFacts {
  NodeStatus status = NodeStatus::None;
  FlagFacts flags;
};
inline LineFacts factsOf(std::string_view line) { return {statusOf(line), flagFacts(line)}; }

// Counts one entry's line, by its status and its flags' facts.
inline void countEntry(EntryCounts& counts, const LineFacts& facts) {
  ++counts.entries;
  counts.down += facts.status == NodeStatus::Down;
  counts.hold += facts.status == NodeStatus::Hold;
  counts.pvt += facts.status == NodeStatus::Pvt;
  counts.hub += facts.status == NodeStatus::Hub;
  counts.cm += facts.flags.cm;
  counts.internet += facts.flags.internet;
  for (size_t k = 0; k < protocolCount; ++k) counts.protocols[k] += (facts.flags.protocols >> k) & 1u;
}

// The seven counts of the summary, each with its label (the report's and
// the page's) and its JSON name: one table for the text, the JSON, the page
// and the totals.
struct CountRow {
  const char* label;
  const char* jsonName;
  uint32_t EntryCounts::*member;
};
inline constexpr CountRow countRows[] = {
    {"Entries", "entries", &EntryCounts::entries},
    {"Down", "down", &EntryCounts::down},
    {"Hold", "hold", &EntryCounts::hold},
    {"Pvt", "pvt", &EntryCounts::pvt},
    {"Hub", "hub", &EntryCounts::hub},
    {"CM", "cm", &EntryCounts::cm},
    {"Internet", "internet", &EntryCounts::internet},
};

// Adds one set of counts to another: a total.
inline void addCounts(EntryCounts& total, const EntryCounts& more) {
  for (const CountRow& row : countRows) total.*row.member += more.*row.member;
  for (size_t k = 0; k < protocolCount; ++k) total.protocols[k] += more.protocols[k];
}
