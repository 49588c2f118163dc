#include "report/report_text.h"

#include "platform/clock.h"

namespace {

// The text that every heading puts between the two names.
constexpr const char* comparisonText = " in comparison with nodelist ";

void writeEntryPrefix(ReportFile& report, const NodeEntry& entry) {
  reportRangePrefix(report, static_cast<uint32_t>(entry.zone), static_cast<uint32_t>(entry.region),
                    static_cast<uint32_t>(entry.net));
}

// The end of a reported node's line: "\n" with node numbers only, else
// ", Entry:" and the node's own line, which ends in its line feed.
void writeEntryEnding(ReportFile& report, const ReportTextSettings& settings, const Difference& difference) {
  if (settings.nodeNumbersOnly) {
    reportWrite(report, "\n");
    return;
  }
  reportWrite(report, ", Entry:");
  reportWrite(report, difference.line);
}

}  // namespace

void writeReportHeader(ReportFile& report, const ReportTextSettings& settings) {
  const std::string olderDate = dateText(settings.olderDate);
  const std::string newerDate = dateText(settings.newerDate);
  reportPrintf(report,
               "\xFE Results of comparison between nodelist files:\n"
               "\xFE %s (dated %s, treated as newer) and\n"
               "\xFE %s (dated %s, treated as older)\n"
               "\xFE Created by ZELKA utility.\n"
               "\xFE Output Mode: %s\n"
               "\xFE Search Range: ",
               settings.newerName.c_str(), newerDate.c_str(), settings.olderName.c_str(), olderDate.c_str(),
               settings.nodeNumbersOnly ? "Node numbers only" : "Node entries included");
  const SearchRange& range = settings.range;
  if (range.zone != 0) reportPrintf(report, "Zone %u ", static_cast<uint32_t>(range.zone));
  if (range.region != 0) reportPrintf(report, "Region %u ", static_cast<uint32_t>(range.region));
  if (range.net != 0) reportPrintf(report, "Net %u", static_cast<uint32_t>(range.net));
  reportWrite(report, "\n");
}

void reportRangePrefix(ReportFile& report, uint32_t zone, uint32_t region, uint32_t net) {
  const char* labels[3] = {"Zone ", "Region ", "Net "};
  const uint32_t numbers[3] = {zone, region, net};
  for (int i = 0; i < 3; ++i) {
    if (numbers[i] == 0) continue;
    reportWrite(report, labels[i]);
    reportNumber(report, numbers[i]);
    reportWrite(report, ", ");
  }
}

void writeSectionHeading(ReportFile& report, const ReportTextSettings& settings, DifferenceKind kind) {
  const char* newer = settings.newerName.c_str();
  const char* older = settings.olderName.c_str();
  switch (kind) {
    case DifferenceKind::NewNode:
      reportPrintf(report, "\n\xFE New nodes in nodelist %s%s%s:\n\n", newer, comparisonText, older);
      break;
    case DifferenceKind::ExcommunicatedNode:
      reportPrintf(report, "\n\xFE Excommunicated nodes in nodelist %s%s%s:\n\n", newer, comparisonText, older);
      break;
    case DifferenceKind::HubChange:
      reportPrintf(report, "\n\xFE Hub changes for nodes in nodelist %s%s%s:\n\n", newer, comparisonText, older);
      break;
    case DifferenceKind::LineChange:
      reportPrintf(report, "\n\xFE Changes in node lines in nodelist %s%s%s\n", newer, comparisonText, older);
      if (settings.briefReport) reportWrite(report, "\n\xFE\xFE Brief Report (node lines only):\n\n");
      break;
  }
}

void writeDifferenceText(ReportFile& report, const ReportTextSettings& settings, const Difference& difference) {
  const NodeEntry& entry = difference.entry;
  switch (difference.kind) {
    case DifferenceKind::NewNode:
    case DifferenceKind::ExcommunicatedNode:
      writeEntryPrefix(report, entry);
      reportWrite(report, "Node ");
      reportNumber(report, static_cast<uint32_t>(entry.node));
      writeEntryEnding(report, settings, difference);
      break;
    case DifferenceKind::HubChange:
      writeEntryPrefix(report, entry);
      reportPrintf(report, "Node %u, Old Hub /%u, New Hub /%u", static_cast<uint32_t>(entry.node),
                   static_cast<uint32_t>(difference.olderEntry.hub), static_cast<uint32_t>(entry.hub));
      writeEntryEnding(report, settings, difference);
      break;
    case DifferenceKind::LineChange:
      if (!settings.briefReport) break;
      writeEntryPrefix(report, entry);
      reportWrite(report, "Node ");
      reportNumber(report, static_cast<uint32_t>(entry.node));
      reportWrite(report, "\n");
      if (!settings.nodeNumbersOnly) {
        reportWrite(report, "Old Entry: ");
        reportWrite(report, difference.olderLine);
        reportWrite(report, "New Entry: ");
        reportWrite(report, difference.line);
      }
      break;
  }
}

void finishSection(ReportFile& report, bool nothingReported) {
  if (nothingReported) reportWrite(report, "No matching entries found\n");
  reportFlush(report);
}

void finishLineChanges(ReportFile& report, const ReportTextSettings& settings, bool nothingReported,
                       const FieldsList& oldFieldsList, const FieldsList& newFieldsList) {
  if (nothingReported) {
    reportWrite(report, "No matching entries found\n");
    if (settings.detailedReport) reportWrite(report, "Detailed Report is unnecessary\n");
  } else if (settings.detailedReport) {
    reportFlush(report);
    writeDetailedReport(report, settings.nodeNumbersOnly, oldFieldsList, newFieldsList);
  }
  reportFlush(report);
}
