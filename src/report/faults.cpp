#include "report/faults.h"

#include <algorithm>
#include <cstdio>

#include "nodelist/flags.h"

namespace {

// A stored line split at its commas, every byte kept.
struct StoredFields {
  std::string_view text;
  std::vector<std::string_view> fields;
};

StoredFields splitStored(std::string_view text) {
  StoredFields line{text, {}};
  for (size_t start = 0;;) {
    const size_t comma = std::min(text.find(',', start), text.size());
    line.fields.push_back(text.substr(start, comma - start));
    if (comma == text.size()) return line;
    start = comma + 1;
  }
}

std::string quoted(std::string_view text) {
  std::string result(1, '"');
  result.append(text);
  result += '"';
  return result;
}

// The names joined by ", ".
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

bool keywordFault(const StoredFields& line, std::string& detail) {
  static const char* const keywords[] = {"Zone", "Region", "Host", "Hub", "Pvt", "Hold", "Down"};
  const std::string_view first = line.fields[0];
  if (first.empty() || std::find(std::begin(keywords), std::end(keywords), first) != std::end(keywords)) return false;
  detail = "keyword " + quoted(first) + " is none of Zone, Region, Host, Hub, Pvt, Hold, Down";
  return true;
}

bool numberFault(const StoredFields& line, std::string& detail) {
  const std::string_view number = line.fields.size() > 1 ? line.fields[1] : std::string_view();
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
  if (line.fields.size() >= 7) return false;
  detail = std::to_string(line.fields.size()) + " fields, fewer than seven";
  return true;
}

// "-Unpublished-", or groups of digits joined by single dashes.
bool phoneFault(const StoredFields& line, std::string& detail) {
  if (line.fields.size() < 6) return false;
  const std::string_view phone = line.fields[5];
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

bool duplicateFlagFault(const StoredFields& line, std::string& detail) {
  const std::vector<std::string_view> flags = lineFlags(line.text);
  std::vector<std::string> repeated;
  for (size_t k = 0; k < flags.size(); ++k) {
    const auto equal = [&](std::string_view other) { return sameFlag(flags[k], other); };
    const bool earlier = std::any_of(flags.begin(), flags.begin() + static_cast<std::ptrdiff_t>(k), equal);
    if (!earlier && std::any_of(flags.begin() + static_cast<std::ptrdiff_t>(k) + 1, flags.end(), equal))
      repeated.emplace_back(flags[k]);
  }
  if (repeated.empty()) return false;
  detail = "flag given twice: " + listed(repeated);
  return true;
}

bool noAddressFault(const StoredFields& line, std::string& detail) {
  std::vector<std::string> hostless;
  for (const Endpoint& endpoint : lineEndpoints(line.text))
    if (endpoint.host.empty()) hostless.push_back(endpoint.protocol);
  if (hostless.empty()) return false;
  detail = "no host for " + listed(hostless);
  return true;
}

}  // namespace

std::vector<LineFault> lineFaults(std::string_view stored, uint32_t earlierLine) {
  const StoredFields line = splitStored(stored);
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
  return faults;
}
