#include "report/report_text.h"

#include "nodelist/flags.h"
#include "platform/clock.h"
#include "report/detailed.h"
#include "report/fields.h"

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

// "IBN host:port, ITN -:23", or "none".
void writeEndpoints(ReportFile& report, const std::vector<Endpoint>& endpoints) {
  if (endpoints.empty()) reportWrite(report, "none");
  for (const Endpoint& endpoint : endpoints) {
    if (&endpoint != &endpoints.front()) reportWrite(report, ", ");
    reportWrite(report, endpointText(endpoint));
  }
}

// "Old System: X, Sysop: Y" for one side of a reassigned number.
void writeNames(ReportFile& report, const char* label, std::string_view line) {
  const LineFields fields = splitLine(line, {});
  reportPrintf(report, "%s System: %s, Sysop: %s", label, fields.name.c_str(), fields.sysop.c_str());
}

void writeCount(ReportFile& report, const char* what, uint32_t newer, uint32_t older) {
  reportPrintf(report, "%s %s", what, countWithChange(newer, older).c_str());
}

void writeCounts(ReportFile& report, const EntryCounts& newer, const EntryCounts& older) {
  writeCount(report, "Entries", newer.entries, older.entries);
  const struct {
    const char* what;
    uint32_t EntryCounts::*count;
  } kinds[] = {{", Down", &EntryCounts::down}, {", Hold", &EntryCounts::hold}, {", Pvt", &EntryCounts::pvt},
               {", Hub", &EntryCounts::hub},   {", CM", &EntryCounts::cm},     {", Internet", &EntryCounts::internet}};
  for (const auto& kind : kinds) writeCount(report, kind.what, newer.*kind.count, older.*kind.count);
}

// The summary by net: a line per net, then the total.
void writeSummaryText(ReportFile& report, const std::vector<Difference>& nets) {
  for (const Difference& net : nets) {
    reportNodeName(report, net.entry.address, false);
    reportWrite(report, ": ");
    writeCounts(report, net.newerCounts, net.olderCounts);
    if (!net.inOlder) reportWrite(report, ", new net");
    if (!net.inNewer) reportWrite(report, ", net gone");
    reportWrite(report, "\n");
  }
  reportWrite(report, "Total: ");
  writeCounts(report, totalOf(nets, &Difference::newerCounts), totalOf(nets, &Difference::olderCounts));
  reportWrite(report, "\n");
}

// The faults new in the newer edition, each with its line's number, then
// how many that the older edition already had are not listed.
void writeFaultsText(ReportFile& report, const ReportTextSettings& settings, const std::vector<Difference>& faults) {
  size_t known = 0;
  for (const Difference& fault : faults) {
    if (!fault.newFault) {
      ++known;
      continue;
    }
    if (fault.lineNumber == 0) {
      reportPrintf(report, "Nodelist %s %s\n", settings.newerName.c_str(), fault.detail.c_str());
      continue;
    }
    reportNodeName(report, fault.entry.address);
    reportPrintf(report, ", Line %u: %s\n", fault.lineNumber, fault.detail.c_str());
  }
  if (known == faults.size()) reportWrite(report, "No matching entries found\n");
  if (known > 0) reportWrite(report, oldFaultsNote(known, settings.olderName) + "\n");
}

}  // namespace

std::string countWithChange(uint32_t newer, uint32_t older) {
  const long long change = static_cast<long long>(newer) - static_cast<long long>(older);
  return std::to_string(newer) + " (" + (change > 0 ? "+" : "") + std::to_string(change) + ")";
}

std::string oldFaultsNote(size_t known, const std::string& olderName) {
  return std::to_string(known) + (known == 1 ? " fault that nodelist " : " faults that nodelist ") + olderName +
         (known == 1 ? " already had is not listed" : " already had are not listed");
}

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
    case DifferenceKind::EndpointChange:
      reportNodeName(report, entry.address);
      reportWrite(report, ": Old Endpoints: ");
      writeEndpoints(report, difference.olderEndpoints);
      reportWrite(report, "   New Endpoints: ");
      writeEndpoints(report, difference.endpoints);
      reportWrite(report, "\n");
      break;
    case DifferenceKind::Reassignment:
      reportNodeName(report, entry.address);
      reportWrite(report, ": ");
      writeNames(report, "Old", difference.olderLine);
      reportWrite(report, "   ");
      writeNames(report, "New", difference.line);
      reportWrite(report, "\n");
      break;
    case DifferenceKind::Move:
    case DifferenceKind::NetSummary:
    case DifferenceKind::Fault:
      break;
  }
}

void writeSectionText(ReportFile& report, const ReportTextSettings& settings, const Section& section,
                      const std::vector<Difference>& records) {
  if (!section.heading) return;
  const bool lineChanges = section.kind == DifferenceKind::LineChange;
  reportPrintf(report, section.heading, settings.newerName.c_str(), settings.olderName.c_str());
  if (section.kind == DifferenceKind::NetSummary || section.kind == DifferenceKind::Fault) {
    if (section.kind == DifferenceKind::NetSummary)
      writeSummaryText(report, records);
    else
      writeFaultsText(report, settings, records);
    reportFlush(report);
    return;
  }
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
