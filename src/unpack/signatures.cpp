#include "unpack/signatures.h"

#include <string>

#include <sys/types.h>

// 0x1A, a method byte of 1 to 11, a file name of 1 to 12 printable characters ended by a NUL.
bool isArc(std::string_view packed) {
  unsigned char head[16] = {};
  const ssize_t n = static_cast<ssize_t>(packed.copy(reinterpret_cast<char*>(head), sizeof head));
  if (n < 4 || head[0] != 0x1A || head[1] < 1 || head[1] > 11) return false;
  ssize_t k = 2;
  while (k < n && k < 15 && head[k] > 0x20 && head[k] < 0x7F) ++k;
  return k > 2 && k < n && head[k] == 0;
}

const char* unreadableFormat(std::string_view packed) {
  if (packed.size() >= 2 && static_cast<unsigned char>(packed[0]) == 0x60 &&
      static_cast<unsigned char>(packed[1]) == 0xEA)
    return "it is an ARJ archive, which ZELKA does not unpack; unpack it with arj";
  return nullptr;
}

bool mayBePacked(std::string_view bytes) {
  const auto at = [&](size_t offset, std::string_view signature) {
    return bytes.size() >= offset + signature.size() && bytes.substr(offset, signature.size()) == signature;
  };
  using namespace std::string_view_literals;
  static constexpr std::string_view atStart[] = {
      "PK\3\4"sv,    // ZIP
      "PK\5\6"sv,    // an empty ZIP
      "\x1F\x8B"sv,  // gzip
      "BZh"sv,       // bzip2
      "\xFD"
      "7zXZ\0"sv,              // xz
      "\x5D\0\0"sv,            // lzma
      "\x28\xB5\x2F\xFD"sv,    // zstd
      "\x04\x22\x4D\x18"sv,    // lz4
      "\x02\x21\x4C\x18"sv,    // lz4, its legacy frame
      "\x1F\x9D"sv,            // compress
      "7z\xBC\xAF\x27\x1C"sv,  // 7z
      "Rar!\x1A\x07"sv,        // RAR
      "MSCF"sv,                // cab
      "\x60\xEA"sv,            // ARJ
      "070701"sv,              // cpio, new ASCII
      "070702"sv,              // cpio, new ASCII with CRC
      "070707"sv,              // cpio, old ASCII
      "\xC7\x71"sv,            // cpio, old binary
      "\x71\xC7"sv,            // cpio, old binary, other byte order
      "!<arch>\n"sv,           // ar
      "xar!"sv,                // xar
      "WARC/"sv,               // WARC
  };
  for (std::string_view signature : atStart)
    if (at(0, signature)) return true;
  return at(2, "-lh") || at(2, "-lz") ||  // LHA
         at(257, "ustar") ||              // tar
         at(32769, "CD001") ||            // ISO 9660
         isArc(bytes) || unreadableFormat(bytes) != nullptr;
}
