#include "report/newer_lines.h"

const NewerLines& newerLines(const ScanInput& input) {
  NewerLines& lines = *input.newerLines;
  if (!lines.read) {
    const std::vector<uint32_t> firstOf = firstNewerEntries(input.newer.list, input.comparison);
    lines.faults = editionFaults(input.newer.bytes, input.newer.list, input.newer.crc,
                                 {.firstOf = &firstOf, .facts = &lines.facts});
    lines.read = true;
  }
  return lines;
}
