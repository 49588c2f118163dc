// The twin scans for nodes that one edition has and the other lacks.
#include "console/console.h"
#include "report/parted_scan.h"
#include "report/reported_entries.h"
#include "report/scans.h"

namespace {

bool olderHasAddress(const ListComparison& comparison, size_t k) { return olderEntryOf(comparison, k) != nullptr; }

void scanMissingNodes(const ScanInput& input, const DifferenceSink& yield, const Edition& walked,
                      bool (*otherHasAddress)(const ListComparison&, size_t), DifferenceKind kind,
                      const char* consoleLine) {
  consoleClearEol();
  consolePrintf(consoleLine, input.newer.name.c_str());
  const auto reportMissing = [&](size_t k, ScanReaders& readers, std::vector<Difference>& found) {
    if (otherHasAddress(input.comparison, k)) return;
    Difference difference;
    difference.kind = kind;
    difference.entry = walked.list.entries[k];
    readReportedLine(input, readers.first, difference);
    found.push_back(std::move(difference));
  };
  scanReportedEntries(walked, reportMissing, yield);
}

}  // namespace

void scanNewNodes(const ScanInput& input, const DifferenceSink& yield) {
  scanMissingNodes(input, yield, input.newer, olderHasAddress, DifferenceKind::NewNode,
                   "Looking for new nodes in nodelist %s...\n\r");
}

void scanExcommunicatedNodes(const ScanInput& input, const DifferenceSink& yield) {
  scanMissingNodes(input, yield, input.older, newerHasAddress, DifferenceKind::ExcommunicatedNode,
                   "Looking for excommunicated nodes in nodelist %s...\n\r");
}
