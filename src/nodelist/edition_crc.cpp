#include "nodelist/edition_crc.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)

// x^n modulo the CRC's polynomial, x^16 + x^12 + x^5 + 1.
constexpr uint64_t powerOfX(unsigned n) {
  uint32_t r = 1;
  for (unsigned k = 0; k < n; ++k) {
    r <<= 1;
    if (r & 0x10000) r ^= 0x11021;
  }
  return r;
}

// A block of 16 bytes as a polynomial, its first byte the highest.
__attribute__((target("pclmul,ssse3"))) inline __m128i blockAt(const unsigned char* p) {
  const __m128i firstByteHigh = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), firstByteHigh);
}

// A polynomial times x^(128 * n) (its halves times the two powers given),
// modulo the CRC's polynomial.
__attribute__((target("pclmul,ssse3"))) inline __m128i fold(__m128i polynomial, __m128i powers) {
  return _mm_xor_si128(_mm_clmulepi64_si128(polynomial, powers, 0x11), _mm_clmulepi64_si128(polynomial, powers, 0x00));
}

// The CRC of whole 16-byte blocks by carry-less multiplication, for
// speed alone: the blocks are one 128-bit polynomial that each next block
// folds into (its upper half times x^192, its lower times x^128, modulo
// the polynomial, which keeps what it is modulo the polynomial), and the
// CRC of that polynomial's 16 bytes is the blocks' CRC. The register
// carried in goes into the first two bytes, where it would have gone.
__attribute__((target("pclmul,ssse3"))) uint16_t crcOfBlocks(uint16_t crc, const unsigned char* p, size_t blocks) {
  const __m128i byOne = _mm_set_epi64x(static_cast<int64_t>(powerOfX(192)), static_cast<int64_t>(powerOfX(128)));
  const __m128i byFour = _mm_set_epi64x(static_cast<int64_t>(powerOfX(576)), static_cast<int64_t>(powerOfX(512)));
  __m128i folded = _mm_xor_si128(blockAt(p), _mm_set_epi64x(static_cast<int64_t>(uint64_t{crc} << 48), 0));
  size_t k = 1;
  // Four lanes at once, each block folded into the lane four blocks back,
  // as the multiplications overlap; then the lanes into one.
  if (blocks >= 8) {
    __m128i lanes[4] = {folded, blockAt(p + 16), blockAt(p + 32), blockAt(p + 48)};
    for (k = 4; k + 4 <= blocks; k += 4)
      for (int lane = 0; lane < 4; ++lane)
        lanes[lane] = _mm_xor_si128(fold(lanes[lane], byFour), blockAt(p + 16 * (k + lane)));
    folded = lanes[0];
    for (int lane = 1; lane < 4; ++lane) folded = _mm_xor_si128(fold(folded, byOne), lanes[lane]);
  }
  for (; k < blocks; ++k) folded = _mm_xor_si128(fold(folded, byOne), blockAt(p + 16 * k));
  // Its 16 bytes, first the highest, through the tables.
  alignas(16) unsigned char bytes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), folded);
  std::reverse(bytes, bytes + 16);
  return crcSlice(0, bytes);
}

bool hasCarrylessMultiply() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  return has;
}

#endif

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

// What tells texts apart within a run, 64 bits: four lanes of
// multiply-rotate steps over 32 bytes at a time, each lane independent of
// the others so that the steps overlap, then the lanes, the length and the
// last bytes mixed in, and the result spread. Unlike a CRC, a short change
// anywhere moves every bit of it.
uint64_t textHash(std::string_view text) {
  constexpr uint64_t prime1 = 0x9E3779B185EBCA87, prime2 = 0xC2B2AE3D27D4EB4F, prime3 = 0x165667B19E3779F9;
  const auto rotate = [](uint64_t value, int bits) { return value << bits | value >> (64 - bits); };
  const auto load = [](const char* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
  };
  const auto step = [&](uint64_t lane, uint64_t value) { return rotate(lane + value * prime2, 31) * prime1; };
  const char* p = text.data();
  size_t left = text.size();
  uint64_t lanes[4] = {prime1 + prime2, prime2, 0, 0 - prime1};
  for (; left >= 32; left -= 32, p += 32)
    for (int lane = 0; lane < 4; ++lane) lanes[lane] = step(lanes[lane], load(p + 8 * lane));
  uint64_t hash = rotate(lanes[0], 1) + rotate(lanes[1], 7) + rotate(lanes[2], 12) + rotate(lanes[3], 18);
  for (const uint64_t lane : lanes) hash = (hash ^ step(0, lane)) * prime1 + prime3;
  hash += text.size();
  for (; left >= 8; left -= 8, p += 8) hash = rotate(hash ^ step(0, load(p)), 27) * prime1 + prime3;
  for (; left > 0; --left, ++p) hash = rotate(hash ^ static_cast<unsigned char>(*p) * prime3, 11) * prime1;
  hash ^= hash >> 33;
  hash *= prime2;
  hash ^= hash >> 29;
  hash *= prime3;
  return hash ^ hash >> 32;
}

}  // namespace

uint16_t crc16Tables(uint16_t crc, std::string_view bytes) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t left = bytes.size();
  for (; left >= sliceBytes; left -= sliceBytes, p += sliceBytes) crc = crcSlice(crc, p);
  for (; left > 0; --left) crc = crcByte(crc, *p++);
  return crc;
}

uint16_t crc16(uint16_t crc, std::string_view bytes) {
#if defined(__x86_64__)
  // Where the processor multiplies without carries, long runs take that
  // way, their last bytes the tables'.
  if (bytes.size() >= 256 && hasCarrylessMultiply()) {
    const size_t blocks = bytes.size() / 16;
    crc = crcOfBlocks(crc, reinterpret_cast<const unsigned char*>(bytes.data()), blocks);
    bytes.remove_prefix(blocks * 16);
  }
#endif
  return crc16Tables(crc, bytes);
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
  const bool bare = hasBareLineFeed(text);
  if (bareLineFeeds) *bareLineFeeds = bare;
  if (!bare) return textHash(text);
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
  return textHash(withCrLf);
}
