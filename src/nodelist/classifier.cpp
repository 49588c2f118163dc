#include "nodelist/classifier.h"

#include "base/numbers.h"

bool classifyLine(std::string_view line, const SearchRange& range, CurrentAddress& address, RangeFilter& filter) {
  line = untilNul(line);
  if (line.find(';') != std::string_view::npos) return false;
  return classifyPlainLine(line, range, address, filter);
}

bool classifyPlainLine(std::string_view line, const SearchRange& range, CurrentAddress& address, RangeFilter& filter) {
  const LineHead head = lineHead(line);
  if (!head.hasComma && line.find('\n') == std::string_view::npos) return false;
  // The number field starts after the first comma; a line without one has
  // none and is skipped where its number would be read.
  const bool hasNumber = head.hasComma;
  const std::string_view number = head.rest;
  const int32_t Z = range.zone, R = range.region, N = range.net;

  const NodeStatus keyword = keywordAt(line);
  address.kind = NodeStatus::None;
  if (keyword == NodeStatus::Zone) {
    if (!hasNumber) return false;
    int32_t k = readNumber(number);
    address.numbers.zone = k;
    address.numbers.region = address.numbers.net = address.numbers.node = address.hub = 0;
    address.ftnZone = address.ftnNet = k;
    filter.skipZone = Z != 0 && k != Z;
    if (R != 0 || N != 0) filter.awaitRegion = true;
    address.kind = NodeStatus::Zone;
  }
  if (filter.skipZone) return false;

  if (keyword == NodeStatus::Region) {
    if (!hasNumber) return false;
    int32_t k = readNumber(number);
    address.numbers.region = k;
    address.numbers.net = address.numbers.node = address.hub = 0;
    address.ftnNet = k;
    if (Z == 0) address.numbers.zone = 0;
    filter.skipRegion = R != 0 && k != R;
    if (N != 0) filter.awaitNet = true;
    if (filter.regionFound) filter.skipRegion = true;
    // Only a searched region is "found"; otherwise one Region line numbered
    // 0 would make every later region unwanted.
    if (R != 0 && k == R) filter.regionFound = true;
    address.kind = NodeStatus::Region;
    filter.awaitRegion = false;
  }
  if (filter.skipRegion) return false;

  if (keyword == NodeStatus::Host) {
    if (!hasNumber) return false;
    address.numbers.node = address.hub = 0;
    int32_t k = readNumber(number);
    address.numbers.net = k;
    address.ftnNet = k;
    if (Z == 0) address.numbers.zone = 0;
    if (Z == 0 && R == 0) address.numbers.region = 0;
    filter.skipNet = N != 0 && k != N;
    if (filter.netFound) filter.skipNet = true;
    if (N != 0 && k == N) filter.netFound = true;
    address.kind = NodeStatus::Host;
    filter.awaitNet = false;
    // Without a searched region, a net listed straight under its Zone line
    // can still be found.
    if (R == 0) filter.awaitRegion = false;
  }
  if (filter.skipNet) return false;
  if (filter.awaitNet || filter.awaitRegion) return false;

  if (address.kind != NodeStatus::None) {
    address.numbers.node = 0;
    address.hub = 0;
    return true;
  }
  if (!hasNumber) return false;
  int32_t k = readNumber(number);
  address.numbers.node = k;
  if (keyword == NodeStatus::Hub) {
    address.kind = NodeStatus::Hub;
    address.hub = k;
  } else if (keyword == NodeStatus::Down) {
    address.kind = NodeStatus::Down;
  } else if (keyword == NodeStatus::Hold) {
    address.kind = NodeStatus::Hold;
  } else if (keyword == NodeStatus::Pvt) {
    address.kind = NodeStatus::Pvt;
  }
  return true;
}
