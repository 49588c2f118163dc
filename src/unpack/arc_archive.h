// ARC archives, as FTN networks packed their editions before ZIP
// (NODELIST.A##): a run of members, each a header and its packed bytes,
// ended by 0x1A 0x00. Read here, since no library reads them: stored,
// packed (run-length), squeezed (Huffman), crunched (LZW of 9 to 12 bits)
// and squashed (LZW of 9 to 13 bits). Every size is bounded by the largest
// edition, and every step by the bytes it reads or makes.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

struct ArcMember {
  std::string name;
  int method = 0;
  size_t offset = 0;  // of its packed bytes in the archive
  uint32_t storedSize = 0;
  uint32_t size = 0;  // unpacked
  uint16_t crc = 0;   // CRC-16/ARC of the unpacked bytes
  time_t modified = 0;
  bool dated = false;  // its DOS time is one a date can show
};

// The members, in the archive's order; false with the reason where a header
// runs past the archive's end or states what no archive holds.
bool listArcMembers(std::string_view archive, std::vector<ArcMember>& members, std::string& reason);

// A member's bytes, at most `most` of them where only its head is wanted
// (its CRC is then not checked); false with the reason where its method
// is not read here, its packed bytes are damaged, it would make more than
// the largest edition, or its CRC differs.
bool unpackArcMember(std::string_view archive, const ArcMember& member, std::string& bytes, std::string& reason,
                     size_t most = SIZE_MAX);

// The CRC-16 of ARC (polynomial 0xA001 reflected, initial value 0).
uint16_t arcCrc(std::string_view bytes);
