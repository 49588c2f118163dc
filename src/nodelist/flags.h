// What a nodelist line's flags say: the flags as a multiset (their order
// means nothing), and the internet endpoints that its protocol flags name.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// The flags of a line: every field after the seventh (the baud rate), each
// one flag; an empty field is none. The line ends at a NUL byte, and its
// line end is no part of it.
std::vector<std::string_view> lineFlags(std::string_view line);

// Two flags are equal when their names (the text before the first ":", or
// all of it) are equal ignoring ASCII case and the rest is equal exactly.
bool sameFlag(std::string_view a, std::string_view b);

// The flags of `these` that `those` lacks, as multisets: each flag of
// `those` takes the first equal flag of `these` not yet taken. In the order
// of `these`.
std::vector<std::string_view> flagsLacking(const std::vector<std::string_view>& these,
                                           const std::vector<std::string_view>& those);

// Where a protocol flag says the node can be reached.
struct Endpoint {
  std::string protocol;  // IBN, IFC, IFT, ITN or IVM, in capitals
  std::string host;      // as written (an IPv6 address without its brackets); empty: none
  uint32_t port = 0;
};

// "IBN f1.example:24554", "IBN [2001:db8::1]:24555", or "IBN no
// host:24554" for an endpoint without a host: as the explained report
// shows it.
std::string endpointText(const Endpoint& endpoint);

// A protocol flag whose port is above 65535 or not digits: its endpoint
// takes the protocol's default port, and the line is at fault.
bool hasBadPort(std::string_view flag);

// Equal: the same protocol and port, the host equal ignoring ASCII case.
bool sameEndpoint(const Endpoint& a, const Endpoint& b);

// The most endpoints read of one line; real lines name a few.
constexpr size_t mostEndpoints = 64;

// The endpoints of a line's protocol flags, in the line's order, repeats
// dropped, the first mostEndpoints of them. A flag's host is its own, else
// the value of the line's first INA flag, else the system name (the third
// field) where that is a host name; its port is its own, else the
// protocol's default.
std::vector<Endpoint> lineEndpoints(std::string_view line);

// Whether two lines' endpoints are the same set.
bool sameEndpoints(const std::vector<Endpoint>& a, const std::vector<Endpoint>& b);

// The internet protocols an entry may offer, as the counts name them:
// those of the protocol flags, and IPv6 (an endpoint's host written as an
// IPv6 address, or the flag INO4).
inline constexpr const char* protocolNames[] = {"IBN", "IFC", "ITN", "IFT", "IVM", "IPv6"};
inline constexpr size_t protocolCount = std::size(protocolNames);
inline constexpr size_t ipv6Protocol = protocolCount - 1;

// What the summary by net counts of a line: a CM flag, and an endpoint with
// a host (an internet node), each protocol its endpoints with a host offer
// (a bit each, in the order of protocolNames); and whether an endpoint has
// none (the fault checks ask). Read without building the lists above.
struct FlagFacts {
  bool cm = false;
  bool internet = false;
  bool hostless = false;  // an endpoint without a host
  uint8_t protocols = 0;
};
FlagFacts flagFacts(std::string_view line);

// The same facts gathered from a line that is split elsewhere: each of its
// flags (the fields from the eighth on) noted in turn, then the facts
// asked for with its system name (the third field).
struct FlagFactsReader {
  FlagFacts facts;
  std::string_view ina;  // the host of the first INA flag
  bool inaFound = false;
  bool hostless = false;          // a protocol flag that names no host of its own
  uint8_t hostlessProtocols = 0;  // the protocols of those
};
void noteFlag(FlagFactsReader& reader, std::string_view flag);
FlagFacts flagFactsOf(const FlagFactsReader& reader, std::string_view system);
