// Editions as networks publish them: in an archive (ZIP, 7z, RAR, LHA,
// CAB, tar, ...) or a compressed file (gzip, bzip2, xz, zstd, ...), told by
// their content, never by their name. A packed edition is unpacked once, in
// memory, at the probe; any other file is a bare edition.
#pragma once

#include <string>
#include <string_view>

#include "unpack/unpacked.h"

// Unpacks a file's bytes in the calling process, as unpackEdition
// (unpack/unpacker.h) does in its child, without the child and its limits:
// the child calls it, and the fuzz target, which must see the code it runs.
Unpacking unpackEditionHere(std::string_view packed, const std::string& path, Unpacked& member, std::string& reason);
