// Nodelist lines read back for the report at the offsets the loader noted.
#pragma once

#include "nodelist/edition.h"
#include "nodelist/index.h"

// A line that yielded nothing: the edition changed since it was indexed, or
// it cannot be read. The scans let it pass; the parted scan ends the run
// with the read error at the entry where one pass would have ended it.
struct LineReadError {
  const EditionSource* source;
};

// Reads the entry's line into a buffer of lineBufferSize bytes: at most 254
// characters, its line feed included. Throws LineReadError when it yields
// nothing.
void readBackLine(EditionReader& reader, const NodeEntry& entry, char* buffer);
