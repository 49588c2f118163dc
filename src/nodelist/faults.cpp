#include "nodelist/faults.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>

#include "nodelist/classifier.h"
#include "nodelist/flags.h"
#include "nodelist/text_line.h"

namespace {

// The flags of a line that are checked: real lines have a few dozen at
// most, and a hostile line of millions must cost no more than a real one.
constexpr size_t mostFlagsChecked = 64;

// A stored line read field by field: the fields that the checks look at,
// how many fields there are, whether a control character stands in it, and
// its first flags (where each stands, not made before it is set); with
// `factsReader`, every flag is noted there too.
struct StoredFields {
  struct Span {
    size_t at, size;
  };
  std::string_view text;
  std::string_view keyword, number, system, phone;
  size_t fields = 0;
  bool control = false;
  FlagFactsReader* factsReader = nullptr;
  Span flagSpans[mostFlagsChecked];
  size_t flagCount = 0;
  size_t flagsEnd = 0;  // where the text of the flags checked ends
  std::string_view flag(size_t k) const { return text.substr(flagSpans[k].at, flagSpans[k].size); }
};

// Every byte looked at, none branched on: the loop the compiler can widen.
bool hasControlCharacter(std::string_view text) {
  unsigned found = 0;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    found |= static_cast<unsigned>(byte < 0x20) | static_cast<unsigned>(byte == 0x7F);
  }
  return found != 0;
}

void splitStored(std::string_view text, StoredFields& line) {
  line.text = text;
  line.control = hasControlCharacter(text);
  FieldCursor cursor{text};
  std::string_view field;
  while (cursor.next(field)) {
    const size_t index = cursor.index();
    if (index == keywordField) line.keyword = field;
    if (index == numberField) line.number = field;
    if (index == systemField) line.system = field;
    if (index == phoneField) line.phone = field;
    if (index >= firstFlagField && line.factsReader) noteFlag(*line.factsReader, field);
    if (index >= firstFlagField && !field.empty() && line.flagCount < mostFlagsChecked) {
      const size_t at = static_cast<size_t>(field.data() - text.data());
      line.flagSpans[line.flagCount++] = {at, field.size()};
      line.flagsEnd = at + field.size();
    }
  }
  line.fields = cursor.given;
}

std::string quoted(std::string_view text) { return '"' + shownPart(text) + '"'; }

// The names joined by ", ".
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// "I" and two letters begin every protocol flag's name.
bool isProtocolLike(std::string_view flag) { return flag[0] == 'I' || flag[0] == 'i'; }

bool keywordFault(const StoredFields& line, std::string& detail) {
  const std::string_view first = line.keyword;
  if (first.empty() || isNodelistKeyword(first)) return false;
  detail = "keyword " + quoted(first) + " is none of Zone, Region, Host, Hub, Pvt, Hold, Down";
  return true;
}

bool numberFault(const StoredFields& line, std::string& detail) {
  const std::string_view number = line.number;
  const bool digits =
      !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  uint32_t value = 0;
  for (char c : number) value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(c - '0'), 32768);
  if (digits && value >= 1 && value <= 32767) return false;
  detail = "number " + quoted(number) + " is not from 1 to 32767";
  return true;
}

bool duplicateFault(uint32_t earlierLine, std::string& detail) {
  if (earlierLine == 0) return false;
  detail = "address given already on line " + std::to_string(earlierLine);
  return true;
}

bool fieldsFault(const StoredFields& line, std::string& detail) {
  if (line.fields > speedField) return false;
  detail = std::to_string(line.fields) + " fields, fewer than seven";
  return true;
}

// "-Unpublished-", or groups of digits joined by single dashes.
bool phoneFault(const StoredFields& line, std::string& detail) {
  if (line.fields <= phoneField) return false;
  const std::string_view phone = line.phone;
  if (phone == "-Unpublished-") return false;
  bool fits = !phone.empty() && phone.front() != '-' && phone.back() != '-';
  for (size_t k = 0; k < phone.size() && fits; ++k) {
    const char c = phone[k];
    fits = (c >= '0' && c <= '9') || (c == '-' && phone[k - 1] != '-');
  }
  if (fits) return false;
  detail = "phone " + quoted(phone) + " is neither -Unpublished- nor digits joined by dashes";
  return true;
}

bool lengthFault(const StoredFields& line, std::string& detail) {
  if (line.text.size() <= 157) return false;
  detail = std::to_string(line.text.size()) + " characters, more than 157";
  return true;
}

bool charactersFault(const StoredFields& line, std::string& detail) {
  if (!line.control) return false;
  std::vector<std::string> found;
  for (const char c : line.text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) continue;
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", byte);
    if (std::find(found.begin(), found.end(), code) == found.end()) found.push_back(code);
  }
  if (found.empty()) return false;
  detail = (found.size() == 1 ? "control character " : "control characters ") + listed(found);
  return true;
}

// Whether two of the flags may be equal. Equal flags are as long, and their
// letters differ at most in case: a key of each flag's length and its
// first, second and last bytes, case folded, takes one bit of 128. Real
// lines' flags seldom share one.
bool mayRepeatFlag(const StoredFields& line) {
  const auto folded = [](char c) { return static_cast<uint32_t>(static_cast<unsigned char>(c) & 0xDFu); };
  uint64_t seen[2] = {0, 0};
  for (size_t k = 0; k < line.flagCount; ++k) {
    const std::string_view flag = line.flag(k);
    const uint32_t key = static_cast<uint32_t>(flag.size()) << 24 | folded(flag[0]) << 16 |
                         folded(flag[flag.size() > 1 ? 1 : 0]) << 8 | folded(flag.back());
    const uint32_t bit = (key * 0x9E3779B1u) >> 25;
    uint64_t& word = seen[bit / 64];
    if (word & uint64_t{1} << (bit % 64)) return true;
    word |= uint64_t{1} << (bit % 64);
  }
  return false;
}

bool duplicateFlagFault(const StoredFields& line, std::string& detail) {
  if (!mayRepeatFlag(line)) return false;
  // Each flag against those after it, once: a flag equal to an earlier one
  // is part of that one's group. Equal flags are as long.
  std::array<bool, mostFlagsChecked> earlier{};
  std::vector<std::string> repeated;
  for (size_t i = 0; i < line.flagCount; ++i) {
    if (earlier[i]) continue;
    const std::string_view flag = line.flag(i);
    bool twice = false;
    for (size_t j = i + 1; j < line.flagCount; ++j) {
      if (earlier[j] || line.flagSpans[j].size != flag.size()) continue;
      // Most flags of one length differ in their first letter.
      const std::string_view other = line.flag(j);
      if (((flag[0] ^ other[0]) & ~0x20) != 0 || !sameFlag(flag, other)) continue;
      earlier[j] = true;
      twice = true;
    }
    if (twice) repeated.push_back(shownPart(flag));
  }
  if (repeated.empty()) return false;
  detail = "flag given twice: " + listed(repeated);
  return true;
}

bool noAddressFault(const StoredFields& line, std::string& detail) {
  // Most lines have no protocol flag ("I" and two letters), or a host for
  // every one.
  bool protocolLike = false;
  for (size_t k = 0; k < line.flagCount; ++k) protocolLike = protocolLike || isProtocolLike(line.flag(k));
  if (!protocolLike) return false;
  const std::string_view flagText = line.text.substr(0, line.flagsEnd);
  if (!flagFacts(flagText).hostless) return false;
  std::vector<std::string> hostless;
  for (const Endpoint& endpoint : lineEndpoints(flagText))
    if (endpoint.host.empty()) hostless.push_back(endpoint.protocol);
  if (hostless.empty()) return false;
  detail = "no host for " + listed(hostless);
  return true;
}

// A protocol flag's port above 65535 or not digits: the endpoint takes the
// default port, which may not be what the sysop meant.
bool endpointFault(const StoredFields& line, std::string& detail) {
  std::vector<std::string> wrong;
  for (size_t k = 0; k < line.flagCount; ++k)
    if (isProtocolLike(line.flag(k)) && hasBadPort(line.flag(k))) wrong.push_back(shownPart(line.flag(k)));
  if (wrong.empty()) return false;
  detail = "port not from 0 to 65535 in " + listed(wrong);
  return true;
}

}  // namespace

std::string shownPart(std::string_view text) {
  if (text.size() <= mostShownBytes) return std::string(text);
  // A byte from 0x80 to 0xBF may go on a character of UTF-8: the cut goes
  // before it (in code page 437 each byte is one character anyway).
  size_t cut = mostShownBytes;
  while (cut > mostShownBytes - 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

std::vector<LineFault> lineFaults(std::string_view stored, uint32_t earlierLine, LineFacts* facts) {
  StoredFields line;
  FlagFactsReader factsReader;
  if (facts) line.factsReader = &factsReader;
  splitStored(stored, line);
  // A NUL ends the line for every reader but the checks: a line with a
  // control character is read apart. The keyword a line begins with stands
  // before its first comma.
  if (facts)
    *facts = line.control ? factsOf(stored) : LineFacts{statusOf(line.keyword), flagFactsOf(factsReader, line.system)};
  std::vector<LineFault> faults;
  std::string detail;
  const auto check = [&](const char* kind, bool found) {
    if (found) faults.push_back({kind, detail});
  };
  check("keyword", keywordFault(line, detail));
  check("number", numberFault(line, detail));
  check("duplicate", duplicateFault(earlierLine, detail));
  check("fields", fieldsFault(line, detail));
  check("phone", phoneFault(line, detail));
  check("length", lengthFault(line, detail));
  check("characters", charactersFault(line, detail));
  check("duplicate_flag", duplicateFlagFault(line, detail));
  check("no_address", noAddressFault(line, detail));
  check("endpoint", endpointFault(line, detail));
  return faults;
}

namespace {

// The faults of the entries' lines, in line order.
void addLineFaults(std::string_view bytes, const NodeList& list, const FaultReading& reading,
                   std::vector<Fault>& faults) {
  const std::vector<uint32_t>* firstOf = reading.firstOf;
  const auto* only = reading.only;
  // The first entry of entry k's address, which is k itself where it is the
  // first: looked up only for the entries that repeat an address.
  const auto isFirst = [&](size_t k) { return firstOf ? (*firstOf)[k] == k : isFirstOfAddress(list, k); };
  const auto firstEntry = [&](size_t k) -> const NodeEntry& {
    return firstOf ? list.entries[(*firstOf)[k]] : *findNodeEntry(list, list.entries[k].address);
  };
  if (reading.facts) reading.facts->assign(list.entries.size(), LineFacts{});
  // The first entry of each address asked about, found in the lookup: the
  // set is asked only of the entries that repeat an address.
  std::vector<bool> firstAsked(only ? list.entries.size() : 0, false);
  if (only)
    for (const NodeAddress& address : *only)
      if (const NodeEntry* first = findNodeEntry(list, address))
        firstAsked[static_cast<size_t>(first - list.entries.data())] = true;
  for (size_t k = 0; k < list.entries.size(); ++k) {
    const NodeEntry& entry = list.entries[k];
    if (only && !(isFirst(k) ? firstAsked[k] : only->count(entry.address) != 0)) continue;
    if (reading.checked && !(*reading.checked)[k]) continue;
    if (!startsLine(bytes, entry.lineOffset)) continue;
    const uint32_t earlierLine = isFirst(k) ? 0 : firstEntry(k).lineNumber;
    const std::string_view stored = untilNul(wholeLineOf(bytes, entry));
    for (LineFault& found : lineFaults(stored, earlierLine, reading.facts ? &(*reading.facts)[k] : nullptr)) {
      Fault& fault = faults.emplace_back();
      fault.kind = found.kind;
      fault.isNew = true;
      fault.entry = entry;
      fault.ftn = ftnNumbersOf(list, entry);
      fault.address = ftnAddressText(fault.ftn.zone, fault.ftn.net, fault.ftn.node);
      fault.lineNumber = entry.lineNumber;
      // A line cut short says how long it is.
      fault.line = shownPart(stored);
      fault.detail = std::move(found.detail);
      if (stored.size() > mostShownBytes && std::string_view(fault.kind) != "length")
        fault.detail += ", in a line of " + std::to_string(stored.size()) + " characters";
    }
  }
}

// The lines that a ";" made comments, as faults of their own.
void addSemicolonFaults(std::string_view bytes, const NodeList& list, const FaultReading& reading,
                        std::vector<Fault>& faults) {
  for (const auto& [line, ftn] : list.semicolonLines) {
    if (reading.only && !reading.only->count(line.address)) continue;
    Fault& fault = faults.emplace_back();
    fault.kind = "semicolon";
    fault.isNew = true;
    fault.entry = line;
    fault.ftn = {ftn.zone, 0, ftn.net, line.address.node};
    fault.address = ftnAddressText(ftn.zone, ftn.net, line.address.node);
    fault.lineNumber = line.lineNumber;
    fault.line = shownPart(untilNul(wholeLineOf(bytes, line)));
    fault.detail = "a \";\" inside the line makes readers that take it for a comment, ZELKA among them, drop the line";
  }
}

}  // namespace

std::vector<Fault> editionFaults(std::string_view bytes, const NodeList& list, const CrcCheck& crc,
                                 const FaultReading& reading) {
  std::vector<Fault> faults;
  if (!crc.passes()) {
    Fault& fault = faults.emplace_back();
    fault.kind = "crc";
    fault.isNew = true;
    fault.detail = crcFailure(crc);
  }
  addLineFaults(bytes, list, reading, faults);
  if (!list.semicolonLines.empty()) {
    addSemicolonFaults(bytes, list, reading, faults);
    // The edition's own fault (line 0) first, then line by line.
    std::stable_sort(faults.begin(), faults.end(),
                     [](const Fault& a, const Fault& b) { return a.lineNumber < b.lineNumber; });
  }
  return faults;
}

void markNewFaults(std::vector<Fault>& faults, const std::vector<Fault>& older) {
  std::unordered_set<FaultKey, FaultKeyHash> known;
  for (const Fault& fault : older)
    if (fault.lineNumber != 0) known.insert({fault.kind, fault.entry.address});
  for (Fault& fault : faults) fault.isNew = fault.lineNumber == 0 || !known.count({fault.kind, fault.entry.address});
}

std::unordered_set<NodeAddress, NodeAddressHash> faultAddresses(const std::vector<Fault>& faults) {
  std::unordered_set<NodeAddress, NodeAddressHash> addresses;
  for (const Fault& fault : faults)
    if (fault.lineNumber != 0) addresses.insert(fault.entry.address);
  return addresses;
}
