// Which member of an archive is the edition, by what its first bytes hold
// and by its name, for every archive format alike.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// The unpacked text is taken in blocks of this size.
constexpr size_t archiveBlock = 64 * 1024;
// An archive of more entries is refused.
constexpr size_t mostEntries = 10000;

struct ArchiveMember {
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
bool beginsAsNodelist(std::string_view head);

// Whether a member's first bytes are a nodelist's, not a nodediff's.
bool isEditionHead(std::string_view head);

// The member that is the edition: the only regular file, or the one named
// as the network names its edition within the archive: the archive's stem,
// a dot and three digits that end in the last two characters of its
// extension (FSXNET.Z00 holds FSXNET.100). Of several that fit, the one the
// archive records as the newest: real archives keep last year's beside this
// year's. A copy's suffix, as browsers and file managers add it ("TQWNET
// (1).Z36"), is no part of the stem. Where none fits, the only member whose
// first bytes are a nodelist's. `noEdition`: no member begins as an
// edition or a nodediff does.
bool chooseMember(const std::vector<ArchiveMember>& members, const std::string& archivePath, size_t& chosen,
                  std::string& reason, bool& noEdition);
