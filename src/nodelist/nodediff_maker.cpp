#include "nodelist/nodediff_maker.h"

#include <vector>

#include "nodelist/edit_script.h"
#include "nodelist/edition_crc.h"
#include "nodelist/nodediff.h"

namespace {

void appendCommand(std::string& out, char letter, size_t count) {
  if (count == 0) return;
  out += letter;
  out += std::to_string(count);
  out += "\r\n";
}

// Whether the reader's text, each line with CR LF and a final Ctrl-Z, holds
// these lines and no other.
bool holdsLines(std::string_view text, const std::vector<std::string_view>& lines) {
  size_t at = 0;
  for (std::string_view line : lines) {
    if (text.compare(at, line.size(), line) != 0 || text.substr(at + line.size(), 2) != "\r\n") return false;
    at += line.size() + 2;
  }
  return text.substr(at) == "\x1a";
}

}  // namespace

bool makeNodediff(std::string_view older, bool olderStatesCrc, std::string_view newer, std::string& nodediff,
                  std::string& reason) {
  const std::vector<std::string_view> oldLines = nodediffLines(older), newLines = nodediffLines(newer);
  nodediff.clear();
  if (!oldLines.empty()) {
    nodediff += oldLines[0];
    nodediff += "\r\n";
  }
  size_t at = 0;
  for (const LineChange& change : editScript(oldLines, newLines)) {
    appendCommand(nodediff, 'C', change.older - at);
    appendCommand(nodediff, 'D', change.removed);
    appendCommand(nodediff, 'A', change.added);
    for (size_t k = 0; k < change.added; ++k) {
      nodediff += newLines[change.newer + k];
      nodediff += "\r\n";
    }
    at = change.older + change.removed;
  }
  appendCommand(nodediff, 'C', oldLines.size() - at);
  // Proved as every node will read it: applied by the reader to the older
  // edition.
  std::string rebuilt;
  switch (rebuildFromNodediff(nodediff, older, rebuilt, reason)) {
    case Rebuilding::OtherEdition:
      reason = "its first line is not the older edition's";
      return false;
    case Rebuilding::Damaged:
      return false;
    case Rebuilding::Rebuilt:
      break;
  }
  if (!holdsLines(rebuilt, newLines)) {
    reason = "what it rebuilds differs from it";
    return false;
  }
  return rebuiltSound(checkEditionCrc(rebuilt), olderStatesCrc, reason);
}
