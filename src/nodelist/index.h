// The index of one nodelist: its entries in file order, found by address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/node_address.h"

// One indexed line: its address, its hub, where it starts in the text (an
// edition is at most 256 MiB), how long it is from there (its whole line as
// wholeLine reads it, text_line.h) and the number of its line. The loader
// notes the last two as it reads, so that the scans that look at whole
// lines or number them need not look for line ends again.
struct NodeEntry {
  NodeAddress address;
  int32_t hub = 0;
  uint32_t lineOffset = 0;
  uint32_t lineLength = 0;
  uint32_t lineNumber = 0;  // from 1: the line feeds before it, and one
  bool operator==(const NodeEntry&) const = default;
};

// The whole line of an entry, without its line end.
inline std::string_view wholeLineOf(std::string_view text, const NodeEntry& entry) {
  return text.substr(entry.lineOffset, entry.lineLength);
}

// From the line at `lineOffset` on, an edition's entries are addressed
// zone:net/node with these numbers.
struct FtnNet {
  uint32_t lineOffset = 0;
  int32_t zone = 0;
  int32_t net = 0;
};

// The entries in file order, and a lookup that yields what a search from the
// head would: the first entry of an address. The lookup is built once the
// list is complete (buildIndex).
struct NodeList {
  std::vector<NodeEntry> entries;
  std::vector<FtnNet> ftnNets;  // where the FTN zone or net changes, in file order
  // The lines in range that would be entries but for a ";" in them, which
  // makes every reader take them for comments, with the FTN address each
  // would have; in file order. No entries.
  struct SemicolonLine {
    NodeEntry entry;
    FtnNet ftn;
  };
  std::vector<SemicolonLine> semicolonLines;
  // Open addressing: each used slot holds the upper half of its address's
  // hash, so that most probes need not look at the entry, and the index + 1
  // of the address's first entry (0: free).
  struct Slot {
    uint32_t tag;
    uint32_t index;
  };
  std::vector<Slot> slots;
  std::vector<bool> firstOfAddress;  // entry k is the first of its address
  // For an address whose entries differ in hub: its first entry's index and
  // the index of its first entry with another hub.
  std::unordered_map<uint32_t, uint32_t> otherHub;
};

// An entry's FTN address, "2:240/5": the zone of the last Zone line above it
// in its edition and the net of the nearest Zone, Region or Host line (a
// node under a Region line is region/node; those lines are zone:n/0).
std::string ftnAddressOf(const NodeList& list, const NodeEntry& entry);
// The same in numbers: its zone, net and node, `region` 0.
NodeAddress ftnNumbersOf(const NodeList& list, const NodeEntry& entry);

// The zone of the last Zone line above an entry in its edition.
int32_t ftnZoneOf(const NodeList& list, const NodeEntry& entry);

// Builds the lookup for the entries as they stand.
void buildIndex(NodeList& list);

// For each entry, the index of the first entry of its address (its own
// where it is the first): what the lookup tells, for entries that have
// none, without making one.
std::vector<uint32_t> firstEntriesOf(const std::vector<NodeEntry>& entries);

// The first entry in file order with this address, or none.
const NodeEntry* findNodeEntry(const NodeList& list, const NodeAddress& address);

// Whether entry k is the first of its address.
inline bool isFirstOfAddress(const NodeList& list, size_t k) { return list.firstOfAddress[k]; }

// The first entry in file order with the address of `probe` and a hub
// other than its hub, given the first entry of that address (or none).
const NodeEntry* hubChangeFrom(const NodeList& list, const NodeEntry* first, const NodeEntry& probe);
