#include "unpack/libarchive_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#include "nodelist/edition.h"
#include "platform/library.h"
#include "unpack/members.h"

namespace {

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

}  // namespace

ZELKA_LIBRARY(ArchiveCalls, la, loadArchive, "libarchive.so." LIBARCHIVE_SOVERSION, ZELKA_ARCHIVE_CALLS)

namespace {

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

}  // namespace

Unpacking unpackWithLibarchive(std::string_view packed, const std::string& path, Unpacked& member,
                               std::string& reason) {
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
  std::vector<ArchiveMember> members;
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
