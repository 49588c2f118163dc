#include "unpack/packed_edition.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "nodelist/edition.h"
#include "unpack/arc_archive.h"
#include "unpack/libarchive_reader.h"
#include "unpack/members.h"
#include "unpack/signatures.h"

namespace {

// The most a gzip stream may inflate to while it is checked: four times the
// largest edition leaves room for an archive's other members.
constexpr uint64_t mostGzipBytes = 4 * largestEdition;

enum class GzipCheck { NotGzip, Passes, Fails, TooLarge };

// Inflates a gzip stream, member after member, and checks each member's
// trailer (its CRC-32 and its length), which libarchive does not. Bytes
// after the last member that begin no other are left alone, as gzip does.
GzipCheck checkGzip(std::string_view packed) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(packed.data());
  if (packed.size() < 2 || bytes[0] != 0x1f || bytes[1] != 0x8b) return GzipCheck::NotGzip;
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  std::vector<unsigned char> out(archiveBlock);
  stream.next_in = const_cast<unsigned char*>(bytes);
  stream.avail_in = static_cast<uInt>(packed.size());
  uint64_t inflated = 0;
  GzipCheck result = GzipCheck::Passes;
  for (;;) {
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_NO_FLUSH);
    inflated += out.size() - stream.avail_out;
    if (inflated > mostGzipBytes) {
      result = GzipCheck::TooLarge;
      break;
    }
    if (status == Z_STREAM_END) {
      if (stream.avail_in >= 2 && stream.next_in[0] == 0x1f && stream.next_in[1] == 0x8b &&
          inflateReset(&stream) == Z_OK)
        continue;
      break;
    }
    // A damaged stream, or one that ends before its trailer.
    if (status != Z_OK || (stream.avail_in == 0 && stream.avail_out != 0)) {
      result = GzipCheck::Fails;
      break;
    }
  }
  inflateEnd(&stream);
  return result;
}

// An ARC archive: its members listed, each one's head unpacked to tell
// what it is, then the member chosen as any archive's is, unpacked whole
// and its CRC checked.
Unpacking unpackArc(std::string_view packed, const std::string& path, Unpacked& member, std::string& reason) {
  std::vector<ArcMember> arcMembers;
  if (!listArcMembers(packed, arcMembers, reason)) return Unpacking::Failed;
  if (arcMembers.size() > mostEntries) {
    reason = "it holds more than " + std::to_string(mostEntries) + " entries";
    return Unpacking::Failed;
  }
  std::vector<ArchiveMember> members;
  for (size_t k = 0; k < arcMembers.size(); ++k) {
    const ArcMember& arc = arcMembers[k];
    std::string head;
    if (!unpackArcMember(packed, arc, head, reason, memberHead)) return Unpacking::Failed;
    members.push_back({arc.name, k, arc.dated ? arc.modified : time_t{0}, isEditionHead(head), beginsAsNodelist(head)});
  }
  size_t chosen = 0;
  bool noEdition = false;
  if (!chooseMember(members, path, chosen, reason, noEdition))
    return noEdition ? Unpacking::NoEdition : Unpacking::Failed;
  if (!unpackArcMember(packed, arcMembers[chosen], member.bytes, reason)) return Unpacking::Failed;
  if (member.bytes.empty()) {
    reason = "its edition is empty";
    return Unpacking::Failed;
  }
  member.dated = arcMembers[chosen].dated;
  member.modified = arcMembers[chosen].modified;
  return Unpacking::Unpacked;
}

}  // namespace

Unpacking unpackEditionHere(std::string_view packed, const std::string& path, Unpacked& member, std::string& reason) {
  if (const char* unreadable = unreadableFormat(packed)) {
    reason = unreadable;
    return Unpacking::Failed;
  }
  if (isArc(packed)) return unpackArc(packed, path, member, reason);
  switch (checkGzip(packed)) {
    case GzipCheck::Fails:
      reason = "it is damaged (its gzip check fails)";
      return Unpacking::Failed;
    case GzipCheck::TooLarge:
      reason = "it is too large to unpack";
      return Unpacking::Failed;
    case GzipCheck::NotGzip:
    case GzipCheck::Passes:
      break;
  }
  return unpackWithLibarchive(packed, path, member, reason);
}
