// The twin scans for nodes that one edition has and the other lacks.
#include "console/console.h"
#include "nodelist/text_line.h"
#include "report/scans.h"

namespace {

bool olderHasAddress(const ListComparison& comparison, size_t k) { return olderEntryOf(comparison, k) != nullptr; }

std::vector<Difference> scanMissingNodes(const ScanInput& input, const Edition& walked,
                                         bool (*otherHasAddress)(const ListComparison&, size_t), DifferenceKind kind) {
  std::vector<Difference> found;
  char buffer[lineBufferSize];
  for (size_t k = 0; k < walked.list.entries.size(); ++k) {
    const NodeEntry& entry = walked.list.entries[k];
    if (!otherHasAddress(input.comparison, k)) {
      Difference& difference = found.emplace_back();
      difference.kind = kind;
      difference.entry = entry;
      if (input.readLines) difference.line = lineAt(walked.bytes, entry.lineOffset, buffer);
    }
    showEntryProgress(entry.address);
  }
  return found;
}

}  // namespace

std::vector<Difference> scanNewNodes(const ScanInput& input) {
  return scanMissingNodes(input, input.newer, olderHasAddress, DifferenceKind::NewNode);
}

std::vector<Difference> scanExcommunicatedNodes(const ScanInput& input) {
  return scanMissingNodes(input, input.older, newerHasAddress, DifferenceKind::ExcommunicatedNode);
}
