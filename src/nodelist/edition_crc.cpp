#include "nodelist/edition_crc.h"

#include <array>
#include <string>

namespace {

constexpr size_t keptOfFirstLine = 4096;

constexpr std::array<uint16_t, 256> crcTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    uint16_t crc = static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    table[byte] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> table = crcTable();

inline uint16_t crcByte(uint16_t crc, unsigned char byte) {
  return static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ byte) & 0xFF]);
}

// Walks the text of an edition in the blocks a reader has at hand.
template <typename Visit>
void forEachBlock(const EditionSource& source, Visit visit) {
  EditionReader reader(source, ReadPattern::WholeFile);
  for (uint64_t offset = 0; offset < source.length;) {
    if (offset < reader.blockStart || offset >= reader.blockStart + reader.blockLength) {
      if (!loadBytesAt(reader, offset)) return;
    }
    const char* start = reader.data + (offset - reader.blockStart);
    const size_t length = static_cast<size_t>(reader.blockStart + reader.blockLength - offset);
    if (!visit(std::string_view(start, length))) return;
    offset += length;
  }
}

}  // namespace

uint16_t crc16(uint16_t crc, std::string_view bytes) {
  for (char c : bytes) crc = crcByte(crc, static_cast<unsigned char>(c));
  return crc;
}

bool statedCrc(std::string_view line, uint32_t& value) {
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

CrcCheck checkEditionCrc(const EditionSource& source) {
  CrcCheck check;
  std::string firstLine;
  bool inFirstLine = true;
  bool carriageReturn = false;  // a CR waits: a line end if a LF follows
  uint16_t crc = 0;
  forEachBlock(source, [&](std::string_view block) {
    size_t k = 0;
    if (inFirstLine) {
      const size_t lineFeed = block.find('\n');
      firstLine.append(block.substr(0, lineFeed));
      // Only its end can state a CRC: a first line of any length keeps
      // memory bounded.
      if (firstLine.size() > keptOfFirstLine) firstLine.erase(0, firstLine.size() - keptOfFirstLine);
      if (lineFeed == std::string_view::npos) return true;
      inFirstLine = false;
      if (!statedCrc(firstLine, check.statedValue)) return false;
      check.stated = true;
      k = lineFeed + 1;
    }
    for (; k < block.size(); ++k) {
      const unsigned char c = static_cast<unsigned char>(block[k]);
      if (c == 0x1A) return false;
      if (carriageReturn && c != '\n') crc = crcByte(crc, '\r');
      carriageReturn = c == '\r';
      if (carriageReturn) continue;
      if (c == '\n')
        crc = crcByte(crcByte(crc, '\r'), '\n');
      else
        crc = crcByte(crc, c);
    }
    return true;
  });
  if (carriageReturn) crc = crcByte(crc, '\r');
  check.computed = crc;
  if (inFirstLine) check.stated = statedCrc(firstLine, check.statedValue);  // a first line alone
  return check;
}
