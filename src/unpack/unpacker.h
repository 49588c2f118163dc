// The unpacking child: libarchive and the ARC reader read untrusted input,
// so a child process with limits unpacks each packed file and hands the
// member back through a socket.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "unpack/unpacked.h"

// Looks at a file's bytes; `path` is its path as stored, whose name tells the
// member where an archive holds several. Unpacked: the member's text and
// date. Failed: `reason` says why (damaged, encrypted, larger than the
// largest edition, no fitting member, ARC or ARJ).
// The unpacking runs in a child process limited to 1 GiB more address space
// and 60 s of processor time, which hands the member back through a socket;
// one that cannot finish gives "it is too large to unpack". An archive of
// more than 10000 entries is refused; a gzip stream's trailer is checked.
// A file that begins as a bare edition does is read without the child.
Unpacking unpackEdition(std::string_view packed, const std::string& path, Unpacked& member, std::string& reason);

// The same through a child that serves item after item, each with the
// limits above; started when first needed, and replaced where it ended on
// an item. unpackEdition is one such child for one file; a run that reads
// many packed items keeps one.
struct UnpackerChild;
struct UnpackerEnd {
  void operator()(UnpackerChild* child) const;
};
using Unpacker = std::unique_ptr<UnpackerChild, UnpackerEnd>;
Unpacking unpackEditionWith(Unpacker& unpacker, std::string_view packed, const std::string& path, Unpacked& member,
                            std::string& reason);
