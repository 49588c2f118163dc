#include "nodelist/edition_crc.h"

#include <array>
#include <cstdio>
#include <functional>
#include <string>

namespace {

// Tables for sixteen bytes at a time: tables[k][v] is the CRC of the byte v
// followed by k zero bytes. Since the CRC is linear, sixteen bytes' CRC is
// the sum of their parts, the register folded into the first two.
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

// The CRC of the lines of a text up to its Ctrl-Z, each line end counted as
// CR LF: runs of lines that end in CR LF go through the CRC whole, and a CR
// is put before each bare LF.
uint16_t crcOfLines(std::string_view text) {
  text = text.substr(0, text.find('\x1a'));
  uint16_t crc = 0;
  size_t run = 0;
  for (size_t lineFeed = text.find('\n'); lineFeed != std::string_view::npos;
       lineFeed = text.find('\n', lineFeed + 1)) {
    if (lineFeed > 0 && text[lineFeed - 1] == '\r') continue;
    crc = crcByte(crcByte(crc16(crc, text.substr(run, lineFeed - run)), '\r'), '\n');
    run = lineFeed + 1;
  }
  return crc16(crc, text.substr(run));
}

}  // namespace

uint16_t crc16(uint16_t crc, std::string_view bytes) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t left = bytes.size();
  for (; left >= sliceBytes; left -= sliceBytes, p += sliceBytes) {
    uint16_t sum =
        static_cast<uint16_t>(tables[sliceBytes - 1][p[0] ^ (crc >> 8)] ^ tables[sliceBytes - 2][p[1] ^ (crc & 0xFF)]);
    for (size_t k = 2; k < sliceBytes; ++k) sum ^= tables[sliceBytes - 1 - k][p[k]];
    crc = sum;
  }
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

CrcCheck checkEditionCrc(std::string_view text) {
  CrcCheck check;
  const size_t lineFeed = text.find('\n');
  check.stated = statedCrc(text.substr(0, lineFeed), check.statedValue);
  if (check.stated && lineFeed != std::string_view::npos) check.computed = crcOfLines(text.substr(lineFeed + 1));
  return check;
}

uint64_t editionIdentity(std::string_view text) {
  text = text.substr(0, text.find('\x1a'));
  const std::hash<std::string_view> hash;
  bool bareLineFeed = false;
  for (size_t lineFeed = text.find('\n'); lineFeed != std::string_view::npos && !bareLineFeed;
       lineFeed = text.find('\n', lineFeed + 1))
    bareLineFeed = lineFeed == 0 || text[lineFeed - 1] != '\r';
  if (!bareLineFeed) return hash(text);
  std::string withCrLf;
  withCrLf.reserve(text.size() + text.size() / 32);
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\n' && (k == 0 || text[k - 1] != '\r')) withCrLf += '\r';
    withCrLf += text[k];
  }
  return hash(withCrLf);
}
