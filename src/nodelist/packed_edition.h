// Editions as networks publish them: in an archive (ZIP, 7z, RAR, LHA,
// CAB, tar, ...) or a compressed file (gzip, bzip2, xz, zstd, ...), told by
// their content, never by their name. A packed edition is unpacked once,
// into memory, and read from there; any other file is a bare edition and is
// read where it stands.
#pragma once

#include <cstdint>
#include <string>

#include "nodelist/edition.h"

// The largest unpacked edition: a guard against archive bombs, far above
// the largest real edition ever.
constexpr uint64_t largestUnpackedEdition = uint64_t{256} << 20;

enum class Unpacking { Bare, Unpacked, Failed, ReadFailed };

// Looks at the file of an opened source. A packed edition's member replaces
// the file: its text in memory, dated as the archive records it (else as
// the archive file). Failed: `reason` says why (damaged, encrypted, too
// large, no fitting member, ARC or ARJ). ReadFailed: the archive file itself
// could not be read.
Unpacking unpackEdition(EditionSource& source, std::string& reason);
