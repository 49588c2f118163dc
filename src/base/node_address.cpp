/*
 * Hashes node addresses and writes them as text. Both writers fill a fixed stack buffer through
 * writeUnsigned, which checks no bounds, so the buffer sizes must cover the longest possible text.
 */
#include "base/node_address.h"

#include "base/numbers.h"

size_t NodeAddressHash::operator()(const NodeAddress& address) const {
  // The cast to 32 bits keeps a negative number from spreading its sign over the upper half.
  uint64_t h = static_cast<uint32_t>(address.zone);
  h = h * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(address.region);
  h = h * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(address.net);
  h = h * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(address.node);
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return static_cast<size_t>(h);
}

void appendNodeName(std::string& text, const NodeAddress& address, bool withNode) {
  // The longest text has four ten-digit numbers: 17 + 19 + 16 + 15 = 67 characters.
  char buffer[80];
  char* at = buffer;
  const char* const labels[3] = {"Zone ", "Region ", "Net "};
  const int32_t numbers[3] = {address.zone, address.region, address.net};
  for (int i = 0; i < 3; ++i) {
    if (numbers[i] == 0) continue;
    for (const char* p = labels[i]; *p; ++p) *at++ = *p;
    at = writeUnsigned(at, static_cast<uint32_t>(numbers[i]));
    *at++ = ',';
    *at++ = ' ';
  }
  if (!withNode) {
    // With all three numbers 0 nothing was written, and stepping back two would leave the buffer.
    text.append(buffer, at > buffer ? at - 2 : at);  // less the last ", "
    return;
  }
  for (const char* p = "Node "; *p; ++p) *at++ = *p;
  at = writeUnsigned(at, static_cast<uint32_t>(address.node));
  text.append(buffer, at);
}

std::string ftnAddressText(int32_t zone, int32_t net, int32_t node) {
  // Written in place, as every node of the JSON and the page asks for one.
  char text[40];
  // At most three times ten digits and two separators, 32 of the 40 characters.
  char* at = writeUnsigned(text, static_cast<uint32_t>(zone));
  *at++ = ':';
  at = writeUnsigned(at, static_cast<uint32_t>(net));
  *at++ = '/';
  at = writeUnsigned(at, static_cast<uint32_t>(node));
  return std::string(text, at);
}
