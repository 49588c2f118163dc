// Archives and compressed files told by their first bytes, never by their
// name: which files may be packed, and which formats no library here reads.
#pragma once

#include <string_view>

// ARC, which no library reads and unpack/arc_archive does.
bool isArc(std::string_view packed);

// ARJ, which nothing here reads, by its first bytes: the reason it is not
// unpacked; none.
const char* unreadableFormat(std::string_view packed);

// Whether a file begins as an archive or a compressed file that libarchive
// reads, or ARC and ARJ, which it names, begin: only such a file goes to
// the child. Any other is a bare edition, read where it stands, and never
// copied to a child (a stray file of 100 MB with no line end costs no more
// than its bytes).
bool mayBePacked(std::string_view bytes);
