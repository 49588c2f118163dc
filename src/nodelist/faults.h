// The checks a nodelist line must pass, one small function for each kind of
// fault, on the line as stored; and an edition's faults, of its lines, of
// the lines a ";" made comments and of its CRC, as the documents show
// them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/node_address.h"
#include "nodelist/edition_crc.h"
#include "nodelist/entry_counts.h"
#include "nodelist/index.h"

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

// A fault of an edition: its kind ("keyword", ..., "semicolon", "crc"),
// whether the edition it is compared with lacks a fault of that kind at the
// address (the edition's own CRC fault is always new), its entry and FTN
// address and its line's number (1-based; 0 for the edition's own CRC),
// its stored line (up to a NUL byte, without its line end, cut after 1000
// bytes with "...", the detail then giving its length) and what is wrong.
struct Fault {
  const char* kind = nullptr;
  bool isNew = false;
  NodeEntry entry;
  std::string address;  // its FTN address; empty for the edition's own fault
  NodeAddress ftn;      // the same in numbers (`region` 0); zeros for the edition's own fault
  uint32_t lineNumber = 0;
  std::string line;
  std::string detail;
};

// A fault's kind at an address: how one edition's fault is told from
// another's.
struct FaultKey {
  std::string_view kind;
  NodeAddress address;
  bool operator==(const FaultKey&) const = default;
};
struct FaultKeyHash {
  size_t operator()(const FaultKey& key) const {
    return NodeAddressHash{}(key.address) * 31 + std::hash<std::string_view>{}(key.kind);
  }
};

// How an edition's faults are read beyond the checks themselves.
struct FaultReading {
  // The first entry of each entry's address, by index (as
  // firstNewerEntries gives them); none: found in the list's lookup.
  const std::vector<uint32_t>* firstOf = nullptr;
  // Filled, by entry, with what the summary counts of each entry's line
  // from the same reading.
  std::vector<LineFacts>* facts = nullptr;
  // Only the entries of these addresses are checked (the list must have
  // its lookup): all an older edition is read for is whether a fault is
  // new.
  const std::unordered_set<NodeAddress, NodeAddressHash>* only = nullptr;
  // Only the entries marked, by index, are checked (the lines a history
  // has not seen before at their address); the lines a ";" made comments
  // all are.
  const std::vector<bool>* checked = nullptr;
};

// Every fault of an edition (its text as stored, its entries in range and
// their lines): its CRC's first, then its lines' in line order, each new.
std::vector<Fault> editionFaults(std::string_view bytes, const NodeList& list, const CrcCheck& crc,
                                 const FaultReading& reading = {});

// Marks each fault new unless `older` (the other edition's faults) has one
// of its kind at its address; the edition's own CRC fault stays new.
void markNewFaults(std::vector<Fault>& faults, const std::vector<Fault>& older);

// The addresses of the faults of the lines.
std::unordered_set<NodeAddress, NodeAddressHash> faultAddresses(const std::vector<Fault>& faults);
