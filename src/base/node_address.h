// The address of a node: zone, region, net and node number, as a nodelist
// lists it. The region is where the node stands in the list, not part of
// its FTN address, but two entries are the same node only when all four
// agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct NodeAddress {
  int32_t zone = 0;
  int32_t region = 0;
  int32_t net = 0;
  int32_t node = 0;
  bool operator==(const NodeAddress&) const = default;
};

struct NodeAddressHash {
  size_t operator()(const NodeAddress& address) const;
};

// An FTN address, "2:240/5", each number unsigned as the report prints it.
std::string ftnAddressText(int32_t zone, int32_t net, int32_t node);

// "Zone 1, Region 2, Net 3, Node 4": the zone, region and net where they are
// not 0, then the node, each number unsigned as "%u" writes it. Appended to
// `text`, as the console and the report show a node; without the node
// ("Zone 1, Region 2, Net 3") for a net.
void appendNodeName(std::string& text, const NodeAddress& address, bool withNode = true);
