#include "nodelist/classifier.h"

#include "base/numbers.h"

int classifyLine(std::string_view line, const SearchRange& range, CurrentAddress& address, RangeFilter& filter) {
  line = untilNul(line);
  if (line.find(';') != std::string_view::npos) return 1;
  const LineHead head = lineHead(line);
  if (!head.hasComma && line.find('\n') == std::string_view::npos) return 1;
  // The number field starts after the first comma; a line without one has
  // none and is skipped where its number would be read.
  const bool hasNumber = head.hasComma;
  const std::string_view number = head.rest;
  const int32_t Z = range.zone, R = range.region, N = range.net;

  const NodeStatus keyword = keywordAt(line);
  address.kind = None;
  if (keyword == Zone) {
    if (!hasNumber) return 1;
    int32_t k = readNumber(number);
    address.numbers.zone = k;
    address.numbers.region = address.numbers.net = address.numbers.node = address.hub = 0;
    address.ftnZone = address.ftnNet = k;
    filter.skipZone = Z != 0 && k != Z;
    if (R != 0 || N != 0) filter.awaitRegion = true;
    address.kind = Zone;
  }
  if (filter.skipZone) return 1;

  if (keyword == Region) {
    if (!hasNumber) return 1;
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
    address.kind = Region;
    filter.awaitRegion = false;
  }
  if (filter.skipRegion) return 1;

  if (keyword == Host) {
    if (!hasNumber) return 1;
    address.numbers.node = address.hub = 0;
    int32_t k = readNumber(number);
    address.numbers.net = k;
    address.ftnNet = k;
    if (Z == 0) address.numbers.zone = 0;
    if (Z == 0 && R == 0) address.numbers.region = 0;
    filter.skipNet = N != 0 && k != N;
    if (filter.netFound) filter.skipNet = true;
    if (N != 0 && k == N) filter.netFound = true;
    address.kind = Host;
    filter.awaitNet = false;
    // Without a searched region, a net listed straight under its Zone line
    // can still be found.
    if (R == 0) filter.awaitRegion = false;
  }
  if (filter.skipNet) return 1;
  if (filter.awaitNet || filter.awaitRegion) return 1;

  if (address.kind != None) {
    address.numbers.node = 0;
    address.hub = 0;
    return 0;
  }
  if (!hasNumber) return 1;
  int32_t k = readNumber(number);
  address.numbers.node = k;
  if (keyword == Hub) {
    address.kind = Hub;
    address.hub = k;
  } else if (keyword == Down) {
    address.kind = Down;
  } else if (keyword == Hold) {
    address.kind = Hold;
  } else if (keyword == Pvt) {
    address.kind = Pvt;
  }
  return 0;
}
