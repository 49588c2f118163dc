#include "unpack/arc_archive.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "nodelist/edition.h"

namespace {

constexpr unsigned char arcMark = 0x1A;
constexpr unsigned char repeatMark = 0x90;  // the run-length escape

uint32_t little32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t k = 0; k < 4; ++k) value |= uint32_t{static_cast<unsigned char>(bytes[at + k])} << (8 * k);
  return value;
}

uint16_t little16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// A DOS date and time, as a ZIP member's is read: local time.
bool dosTime(uint16_t date, uint16_t time, time_t& result) {
  tm when{};
  when.tm_year = (date >> 9) + 80;
  when.tm_mon = ((date >> 5) & 0x0F) - 1;
  when.tm_mday = date & 0x1F;
  when.tm_hour = time >> 11;
  when.tm_min = (time >> 5) & 0x3F;
  when.tm_sec = (time & 0x1F) * 2;
  when.tm_isdst = -1;
  if (date == 0 || when.tm_mon < 0 || when.tm_mon > 11 || when.tm_mday == 0) return false;
  result = mktime(&when);
  return result != static_cast<time_t>(-1);
}

// What the unpacking makes, bounded by the largest edition and by what
// the caller wants of it.
struct Output {
  std::string& bytes;
  size_t most;
  size_t room;  // what it may hold: the bound and one repeat
  // Room for what the member likely makes (its stated size, within what its
  // packed bytes can make), and the bound's at once where that is more
  // than half of it. A string left to double would hold twice what an
  // edition may be, 512 MiB; grown from at most half the bound straight to
  // it, it never passes it. The system backs the room only as it is
  // written.
  Output(std::string& into, size_t bound, size_t likely) : bytes(into), most(bound), room(bound + 256) {
    bytes.reserve(likely + 256 > room / 2 ? room : likely + 256);
  }
  bool full() const { return bytes.size() >= most; }
  void makeRoom(size_t extra) {
    if (bytes.size() + extra > bytes.capacity()) bytes.reserve(room);
  }
  void put(unsigned char byte) {
    makeRoom(1);
    bytes += static_cast<char>(byte);
  }
  void repeat(size_t count, unsigned char byte) {
    makeRoom(count);
    bytes.append(count, static_cast<char>(byte));
  }
};

// Undoes the run-length step: 0x90 N repeats the byte before it N - 1
// more times, 0x90 0 is a 0x90 itself.
struct RunLength {
  Output& out;
  bool escaped = false;
  unsigned char last = 0;
  bool tooLarge = false;

  void put(unsigned char byte) {
    if (escaped) {
      escaped = false;
      if (byte == 0) {
        out.put(repeatMark);
      } else if (out.bytes.size() + byte - 1 > largestEdition) {
        tooLarge = true;
      } else {
        out.repeat(byte - 1u, last);
      }
      return;
    }
    if (byte == repeatMark) {
      escaped = true;
      return;
    }
    out.put(byte);
    last = byte;
  }
};

// Squeezed: a Huffman tree of at most 256 nodes, each two 16-bit children
// (below zero: the leaf -(child + 1); leaf 256 ends), then the codes, bit
// by bit from each byte's lowest.
bool unsqueeze(std::string_view packed, RunLength& runs, std::string& reason) {
  if (packed.size() < 2) return true;
  const size_t nodes = little16(packed, 0);
  if (nodes > 256 || packed.size() < 2 + 4 * nodes) {
    reason = "it is damaged (its Huffman tree is no tree)";
    return false;
  }
  std::vector<std::array<int16_t, 2>> tree(nodes);
  for (size_t k = 0; k < nodes; ++k)
    for (size_t side = 0; side < 2; ++side) {
      tree[k][side] = static_cast<int16_t>(little16(packed, 2 + 4 * k + 2 * side));
      if (tree[k][side] >= static_cast<int>(nodes) || tree[k][side] < -257) {
        reason = "it is damaged (its Huffman tree is no tree)";
        return false;
      }
    }
  if (nodes == 0) return true;
  size_t node = 0;
  for (size_t at = 2 + 4 * nodes; at < packed.size(); ++at) {
    const unsigned char byte = static_cast<unsigned char>(packed[at]);
    for (int bit = 0; bit < 8; ++bit) {
      const int16_t child = tree[node][(byte >> bit) & 1];
      if (child >= 0) {
        node = static_cast<size_t>(child);
        continue;
      }
      const int leaf = -(child + 1);
      if (leaf == 256) return true;
      runs.put(static_cast<unsigned char>(leaf));
      if (runs.tooLarge || runs.out.full()) return true;
      node = 0;
    }
  }
  return true;
}

// The codes of LZW as compress writes them: from each byte's lowest bit,
// read in groups of as many bytes as a code has bits; a group is left
// where the codes widen or the table is cleared.
struct CodeReader {
  std::string_view packed;
  size_t at = 0;  // the next group's first byte
  int bits = 9, maxBits = 12;
  uint32_t maxCode = 511, freeCode = 257;
  bool cleared = false;
  unsigned char group[16] = {};
  size_t groupBits = 0, offset = 0;

  // The next code; false at the end.
  bool next(uint32_t& code) {
    if (cleared || offset >= groupBits || freeCode > maxCode) {
      if (freeCode > maxCode) {
        ++bits;
        maxCode = bits == maxBits ? uint32_t{1} << maxBits : (uint32_t{1} << bits) - 1;
      }
      if (cleared) {
        bits = 9;
        maxCode = 511;
        cleared = false;
      }
      const size_t size = std::min<size_t>(static_cast<size_t>(bits), packed.size() - at);
      if (size == 0) return false;
      std::copy_n(packed.data() + at, size, reinterpret_cast<char*>(group));
      at += size;
      offset = 0;
      groupBits = size * 8 - static_cast<size_t>(bits - 1);
      if (size * 8 < static_cast<size_t>(bits)) return false;
    }
    code = 0;
    for (int k = 0; k < bits; ++k) {
      const size_t bit = offset + static_cast<size_t>(k);
      code |= uint32_t{(group[bit >> 3] >> (bit & 7)) & 1u} << k;
    }
    offset += static_cast<size_t>(bits);
    return true;
  }
};

// LZW of 9 to `maxBits` bits, code 256 clearing the table, as compress in
// its block mode; each byte made goes to `put`.
template <typename Put>
bool unLzw(std::string_view packed, int maxBits, Put put, std::string& reason) {
  const uint32_t limit = uint32_t{1} << maxBits;
  std::vector<uint16_t> prefix(limit);
  std::vector<unsigned char> suffix(limit);
  for (uint32_t k = 0; k < 256; ++k) suffix[k] = static_cast<unsigned char>(k);
  std::vector<unsigned char> stack;
  stack.reserve(limit);
  CodeReader reader{packed};
  reader.maxBits = maxBits;
  uint32_t code = 0;
  if (!reader.next(code)) return true;
  if (code > 255) {
    reason = "it is damaged (an LZW code out of range)";
    return false;
  }
  uint32_t old = code;
  unsigned char first = static_cast<unsigned char>(code);
  if (!put(first)) return true;
  while (reader.next(code)) {
    if (code == 256) {
      reader.cleared = true;
      reader.freeCode = 256;
      if (!reader.next(code)) break;
    }
    const uint32_t read = code;
    if (code > reader.freeCode || (code == reader.freeCode && code >= limit)) {
      reason = "it is damaged (an LZW code out of range)";
      return false;
    }
    stack.clear();
    if (code == reader.freeCode) {
      stack.push_back(first);
      code = old;
    }
    while (code >= 256) {
      if (stack.size() >= limit) {
        reason = "it is damaged (an LZW code out of range)";
        return false;
      }
      stack.push_back(suffix[code]);
      code = prefix[code];
    }
    first = suffix[code];
    stack.push_back(first);
    for (size_t k = stack.size(); k-- > 0;)
      if (!put(stack[k])) return true;
    if (reader.freeCode < limit) {
      prefix[reader.freeCode] = static_cast<uint16_t>(old);
      suffix[reader.freeCode] = first;
      ++reader.freeCode;
    }
    old = read;
  }
  return true;
}

}  // namespace

uint16_t arcCrc(std::string_view bytes) {
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> entries{};
    for (unsigned byte = 0; byte < 256; ++byte) {
      uint16_t crc = static_cast<uint16_t>(byte);
      for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
      entries[byte] = crc;
    }
    return entries;
  }();
  uint16_t crc = 0;
  for (char c : bytes) crc = static_cast<uint16_t>((crc >> 8) ^ table[(crc ^ static_cast<unsigned char>(c)) & 0xFF]);
  return crc;
}

bool listArcMembers(std::string_view archive, std::vector<ArcMember>& members, std::string& reason) {
  for (size_t at = 0;;) {
    if (at + 2 > archive.size() || static_cast<unsigned char>(archive[at]) != arcMark) {
      reason = "it is damaged (an ARC header is missing)";
      return false;
    }
    const int method = static_cast<unsigned char>(archive[at + 1]);
    if (method == 0) return true;
    const size_t header = method == 1 ? 25 : 29;
    if (at + header > archive.size()) {
      reason = "it is damaged (an ARC header is cut short)";
      return false;
    }
    ArcMember& member = members.emplace_back();
    const std::string_view name = archive.substr(at + 2, 13);
    member.name = std::string(name.substr(0, name.find('\0')));
    member.method = method;
    member.storedSize = little32(archive, at + 15);
    member.size = method == 1 ? member.storedSize : little32(archive, at + 25);
    member.dated = dosTime(little16(archive, at + 19), little16(archive, at + 21), member.modified);
    member.crc = little16(archive, at + 23);
    member.offset = at + header;
    if (member.storedSize > archive.size() - member.offset) {
      reason = "it is damaged (member " + member.name + " runs past the archive's end)";
      return false;
    }
    at = member.offset + member.storedSize;
  }
}

bool unpackArcMember(std::string_view archive, const ArcMember& member, std::string& bytes, std::string& reason,
                     size_t most) {
  const std::string_view packed = archive.substr(member.offset, member.storedSize);
  bytes.clear();
  // What a member likely makes: its stated size, and rarely more than 127
  // bytes a packed byte (a run's two bytes make 254). A header that lies,
  // or a member that makes more, grows the room once.
  const size_t bound = std::min<size_t>(most, largestEdition + 1);
  Output out(bytes, bound, std::min<size_t>({member.size, size_t{member.storedSize} * 127 + 4096, bound}));
  RunLength runs{out};
  bool read = true;
  switch (member.method) {
    case 1:
    case 2:
      bytes.assign(packed.substr(0, out.most));
      break;
    case 3:
      for (char c : packed) {
        runs.put(static_cast<unsigned char>(c));
        if (runs.tooLarge || out.full()) break;
      }
      break;
    case 4:
      read = unsqueeze(packed, runs, reason);
      break;
    case 8:
      if (packed.empty() || packed[0] < 9 || packed[0] > 12) {
        reason = "it is damaged (its LZW codes are of no size ARC writes)";
        return false;
      }
      read = unLzw(
          packed.substr(1), packed[0],
          [&](unsigned char byte) {
            runs.put(byte);
            return !runs.tooLarge && !out.full();
          },
          reason);
      break;
    case 9:
      read = unLzw(
          packed, 13,
          [&](unsigned char byte) {
            out.put(byte);
            return !out.full();
          },
          reason);
      break;
    default:
      reason = "it uses ARC method " + std::to_string(member.method) + ", which ZELKA does not unpack";
      return false;
  }
  if (!read) return false;
  if (runs.tooLarge || bytes.size() > largestEdition) {
    reason = "its edition is larger than 256 MiB";
    return false;
  }
  if (most != SIZE_MAX) {
    if (bytes.size() > most) bytes.resize(most);
    return true;
  }
  const uint16_t computed = arcCrc(bytes);
  if (computed != member.crc) {
    char text[64];
    std::snprintf(text, sizeof text, " is damaged (CRC %04X stored, %04X computed)", member.crc, computed);
    reason = "member " + member.name + text;
    return false;
  }
  return true;
}
