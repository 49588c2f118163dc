#include "report/report_text.h"

#include "platform/clock.h"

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
  reportWrite(report, rangeText(settings.range) + "\n");
}

void writeSectionHeading(ReportFile& report, const ReportTextSettings& settings, const char* heading) {
  reportPrintf(report, heading, settings.newerName.c_str(), settings.olderName.c_str());
}

void writeNoneFound(ReportFile& report) { reportWrite(report, "No matching entries found\n"); }

void writeEntryEnding(ReportFile& report, const ReportTextSettings& settings, const Difference& difference) {
  if (settings.nodeNumbersOnly) {
    reportWrite(report, "\n");
    return;
  }
  reportWrite(report, ", Entry:");
  reportWrite(report, difference.line);
}
