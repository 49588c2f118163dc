#include "report/report_text.h"

#include "platform/clock.h"
#include "report/detailed.h"

namespace {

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

void writeDifferenceText(ReportFile& report, const ReportTextSettings& settings, const Difference& difference) {
  const NodeEntry& entry = difference.entry;
  switch (difference.kind) {
    case DifferenceKind::NewNode:
    case DifferenceKind::ExcommunicatedNode:
      reportNodeName(report, entry.address);
      writeEntryEnding(report, settings, difference);
      break;
    case DifferenceKind::HubChange:
      reportNodeName(report, entry.address);
      reportPrintf(report, ", Old Hub /%u, New Hub /%u", static_cast<uint32_t>(difference.olderEntry.hub),
                   static_cast<uint32_t>(entry.hub));
      writeEntryEnding(report, settings, difference);
      break;
    case DifferenceKind::LineChange:
      if (!settings.briefReport) break;
      reportNodeName(report, entry.address);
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

void writeSectionText(ReportFile& report, const ReportTextSettings& settings, const Section& section,
                      const std::vector<Difference>& records) {
  const bool lineChanges = section.kind == DifferenceKind::LineChange;
  reportPrintf(report, section.heading, settings.newerName.c_str(), settings.olderName.c_str());
  if (lineChanges && settings.briefReport) reportWrite(report, "\n\xFE\xFE Brief Report (node lines only):\n\n");
  for (const Difference& difference : records) writeDifferenceText(report, settings, difference);
  if (records.empty()) {
    reportWrite(report, "No matching entries found\n");
    if (lineChanges && settings.detailedReport) reportWrite(report, "Detailed Report is unnecessary\n");
  } else if (lineChanges && settings.detailedReport) {
    reportFlush(report);
    writeDetailedReport(report, settings.nodeNumbersOnly, records);
  }
  reportFlush(report);
}
