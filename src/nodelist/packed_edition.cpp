#include "nodelist/packed_edition.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/letter_case.h"
#include "nodelist/arc_archive.h"
#include "nodelist/edition.h"
#include "nodelist/line.h"
#include "nodelist/nodediff.h"
#include "platform/files.h"
#include "platform/library.h"

namespace {

// The unpacked text is taken in blocks of this size.
constexpr size_t archiveBlock = 64 * 1024;
// At most so many members are named in a reason.
constexpr size_t namedMembers = 10;
// An archive of more entries is refused.
constexpr size_t mostEntries = 10000;
// What the unpacking child may use beyond what it starts with.
constexpr rlim_t childAddressSpace = rlim_t{1} << 30;
constexpr rlim_t childSeconds = 60;

// libarchive is loaded when an edition is to be unpacked, and only then:
// the libraries it brings (XML, ICU, the C++ runtime, every compressor) would
// otherwise add their loading to the start of every comparison of two bare
// editions. Its calls are looked up once by name, each typed as its header
// declares it and named as it is there (archive_errno would not do as
// "errno").
// clang-format off
#define ZELKA_ARCHIVE_CALLS(X) \
  X(, archive_entry_filetype) \
  X(, archive_entry_is_encrypted) \
  X(, archive_entry_mtime) \
  X(, archive_entry_mtime_is_set) \
  X(, archive_entry_pathname) \
  X(, archive_entry_size) \
  X(, archive_entry_size_is_set) \
  X(, archive_errno) \
  X(, archive_error_string) \
  X(, archive_filter_code) \
  X(, archive_filter_count) \
  X(, archive_read_data) \
  X(, archive_read_free) \
  X(, archive_read_new) \
  X(, archive_read_next_header) \
  X(, archive_read_open_memory) \
  X(, archive_read_support_filter_all) \
  X(, archive_read_support_format_7zip) \
  X(, archive_read_support_format_ar) \
  X(, archive_read_support_format_cab) \
  X(, archive_read_support_format_cpio) \
  X(, archive_read_support_format_iso9660) \
  X(, archive_read_support_format_lha) \
  X(, archive_read_support_format_rar) \
  X(, archive_read_support_format_rar5) \
  X(, archive_read_support_format_raw) \
  X(, archive_read_support_format_tar) \
  X(, archive_read_support_format_warc) \
  X(, archive_read_support_format_xar) \
  X(, archive_read_support_format_zip)
// clang-format on

ZELKA_LIBRARY(ArchiveCalls, la, loadArchive, "libarchive.so." LIBARCHIVE_SOVERSION, ZELKA_ARCHIVE_CALLS)

using Archive = std::unique_ptr<archive, int (*)(archive*)>;

// libarchive's code for "Unrecognized archive format" on Linux.
constexpr int unrecognizedFormat = EILSEQ;

// A reader of every archive format libarchive knows but raw data, empty
// files and mtree texts, which would take any file for an archive; or, for
// a compressed file that holds no archive, of its raw data. Opening it
// recognises the format; `result` is libarchive's.
Archive openArchive(std::string_view packed, bool raw, int& result) {
  Archive reader(la().archive_read_new(), la().archive_read_free);
  result = ARCHIVE_FATAL;
  if (!reader) throw std::bad_alloc();
  archive* a = reader.get();
  la().archive_read_support_filter_all(a);
  if (raw) {
    la().archive_read_support_format_raw(a);
  } else {
    la().archive_read_support_format_7zip(a);
    la().archive_read_support_format_ar(a);
    la().archive_read_support_format_cab(a);
    la().archive_read_support_format_cpio(a);
    la().archive_read_support_format_iso9660(a);
    la().archive_read_support_format_lha(a);
    la().archive_read_support_format_rar(a);
    la().archive_read_support_format_rar5(a);
    la().archive_read_support_format_tar(a);
    la().archive_read_support_format_warc(a);
    la().archive_read_support_format_xar(a);
    la().archive_read_support_format_zip(a);
  }
  result = la().archive_read_open_memory(a, packed.data(), packed.size());
  return reader;
}

// A header was read (possibly with a warning).
bool gotHeader(int result) { return result == ARCHIVE_OK || result == ARCHIVE_WARN; }

std::string errorOf(archive* a) {
  const char* text = la().archive_error_string(a);
  return text && *text ? text : "the archive is damaged";
}

// ARC, which libarchive does not read and ZELKA does: 0x1A, a method byte
// of 1 to 11, a file name of 1 to 12 printable characters ended by a NUL.
bool isArc(std::string_view packed) {
  unsigned char head[16] = {};
  const ssize_t n = static_cast<ssize_t>(packed.copy(reinterpret_cast<char*>(head), sizeof head));
  if (n < 4 || head[0] != 0x1A || head[1] < 1 || head[1] > 11) return false;
  ssize_t k = 2;
  while (k < n && k < 15 && head[k] > 0x20 && head[k] < 0x7F) ++k;
  return k > 2 && k < n && head[k] == 0;
}

// ARJ, which no library here reads, by its first bytes.
const char* unreadableFormat(std::string_view packed) {
  if (packed.size() >= 2 && static_cast<unsigned char>(packed[0]) == 0x60 &&
      static_cast<unsigned char>(packed[1]) == 0xEA)
    return "it is an ARJ archive, which ZELKA does not unpack; unpack it with arj";
  return nullptr;
}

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

struct Member {
  std::string name;
  size_t position = 0;              // among the archive's entries
  time_t modified = 0;              // as the archive records it; 0 where it records none, or none a date can show
  bool edition = false;             // its first bytes are a nodelist's, not a nodediff's
  bool nodelistOrNodediff = false;  // its first bytes are an edition's or a nodediff's, or it is encrypted
};

// How much of a member tells what it holds.
constexpr size_t memberHead = 4096;

// Whether a text's first bytes read as a nodelist's do: a comment or a
// nodelist line's start, and no NUL or control byte but TAB, CR, LF and
// Ctrl-Z, as no archive's or compressed file's head holds (a tar or an LHA
// header fails that).
bool beginsAsNodelist(std::string_view head) {
  if (head.empty()) return false;
  const LineHead line = lineHead(head);
  const bool nodelistStart = head[0] == ';' || head[0] == ',' || (line.hasComma && isNodelistKeyword(line.keyword));
  if (!nodelistStart) return false;
  return std::none_of(head.begin(), head.end(), [](char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n' && byte != 0x1A;
  });
}

// Whether a member's first bytes are a nodelist's, not a nodediff's.
bool isEditionHead(std::string_view head) { return beginsAsNodelist(head) && !isNodediff(head); }

// The first bytes of the entry the archive stands at.
std::string headOf(archive* a) {
  std::string head(memberHead, '\0');
  size_t got = 0;
  while (got < head.size()) {
    const la_ssize_t n = la().archive_read_data(a, head.data() + got, head.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  head.resize(got);
  return head;
}

// A stem without the " (N)" or "(N)" (N of one to three digits) that a
// copy's name ends in.
std::string withoutCopySuffix(const std::string& stem) {
  if (stem.size() < 3 || stem.back() != ')') return stem;
  const size_t open = stem.rfind('(');
  const size_t digits = open == std::string::npos ? 0 : stem.size() - open - 2;
  if (digits < 1 || digits > 3 || stem.find_first_not_of("0123456789", open + 1) != stem.size() - 1) return stem;
  const size_t end = open > 0 && stem[open - 1] == ' ' ? open - 1 : open;
  return end == 0 ? stem : stem.substr(0, end);
}

// The member that is the edition: the only regular file, or the one named
// as the network names its edition within the archive: the archive's stem,
// a dot and three digits that end in the last two characters of its
// extension (FSXNET.Z00 holds FSXNET.100). Of several that fit, the one the
// archive records as the newest: real archives keep last year's beside this
// year's. A copy's suffix, as browsers and file managers add it ("TQWNET
// (1).Z36"), is no part of the stem. Where none fits, the only member whose
// first bytes are a nodelist's. `noEdition`: no member begins as an
// edition or a nodediff does.
bool chooseMember(const std::vector<Member>& members, const std::string& archivePath, size_t& chosen,
                  std::string& reason, bool& noEdition) {
  if (members.empty()) {
    reason = "the archive holds no file";
    return false;
  }
  if (members.size() == 1) {
    chosen = 0;
    return true;
  }
  const std::string base = baseNameOf(archivePath);
  const size_t dot = base.rfind('.');
  const std::string stem = withoutCopySuffix(dot == std::string::npos ? base : base.substr(0, dot));
  const std::string extension = dot == std::string::npos ? "" : base.substr(dot + 1);
  std::vector<size_t> fitting;
  for (size_t k = 0; k < members.size(); ++k) {
    const std::string name = baseNameOf(members[k].name);
    if (extension.size() < 2 || name.size() != stem.size() + 4) continue;
    const char digit = name[stem.size() + 1];
    if (equalIgnoringCase(name.substr(0, stem.size()), stem) && name[stem.size()] == '.' && digit >= '0' &&
        digit <= '9' && equalIgnoringCase(name.substr(stem.size() + 2), extension.substr(extension.size() - 2)))
      fitting.push_back(k);
  }
  if (fitting.empty()) {
    for (size_t k = 0; k < members.size(); ++k)
      if (members[k].edition) fitting.push_back(k);
    noEdition = std::none_of(members.begin(), members.end(), [](const Member& m) { return m.nodelistOrNodediff; });
    if (fitting.size() == 1) {
      chosen = fitting[0];
      return true;
    }
    fitting.clear();
  }
  if (!fitting.empty()) {
    size_t newest = fitting[0];
    bool shared = false;
    for (size_t k : fitting) {
      if (members[k].modified > members[newest].modified) {
        newest = k;
        shared = false;
      } else if (k != newest && members[k].modified == members[newest].modified) {
        shared = true;
      }
    }
    if (!shared) {
      chosen = newest;
      return true;
    }
  }
  reason = fitting.empty() ? "no member is the edition: " : "more than one member is the edition: ";
  for (size_t k = 0; k < members.size() && k < namedMembers; ++k) reason += (k ? ", " : "") + members[k].name;
  if (members.size() > namedMembers) reason += ", ...";
  return false;
}

// Reads the entry's data, or what is left of it, onto `bytes`, refusing the
// whole beyond the largest edition.
bool readMember(archive* a, archive_entry* entry, std::string& bytes, std::string& reason) {
  const std::string tooLarge = "its edition is larger than 256 MiB";
  if (la().archive_entry_size_is_set(entry)) {
    const int64_t size = la().archive_entry_size(entry);
    if (size > static_cast<int64_t>(largestEdition)) {
      reason = tooLarge;
      return false;
    }
    if (size > 0) bytes.reserve(static_cast<size_t>(size));
  }
  char block[archiveBlock];
  for (;;) {
    const la_ssize_t n = la().archive_read_data(a, block, sizeof block);
    if (n == 0) return true;
    if (n < 0) {
      reason = la().archive_entry_is_encrypted(entry) ? "its edition is encrypted" : errorOf(a);
      return false;
    }
    if (bytes.size() + static_cast<size_t>(n) > largestEdition) {
      reason = tooLarge;
      return false;
    }
    bytes.append(block, static_cast<size_t>(n));
  }
}

// The time the archive records for an entry, where it records one that a
// date can show: from 1970 to the end of 9999 (a hostile tar's 2^40 seconds
// is no date).
bool recordedTime(archive_entry* entry, time_t& modified) {
  constexpr int64_t endOf9999 = 253'402'300'799;
  if (!la().archive_entry_mtime_is_set(entry)) return false;
  const int64_t seconds = la().archive_entry_mtime(entry);
  if (seconds < 0 || seconds > endOf9999) return false;
  modified = static_cast<time_t>(seconds);
  return true;
}

// The entry's data becomes the edition's text, dated as the archive
// records it, else as the archive file is.
Unpacking takeMember(Unpacked& member, archive* a, archive_entry* entry, std::string& reason) {
  std::string bytes;
  if (!readMember(a, entry, bytes, reason)) return Unpacking::Failed;
  if (bytes.empty()) {
    reason = "its edition is empty";
    return Unpacking::Failed;
  }
  member.dated = recordedTime(entry, member.modified);
  member.bytes = std::move(bytes);
  return Unpacking::Unpacked;
}

Unpacking failed(archive* a, std::string& reason) {
  reason = errorOf(a);
  return Unpacking::Failed;
}

// A compressed file that holds no archive: its data is the edition.
Unpacking unpackCompressed(std::string_view packed, Unpacked& member, std::string& reason) {
  int opened;
  Archive reader = openArchive(packed, true, opened);
  archive* a = reader.get();
  archive_entry* entry = nullptr;
  if (!gotHeader(opened) || !gotHeader(la().archive_read_next_header(a, &entry))) return failed(a, reason);
  return takeMember(member, a, entry, reason);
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
  std::vector<Member> members;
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
  if (!loadArchive(reason)) return Unpacking::Failed;
  int opened;
  Archive reader = openArchive(packed, false, opened);
  archive* a = reader.get();
  if (!gotHeader(opened)) {
    if (la().archive_errno(a) != unrecognizedFormat) return failed(a, reason);
    // No archive. A compression filter makes it a compressed edition; with
    // none it is a bare edition, read where it stands.
    const bool compressed = la().archive_filter_count(a) > 1 || la().archive_filter_code(a, 0) != ARCHIVE_FILTER_NONE;
    return compressed ? unpackCompressed(packed, member, reason) : Unpacking::Bare;
  }
  // The members, then the one that is the edition, read in a second pass.
  // The first member that reads as an edition is read whole as it is met:
  // most archives hold one, and are then read once.
  std::vector<Member> members;
  Unpacked first;
  size_t firstPosition = SIZE_MAX;
  bool firstTried = false;
  archive_entry* entry = nullptr;
  int result = la().archive_read_next_header(a, &entry);
  for (size_t position = 0; gotHeader(result); ++position) {
    // A few MB of empty entries must not cost gigabytes.
    if (position == mostEntries) {
      reason = "it holds more than " + std::to_string(mostEntries) + " entries";
      return Unpacking::Failed;
    }
    const char* name = la().archive_entry_pathname(entry);
    time_t modified = 0;
    if (la().archive_entry_filetype(entry) == AE_IFREG) {
      const bool encrypted = la().archive_entry_is_encrypted(entry);
      const std::string head = encrypted ? std::string() : headOf(a);
      const bool edition = !encrypted && isEditionHead(head);
      const bool dated = recordedTime(entry, modified);
      members.push_back(
          {name ? name : "", position, dated ? modified : time_t{0}, edition, encrypted || beginsAsNodelist(head)});
      if (edition && !firstTried) {
        // The rest of it after its head, within the largest edition.
        std::string whole = head, ignored;
        if (readMember(a, entry, whole, ignored)) {
          first.bytes = std::move(whole);
          first.modified = modified;
          first.dated = dated;
          firstPosition = position;
        }
        firstTried = true;
      }
    }
    result = la().archive_read_next_header(a, &entry);
  }
  if (result != ARCHIVE_EOF) return failed(a, reason);
  size_t chosen = 0;
  bool noEdition = false;
  if (!chooseMember(members, path, chosen, reason, noEdition))
    return noEdition ? Unpacking::NoEdition : Unpacking::Failed;
  if (members[chosen].position == firstPosition) {
    member = std::move(first);
    return Unpacking::Unpacked;
  }
  reader.reset();
  reader = openArchive(packed, false, opened);
  a = reader.get();
  if (!gotHeader(opened)) return failed(a, reason);
  for (size_t position = 0; position <= members[chosen].position; ++position)
    if (!gotHeader(la().archive_read_next_header(a, &entry))) return failed(a, reason);
  if (la().archive_entry_is_encrypted(entry)) {
    reason = "its edition is encrypted";
    return Unpacking::Failed;
  }
  return takeMember(member, a, entry, reason);
}

namespace {

// The head of the child's answer: a letter (B bare, U unpacked, F failed),
// then for an unpacked edition its time and whether the archive records it.
// The edition's bytes, or the reason of a failure, follow it.
std::string answerHead(Unpacking result, const Unpacked& member) {
  std::string head(1, result == Unpacking::Bare        ? 'B'
                      : result == Unpacking::Unpacked  ? 'U'
                      : result == Unpacking::NoEdition ? 'N'
                                                       : 'F');
  if (result == Unpacking::Unpacked) {
    const int64_t modified = member.modified;
    head.append(reinterpret_cast<const char*>(&modified), sizeof modified);
    head += member.dated ? '1' : '0';
  }
  return head;
}

// The address space the process has now, in bytes.
rlim_t addressSpaceNow() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// Whether a file begins as an archive or a compressed file that libarchive
// reads, or ARC and ARJ, which it names, begin: only such a file goes to
// the child. Any other is a bare edition, read where it stands, and never
// copied to a child (a stray file of 100 MB with no line end costs no more
// than its bytes).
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

// The child's answer read: the member, Bare, or the reason of a failure;
// none (the child ended) is one that could not finish.
Unpacking readAnswer(std::string& answer, Unpacked& member, std::string& reason) {
  const size_t head = 1 + sizeof(int64_t) + 1;
  if (answer.empty() || (answer[0] == 'U' && answer.size() <= head)) {
    reason = "it is too large to unpack";
    return Unpacking::Failed;
  }
  switch (answer[0]) {
    case 'B':
      return Unpacking::Bare;
    case 'U': {
      int64_t modified = 0;
      std::memcpy(&modified, answer.data() + 1, sizeof modified);
      member.modified = static_cast<time_t>(modified);
      member.dated = answer[1 + sizeof modified] == '1';
      answer.erase(0, head);
      member.bytes = std::move(answer);
      return Unpacking::Unpacked;
    }
    default:
      reason = answer.substr(1);
      return answer[0] == 'N' ? Unpacking::NoEdition : Unpacking::Failed;
  }
}

void appendSized(std::string& out, std::string_view bytes) {
  const uint64_t size = bytes.size();
  out.append(reinterpret_cast<const char*>(&size), sizeof size);
  out += bytes;
}

// A socket's reads, each bounded by the time an item may take.
bool readExactly(int fd, void* into, size_t size) {
  char* at = static_cast<char*>(into);
  while (size > 0) {
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(childSeconds * 1000));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    const ssize_t n = ::read(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool readAnswerBytes(int fd, std::string& answer, uint64_t size) {
  answer.resize(static_cast<size_t>(size));
  return readExactly(fd, answer.data(), answer.size());
}

// Writes without the signal a closed socket would raise: a child that
// ended is an answer, not the run's end.
bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool readSized(int fd, std::string& bytes) {
  uint64_t size = 0;
  if (!readExactly(fd, &size, sizeof size) || size > largestEdition) return false;
  return readAnswerBytes(fd, bytes, size);
}

// The serving child: item after item, each within its own processor time
// and within the address space it started with and 1 GiB more.
[[noreturn]] void serveUnpacking(int fd) {
  // libarchive and what it brings belong to what the child starts with;
  // where it cannot be loaded, each item is told so.
  std::string unloaded;
  loadArchive(unloaded);
  const rlim_t space = addressSpaceNow() + childAddressSpace;
  const rlimit spaceLimit{space, space};
  setrlimit(RLIMIT_AS, &spaceLimit);
  // The buffers serve item after item, so that the child's memory is not
  // given back and faulted in again for each.
  std::string path, packed, reply;
  for (;;) {
    // The parent's end closed, or a request it did not finish: done.
    if (!readSized(fd, path) || !readSized(fd, packed)) _exit(0);
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    const rlim_t seconds = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + childSeconds + 1;
    const rlimit secondsLimit{seconds, RLIM_INFINITY};
    setrlimit(RLIMIT_CPU, &secondsLimit);
    try {
      Unpacked member;
      std::string reason;
      const Unpacking result = unpackEditionHere(packed, path, member, reason);
      // Its size, then the answer.
      reply.assign(sizeof(uint64_t), '\0');
      reply += answerHead(result, member);
      reply += result == Unpacking::Unpacked ? std::string_view(member.bytes) : std::string_view(reason);
      const uint64_t size = reply.size() - sizeof size;
      std::memcpy(reply.data(), &size, sizeof size);
      if (!sendAll(fd, reply)) _exit(0);
    } catch (...) {
      _exit(1);  // out of memory: the parent gives the reason
    }
  }
}

}  // namespace

struct UnpackerChild {
  pid_t pid = -1;
  int socket = -1;
};

namespace {

UnpackerChild* startUnpacker() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) throw std::bad_alloc();
  const pid_t pid = fork();
  if (pid < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    throw std::bad_alloc();
  }
  if (pid == 0) {
    ::close(ends[0]);
    serveUnpacking(ends[1]);
  }
  ::close(ends[1]);
  return new UnpackerChild{pid, ends[0]};
}

void stopUnpacker(UnpackerChild* child) {
  if (!child) return;
  ::close(child->socket);
  // A child that still works on an item is ended; one that waits ends at
  // the closed socket.
  kill(child->pid, SIGKILL);
  int status = 0;
  while (waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
  }
  delete child;
}

}  // namespace

Unpacking unpackEdition(std::string_view packed, const std::string& path, Unpacked& member, std::string& reason) {
  // A child of its own, for this one file.
  Unpacker unpacker;
  return unpackEditionWith(unpacker, packed, path, member, reason);
}

void UnpackerEnd::operator()(UnpackerChild* child) const { stopUnpacker(child); }

Unpacking unpackEditionWith(Unpacker& unpacker, std::string_view packed, const std::string& path, Unpacked& member,
                            std::string& reason) {
  if (!mayBePacked(packed)) return Unpacking::Bare;
  // libarchive reads untrusted input, and some formats read a whole
  // directory before their first entry: a child process with limits
  // unpacks, and hands the member's bytes back through a socket.
  if (!unpacker) unpacker.reset(startUnpacker());
  UnpackerChild& child = *unpacker;
  // The file's bytes are sent as they stand, not copied into the request.
  std::string head;
  appendSized(head, path);
  const uint64_t packedSize = packed.size();
  head.append(reinterpret_cast<const char*>(&packedSize), sizeof packedSize);
  std::string answer;
  uint64_t size = 0;
  const bool answered = sendAll(child.socket, head) && sendAll(child.socket, packed) &&
                        readExactly(child.socket, &size, sizeof size) && size <= largestEdition + 4096 &&
                        readAnswerBytes(child.socket, answer, size);
  if (!answered) {
    // The child ended (a limit), or will not answer in time: the next
    // item gets a new one.
    unpacker.reset();
    answer.clear();
  }
  return readAnswer(answer, member, reason);
}
