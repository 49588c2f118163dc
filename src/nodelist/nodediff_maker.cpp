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

}  // namespace

void makeNodediff(std::string_view older, std::string_view newer, std::string& nodediff) {
  const std::vector<std::string_view> oldLines = nodediffLines(older), newLines = nodediffLines(newer);
  const std::vector<LineChange> changes = editScript(oldLines, newLines);
  nodediff.clear();
  if (!oldLines.empty()) {
    nodediff += oldLines[0];
    nodediff += "\r\n";
  }
  size_t at = 0;
  for (const LineChange& change : changes) {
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
}

bool rebuildsNewer(std::string_view nodediff, std::string_view older, bool olderStatesCrc, std::string_view newer,
                   std::string& reason) {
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
  if (nodediffLines(rebuilt) != nodediffLines(newer)) {
    reason = "what it rebuilds differs from it";
    return false;
  }
  return rebuiltSound(checkEditionCrc(rebuilt), olderStatesCrc, reason);
}
