#include "nodelist/edition_crc.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Tables for sixteen bytes at a time: tables[k][v] is the CRC of the byte v
// followed by k zero bytes.
constexpr size_t sliceBytes = 16;
using CrcTables = std::array<std::array<uint16_t, 256>, sliceBytes>;

constexpr CrcTables crcTables() {
  CrcTables tables{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    uint16_t crc = static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    tables[0][byte] = crc;
  }
  for (size_t k = 1; k < sliceBytes; ++k)
    for (unsigned byte = 0; byte < 256; ++byte) {
      const uint16_t previous = tables[k - 1][byte];
      tables[k][byte] = static_cast<uint16_t>((previous << 8) ^ tables[0][previous >> 8]);
    }
  return tables;
}

constexpr CrcTables tables = crcTables();

inline uint16_t crcByte(uint16_t crc, unsigned char byte) {
  return static_cast<uint16_t>((crc << 8) ^ tables[0][((crc >> 8) ^ byte) & 0xFF]);
}

// Sixteen bytes through the tables at once: their CRC is the sum of their
// parts, the register folded into the first two.
inline uint16_t crcSlice(uint16_t crc, const unsigned char* p) {
  uint16_t sum =
      static_cast<uint16_t>(tables[sliceBytes - 1][p[0] ^ (crc >> 8)] ^ tables[sliceBytes - 2][p[1] ^ (crc & 0xFF)]);
  for (size_t k = 2; k < sliceBytes; ++k) sum ^= tables[sliceBytes - 1 - k][p[k]];
  return sum;
}

// Whether a text has a line feed with no CR right before it. Every byte
// is looked at, in blocks, none branched on: the loop the compiler can
// widen.
bool hasBareLineFeed(std::string_view text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  if (size == 0) return false;
  uint8_t bare = p[0] == '\n';
  size_t k = 1;
  constexpr size_t block = 1024;
  for (; k + block <= size && !bare; k += block)
    for (size_t j = 0; j < block; ++j) bare |= static_cast<uint8_t>((p[k + j] == '\n') & (p[k + j - 1] != '\r'));
  for (; k < size && !bare; ++k) bare |= static_cast<uint8_t>((p[k] == '\n') & (p[k - 1] != '\r'));
  return bare != 0;
}

// The CRC of a text with a CR counted before each bare line feed, in one
// pass: the text, its CRs put in, goes through a small buffer that the CRC
// takes whole, sixteen bytes at a time, not line by line.
uint16_t crcCountingCrLf(std::string_view text) {
  char buffer[16 * 1024];
  size_t used = 0;
  uint16_t crc = 0;
  const auto put = [&](std::string_view bytes) {
    while (!bytes.empty()) {
      const size_t taken = std::min(bytes.size(), sizeof buffer - used);
      std::memcpy(buffer + used, bytes.data(), taken);
      used += taken;
      bytes.remove_prefix(taken);
      if (used == sizeof buffer) {
        crc = crc16(crc, std::string_view(buffer, used));
        used = 0;
      }
    }
  };
  size_t run = 0;
  for (size_t lineFeed = text.find('\n'); lineFeed != std::string_view::npos;
       lineFeed = text.find('\n', lineFeed + 1)) {
    if (lineFeed > 0 && text[lineFeed - 1] == '\r') continue;
    put(text.substr(run, lineFeed - run));
    put("\r\n");
    run = lineFeed + 1;
  }
  put(text.substr(run));
  return crc16(crc, std::string_view(buffer, used));
}

// The CRC of the lines of a text up to its Ctrl-Z, each line end counted as
// CR LF: a text of CR LF lines goes through the CRC whole. Where a bare
// line feed may stand, the CRs are counted in; a text without one gives
// the same CRC either way.
uint16_t crcOfLines(std::string_view text, bool mayHaveBareLineFeeds) {
  text = text.substr(0, text.find('\x1a'));
  return mayHaveBareLineFeeds && hasBareLineFeed(text) ? crcCountingCrLf(text) : crc16(0, text);
}

}  // namespace

uint16_t crc16(uint16_t crc, std::string_view bytes) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t left = bytes.size();
  for (; left >= sliceBytes; left -= sliceBytes, p += sliceBytes) crc = crcSlice(crc, p);
  for (; left > 0; --left) crc = crcByte(crc, *p++);
  return crc;
}

bool statedCrc(std::string_view line, uint32_t& value) {
  // Only a comment states one: a data line may end in a port (ITN:60177).
  if (line.empty() || line[0] != ';') return false;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  size_t digits = 0;
  while (digits < line.size() && line[line.size() - 1 - digits] >= '0' && line[line.size() - 1 - digits] <= '9')
    ++digits;
  if (digits == 0 || digits > 5) return false;
  size_t at = line.size() - digits;
  while (at > 0 && line[at - 1] == ' ') --at;
  if (at == 0 || line[at - 1] != ':') return false;
  value = 0;
  for (char c : line.substr(line.size() - digits)) value = value * 10 + static_cast<uint32_t>(c - '0');
  return true;
}

std::string crcFailure(const CrcCheck& check) {
  char text[96];
  std::snprintf(text, sizeof text, "fails its CRC check: %05u computed, %05u stated",
                static_cast<unsigned>(check.computed), static_cast<unsigned>(check.statedValue));
  return text;
}

CrcCheck checkEditionCrc(std::string_view text, bool mayHaveBareLineFeeds) {
  CrcCheck check;
  const size_t lineFeed = text.find('\n');
  check.stated = statedCrc(text.substr(0, lineFeed), check.statedValue);
  if (check.stated && lineFeed != std::string_view::npos)
    check.computed = crcOfLines(text.substr(lineFeed + 1), mayHaveBareLineFeeds);
  return check;
}

uint64_t editionIdentity(std::string_view text, bool* bareLineFeeds) {
  text = text.substr(0, text.find('\x1a'));
  const std::hash<std::string_view> hash;
  const bool bare = hasBareLineFeed(text);
  if (bareLineFeeds) *bareLineFeeds = bare;
  if (!bare) return hash(text);
  // The text as the CRC reads it, a run of bytes up to each line feed at a
  // time.
  std::string withCrLf;
  withCrLf.reserve(text.size() + text.size() / 32);
  size_t run = 0;
  for (size_t lineFeed = text.find('\n'); lineFeed != std::string_view::npos;
       lineFeed = text.find('\n', lineFeed + 1)) {
    if (lineFeed > 0 && text[lineFeed - 1] == '\r') continue;
    withCrLf.append(text, run, lineFeed - run);
    withCrLf += "\r\n";
    run = lineFeed + 1;
  }
  withCrLf.append(text, run);
  return hash(withCrLf);
}
