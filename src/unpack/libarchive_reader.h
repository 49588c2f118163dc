// libarchive's reading of every archive format and compression it knows,
// loaded when first needed: the members listed, the edition chosen among
// them (unpack/members) and read whole.
#pragma once

#include <string>
#include <string_view>

#include "unpack/unpacked.h"

// Loads libarchive; false with the reason where it cannot be.
bool loadArchive(std::string& reason);

// A file that is no ARC or ARJ: Bare where libarchive finds neither an
// archive nor a compression in it, else as unpackEditionHere.
Unpacking unpackWithLibarchive(std::string_view packed, const std::string& path, Unpacked& member, std::string& reason);
