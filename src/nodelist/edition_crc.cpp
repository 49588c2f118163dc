#include "nodelist/edition_crc.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/workers.h"

namespace {

constexpr size_t keptOfFirstLine = 4096;

// Tables for eight bytes at a time: tables[k][v] is the CRC of the byte v
// followed by k zero bytes. Since the CRC is linear, eight bytes' CRC is the
// sum of their parts, the register folded into the first two.
constexpr std::array<std::array<uint16_t, 256>, 8> crcTables() {
  std::array<std::array<uint16_t, 256>, 8> tables{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    uint16_t crc = static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    tables[0][byte] = crc;
  }
  for (size_t k = 1; k < 8; ++k)
    for (unsigned byte = 0; byte < 256; ++byte) {
      const uint16_t previous = tables[k - 1][byte];
      tables[k][byte] = static_cast<uint16_t>((previous << 8) ^ tables[0][previous >> 8]);
    }
  return tables;
}

constexpr std::array<std::array<uint16_t, 256>, 8> tables = crcTables();

inline uint16_t crcByte(uint16_t crc, unsigned char byte) {
  return static_cast<uint16_t>((crc << 8) ^ tables[0][((crc >> 8) ^ byte) & 0xFF]);
}

// The CRC of lines so far, each line end counted as CR LF, and the number of
// bytes counted.
struct LinesCrc {
  uint16_t crc = 0;
  uint64_t length = 0;
  char last = '\n';    // the byte before, to tell CR LF from a bare LF
  bool ended = false;  // a Ctrl-Z came
};

void addLines(LinesCrc& lines, std::string_view text);

// The same for a text that may hold the Ctrl-Z that ends it.
void addText(LinesCrc& lines, std::string_view text) {
  const size_t end = text.find('\x1a');
  addLines(lines, text.substr(0, end));
  lines.ended = end != std::string_view::npos;
}

// A linear map of 16-bit CRC registers, by the images of its 16 bits.
struct RegisterMap {
  uint16_t column[16];
};

uint16_t applyMap(const RegisterMap& map, uint16_t value) {
  uint16_t result = 0;
  for (int bit = 0; bit < 16; ++bit)
    if (value >> bit & 1) result = static_cast<uint16_t>(result ^ map.column[bit]);
  return result;
}

RegisterMap composeMaps(const RegisterMap& outer, const RegisterMap& inner) {
  RegisterMap result{};
  for (int bit = 0; bit < 16; ++bit) result.column[bit] = applyMap(outer, inner.column[bit]);
  return result;
}

// The CRC of A followed by B, from the CRCs of both and the length of B: A's
// CRC carried through as many zero bytes, plus B's.
uint16_t combineCrcs(uint16_t first, uint16_t second, uint64_t secondLength) {
  RegisterMap zeroByte{}, result{};
  for (int bit = 0; bit < 16; ++bit) {
    zeroByte.column[bit] = crcByte(static_cast<uint16_t>(1u << bit), 0);
    result.column[bit] = static_cast<uint16_t>(1u << bit);
  }
  for (uint64_t n = secondLength; n > 0; n >>= 1) {
    if (n & 1) result = composeMaps(zeroByte, result);
    zeroByte = composeMaps(zeroByte, zeroByte);
  }
  return static_cast<uint16_t>(applyMap(result, first) ^ second);
}

// Adds what a block holds of the first line to `firstLine`, which keeps
// only the line's end: only there can a CRC be stated, and a first line of
// any length keeps memory bounded. True once the line has ended; the block
// then holds what follows it.
bool takeFirstLine(std::string& firstLine, std::string_view& block) {
  const size_t lineFeed = block.find('\n');
  std::string_view part = block.substr(0, lineFeed);
  if (part.size() >= keptOfFirstLine) {
    firstLine.clear();
    part.remove_prefix(part.size() - keptOfFirstLine);
  }
  firstLine.append(part);
  if (firstLine.size() > keptOfFirstLine) firstLine.erase(0, firstLine.size() - keptOfFirstLine);
  if (lineFeed == std::string_view::npos) {
    block = {};
    return false;
  }
  block.remove_prefix(lineFeed + 1);
  return true;
}

// Fewer bytes than this per part do not repay handing them out.
constexpr size_t bytesPerPart = 1 << 20;

// The CRC of the lines of a text in memory up to its Ctrl-Z, cut at line
// ends into parts that the kept threads work on at once.
uint16_t crcOfText(std::string_view text) {
  const size_t parts = std::clamp<size_t>(text.size() / bytesPerPart, 1, std::max<size_t>(1, keptThreadCount()));
  std::vector<size_t> starts{0};
  for (size_t k = 1; k < parts; ++k) {
    const size_t lineFeed = text.find('\n', std::max(starts.back(), text.size() * k / parts));
    if (lineFeed == std::string_view::npos) break;
    starts.push_back(lineFeed + 1);
  }
  starts.push_back(text.size());
  std::vector<LinesCrc> results(starts.size() - 1);
  // Each part counts on its own and writes its result once: parts that
  // share a cache line must not write it for every line.
  const auto work = [&](size_t k) {
    LinesCrc part;
    addText(part, text.substr(starts[k], starts[k + 1] - starts[k]));
    results[k] = part;
  };
  TaskGroup group;
  if (results.size() < 2 || !startTasks(group, results.size(), work)) {
    LinesCrc whole;
    addText(whole, text);
    return whole.crc;
  }
  waitForTasks(group);
  uint16_t crc = 0;
  for (const LinesCrc& part : results) {
    crc = combineCrcs(crc, part.crc, part.length);
    if (part.ended) break;
  }
  return crc;
}

}  // namespace

uint16_t crc16(uint16_t crc, std::string_view bytes) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t left = bytes.size();
  for (; left >= 8; left -= 8, p += 8) {
    crc =
        static_cast<uint16_t>(tables[7][p[0] ^ (crc >> 8)] ^ tables[6][p[1] ^ (crc & 0xFF)] ^ tables[5][p[2]] ^
                              tables[4][p[3]] ^ tables[3][p[4]] ^ tables[2][p[5]] ^ tables[1][p[6]] ^ tables[0][p[7]]);
  }
  for (; left > 0; --left) crc = crcByte(crc, *p++);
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

bool statesCrc(const EditionSource& source) {
  std::string firstLine;
  forEachBlock(source, ReadPattern::FewLines, [&firstLine](std::string_view block) {
    const size_t lineFeed = block.find('\n');
    firstLine.append(block.substr(0, lineFeed));
    return lineFeed == std::string_view::npos && firstLine.size() < keptOfFirstLine;
  });
  uint32_t value = 0;
  return statedCrc(firstLine, value);
}

CrcCheck checkEditionCrc(const EditionSource& source) {
  CrcCheck check;
  std::string firstLine;
  if (source.inMemory) {
    // All at hand: in parts on the kept threads.
    std::string_view rest(source.bytes.data(), source.bytes.size());
    const bool ended = takeFirstLine(firstLine, rest);
    if (!statedCrc(firstLine, check.statedValue)) return check;
    check.stated = true;
    if (ended) check.computed = crcOfText(rest);
    return check;
  }
  bool inFirstLine = true;
  LinesCrc lines;
  forEachBlock(source, ReadPattern::WholeFile, [&](std::string_view block) {
    if (inFirstLine) {
      if (!takeFirstLine(firstLine, block)) return true;
      inFirstLine = false;
      if (!statedCrc(firstLine, check.statedValue)) return false;
      check.stated = true;
    }
    const size_t end = block.find('\x1a');
    addLines(lines, block.substr(0, end));
    return end == std::string_view::npos;
  });
  check.computed = lines.crc;
  if (inFirstLine) check.stated = statedCrc(firstLine, check.statedValue);  // a first line alone
  return check;
}

namespace {

// Lines as they stand, a CR put before each bare LF: runs of lines that
// end in CR LF go through the CRC whole.
void addLines(LinesCrc& into, std::string_view text) {
  LinesCrc lines = into;  // in registers while it counts
  size_t run = 0;
  for (size_t lineFeed = text.find('\n'); lineFeed != std::string_view::npos;
       lineFeed = text.find('\n', lineFeed + 1)) {
    const char before = lineFeed > 0 ? text[lineFeed - 1] : lines.last;
    if (before == '\r') continue;
    lines.crc = crcByte(crcByte(crc16(lines.crc, text.substr(run, lineFeed - run)), '\r'), '\n');
    lines.length += lineFeed - run + 2;
    run = lineFeed + 1;
  }
  lines.crc = crc16(lines.crc, text.substr(run));
  lines.length += text.size() - run;
  if (!text.empty()) lines.last = text.back();
  into = lines;
}

}  // namespace
