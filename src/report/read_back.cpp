#include "report/read_back.h"

#include "nodelist/text_line.h"

void readBackLine(EditionReader& reader, const NodeEntry& entry, char* buffer) {
  uint64_t next = 0;
  if (readTextLine(reader, entry.lineOffset, lineReadLimit, buffer, next) == 0) throw LineReadError{&reader.source};
}
