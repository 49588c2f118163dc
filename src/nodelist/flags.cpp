#include "nodelist/flags.h"

#include <algorithm>

#include "base/letter_case.h"
#include "nodelist/line.h"

namespace {

// The internet protocols a flag may name, with their default ports.
struct Protocol {
  std::string_view name;
  uint32_t port;
};
constexpr Protocol protocols[] = {{"IBN", 24554}, {"IFC", 60179}, {"IFT", 21}, {"ITN", 23}, {"IVM", 3141}};

// Calls `each` with every flag of a text, in order: every field after the
// baud rate that is not empty.
template <typename Each>
void forEachFlag(std::string_view text, Each each) {
  FieldCursor cursor{text};
  std::string_view field;
  while (cursor.next(field))
    if (cursor.index() >= firstFlagField && !field.empty()) each(field);
}

char upperOf(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view nameOf(std::string_view flag) { return flag.substr(0, flag.find(':')); }

// The text after the flag's name and its ":", empty where there is none.
std::string_view valueOf(std::string_view flag) {
  const size_t colon = flag.find(':');
  return colon == std::string_view::npos ? std::string_view() : flag.substr(colon + 1);
}

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The port the digits give, or `fallback` for one above 65535.
uint32_t portOr(std::string_view digits, uint32_t fallback) {
  uint32_t value = 0;
  for (char c : digits) value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(c - '0'), 65536);
  return value > 65535 ? fallback : value;
}

// Reads a protocol flag: its protocol, and the host and port it names
// itself (no host: empty; no port: the default). A value of two or more
// ":" without brackets is an IPv6 address, the port the default. A port
// above 65535, or one that is not digits, is the default, and `badPort`
// says so. False for any other flag.
bool readProtocolFlag(std::string_view flag, const Protocol*& protocol, std::string_view& host, uint32_t& port,
                      bool* badPort = nullptr) {
  // Every protocol's name is "I" and two letters: most flags are passed by
  // at their first characters.
  protocol = nullptr;
  if (flag.size() < 3 || upperOf(flag[0]) != 'I' || (flag.size() > 3 && flag[3] != ':')) return false;
  for (const Protocol& candidate : protocols)
    if (upperOf(flag[1]) == candidate.name[1] && upperOf(flag[2]) == candidate.name[2]) protocol = &candidate;
  if (!protocol) return false;
  host = {};
  port = protocol->port;
  bool bad = false;
  const auto readPort = [&](std::string_view digits) {
    const uint32_t read = allDigits(digits) ? portOr(digits, 65536) : 65536;
    bad = read > 65535;
    if (!bad) port = read;
  };
  const std::string_view value = valueOf(flag);
  const size_t close = value.find(']');
  if (value.empty()) {
    // No value: no host of its own, the default port.
  } else if (allDigits(value)) {
    readPort(value);
  } else if (value[0] == '[' && close != std::string_view::npos) {
    host = value.substr(1, close - 1);
    const std::string_view rest = value.substr(close + 1);
    if (!rest.empty()) readPort(rest[0] == ':' ? rest.substr(1) : rest);
  } else if (std::count(value.begin(), value.end(), ':') >= 2) {
    host = value;
  } else {
    const size_t colon = value.find(':');
    host = value.substr(0, colon);
    if (colon != std::string_view::npos) readPort(value.substr(colon + 1));
  }
  if (badPort) *badPort = bad;
  return true;
}

// The protocol's place among protocolNames.
size_t protocolIndex(const Protocol& protocol) {
  for (size_t k = 0; k < ipv6Protocol; ++k)
    if (protocol.name == protocolNames[k]) return k;
  return 0;
}

// A host written as an IPv6 address: two colons or more tell it (a name or
// an IPv4 address has none once its port is read off, and one colon is a
// port that was written in).
bool isIpv6(std::string_view host) { return std::count(host.begin(), host.end(), ':') >= 2; }

// Letters, digits, "-" and ".", with a "." inside and neither at an end: a
// system name that is a host name.
bool isHostName(std::string_view name) {
  if (name.find('.') == std::string_view::npos) return false;
  for (const char end : {name.front(), name.back()})
    if (end == '.' || end == '-') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
  });
}

bool isInaFlag(std::string_view flag) { return equalIgnoringCase(nameOf(flag), "INA"); }

// The host an INA flag names (empty where it names none): an address in
// brackets without them and any port after them; a host with one ":" and
// digits after it ("bbs.example.org:2323", a telnet port written in)
// without its port, which is no endpoint's.
std::string_view inaHostOf(std::string_view flag) {
  const std::string_view value = valueOf(flag);
  const size_t close = value.find(']');
  if (!value.empty() && value[0] == '[' && close != std::string_view::npos) return value.substr(1, close - 1);
  const size_t colon = value.find(':');
  if (colon != std::string_view::npos && value.find(':', colon + 1) == std::string_view::npos &&
      allDigits(value.substr(colon + 1)))
    return value.substr(0, colon);
  return value;
}

// The host of a protocol flag that names none: the value of the first INA
// flag, else the system name where it is a host name; empty where neither.
std::string_view fallbackHost(std::string_view text) {
  std::string_view ina;
  bool found = false;
  forEachFlag(text, [&](std::string_view flag) {
    if (found || !isInaFlag(flag)) return;
    found = true;
    ina = inaHostOf(flag);
  });
  if (!ina.empty()) return ina;
  const std::string_view system = fieldAt(text, systemField);
  return isHostName(system) ? system : std::string_view();
}

}  // namespace

std::vector<std::string_view> lineFlags(std::string_view line) {
  std::vector<std::string_view> flags;
  forEachFlag(lineText(line), [&](std::string_view flag) { flags.push_back(flag); });
  return flags;
}

bool sameFlag(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;  // equal flags are as long
  const std::string_view nameA = nameOf(a), nameB = nameOf(b);
  return equalIgnoringCase(nameA, nameB) && a.substr(nameA.size()) == b.substr(nameB.size());
}

std::vector<std::string_view> flagsLacking(const std::vector<std::string_view>& these,
                                           const std::vector<std::string_view>& those) {
  std::vector<bool> taken(those.size(), false);
  size_t firstFree = 0;  // the flags before it are all taken: a run of equal flags costs no more than one
  std::vector<std::string_view> lacking;
  for (const std::string_view flag : these) {
    bool matched = false;
    for (size_t k = firstFree; k < those.size() && !matched; ++k) {
      if (taken[k] || !sameFlag(flag, those[k])) continue;
      taken[k] = true;
      matched = true;
    }
    while (firstFree < those.size() && taken[firstFree]) ++firstFree;
    if (!matched) lacking.push_back(flag);
  }
  return lacking;
}

std::string endpointText(const Endpoint& endpoint) {
  const bool ipv6 = isIpv6(endpoint.host);
  const std::string host = endpoint.host.empty() ? "no host" : endpoint.host;
  return endpoint.protocol + " " + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(endpoint.port);
}

bool sameEndpoint(const Endpoint& a, const Endpoint& b) {
  return a.protocol == b.protocol && a.port == b.port && equalIgnoringCase(a.host, b.host);
}

bool hasBadPort(std::string_view flag) {
  const Protocol* protocol = nullptr;
  std::string_view host;
  uint32_t port = 0;
  bool bad = false;
  return readProtocolFlag(flag, protocol, host, port, &bad) && bad;
}

std::vector<Endpoint> lineEndpoints(std::string_view line) {
  const std::string_view text = lineText(line);
  const std::string_view fallback = fallbackHost(text);
  std::vector<Endpoint> endpoints;
  forEachFlag(text, [&](std::string_view flag) {
    // Each endpoint is checked against those before it: a hostile line of
    // a million must cost what a real one of a few does.
    if (endpoints.size() == mostEndpoints) return;
    const Protocol* protocol = nullptr;
    std::string_view host;
    uint32_t port = 0;
    if (!readProtocolFlag(flag, protocol, host, port)) return;
    if (host.empty()) host = fallback;
    for (const Endpoint& earlier : endpoints)
      if (earlier.protocol == protocol->name && earlier.port == port && equalIgnoringCase(earlier.host, host)) return;
    endpoints.push_back({std::string(protocol->name), std::string(host), port});
  });
  return endpoints;
}

bool sameEndpoints(const std::vector<Endpoint>& a, const std::vector<Endpoint>& b) {
  const auto within = [](const std::vector<Endpoint>& these, const std::vector<Endpoint>& those) {
    return std::all_of(these.begin(), these.end(), [&](const Endpoint& endpoint) {
      return std::any_of(those.begin(), those.end(),
                         [&](const Endpoint& other) { return sameEndpoint(endpoint, other); });
    });
  };
  return within(a, b) && within(b, a);
}

void noteFlag(FlagFactsReader& reader, std::string_view flag) {
  if (flag.size() < 2) return;
  const char first = upperOf(flag[0]);
  if (first == 'C' && flag.size() == 2 && upperOf(flag[1]) == 'M') reader.facts.cm = true;
  if (first != 'I' || flag.size() < 3) return;
  if (!reader.inaFound && isInaFlag(flag)) {
    reader.inaFound = true;
    reader.ina = inaHostOf(flag);
    return;
  }
  if (equalIgnoringCase(flag, "INO4")) {
    reader.facts.protocols |= 1u << ipv6Protocol;
    return;
  }
  const Protocol* protocol = nullptr;
  std::string_view host;
  uint32_t port = 0;
  if (readProtocolFlag(flag, protocol, host, port)) {
    const uint8_t bit = static_cast<uint8_t>(1u << protocolIndex(*protocol));
    if (!host.empty()) {
      reader.facts.internet = true;
      reader.facts.protocols |= bit;
      if (isIpv6(host)) reader.facts.protocols |= 1u << ipv6Protocol;
    } else {
      reader.hostless = true;
      reader.hostlessProtocols |= bit;
    }
  }
}

FlagFacts flagFactsOf(const FlagFactsReader& reader, std::string_view system) {
  FlagFacts facts = reader.facts;
  if (reader.hostless) {
    // Their host is the first INA flag's, else the system name's.
    const std::string_view fallback = !reader.ina.empty() ? reader.ina : isHostName(system) ? system : "";
    facts.internet = facts.internet || !fallback.empty();
    facts.hostless = fallback.empty();
    if (!fallback.empty()) {
      facts.protocols |= reader.hostlessProtocols;
      if (isIpv6(fallback)) facts.protocols |= 1u << ipv6Protocol;
    }
  }
  return facts;
}

FlagFacts flagFacts(std::string_view line) {
  // The fields are found comma by comma, the system name noted on the way.
  FlagFactsReader reader;
  std::string_view system;
  FieldCursor cursor{lineText(line)};
  std::string_view value;
  while (cursor.next(value)) {
    if (cursor.index() == systemField) system = value;
    if (cursor.index() >= firstFlagField) noteFlag(reader, value);
  }
  return flagFactsOf(reader, system);
}
