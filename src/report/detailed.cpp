// The detailed report: the changed lines field by field.
#include <string>

#include "console/console.h"
#include "report/report.h"

namespace {

const char* const statusNames[8] = {"None", "Hub", "", "", "", "Down", "Hold", "Pvt"};

const char* statusName(NodeStatus status) {
  return status >= 0 && status < 8 ? statusNames[status] : "";
}

struct Subsection {
  const char* heading;
  const char* difference;
  const std::string LineFields::*field;  // null: the status
};

const Subsection subsections[6] = {
    {"\xFE\xFE\xFE Changes in node names:\n\n", "Old Name: %s   New Name: %s\n", &LineFields::name},
    {"\n\xFE\xFE\xFE Changes in site names:\n\n", "Old Site: %s   New Site: %s\n", &LineFields::site},
    {"\n\xFE\xFE\xFE Changes in sysop names:\n\n", "Old Sysop: %s   New Sysop: %s\n", &LineFields::sysop},
    {"\n\xFE\xFE\xFE Changes in phone numbers:\n\n", "Old Phone: %s   New Phone: %s\n", &LineFields::phone},
    {"\n\xFE\xFE\xFE Changes in node flags:\n\n", "Old Flags: %s   New Flags: %s\n", &LineFields::flags},
    {"\n\xFE\xFE\xFE Changes in node status:\n\n", "Old Status: %s   New Status: %s\n", nullptr},
};

}  // namespace

void writeDetailedReport(RunState& run) {
  ReportFile& report = run.reportFile;
  reportWrite(report, "\n\xFE\xFE Detailed Report\n\n");
  consolePrintf("Producing detailed report...\r\n");
  for (const Subsection& subsection : subsections) {
    reportWrite(report, subsection.heading);
    bool noneFound = true;
    auto newerFields = run.newFieldsList.begin();
    for (const LineFields& older : run.oldFieldsList) {
      const LineFields& newer = *newerFields++;
      // Texts compare as C strings would; a field holds no NUL byte.
      const char* olderValue = subsection.field ? (older.*subsection.field).c_str() : statusName(older.status);
      const char* newerValue = subsection.field ? (newer.*subsection.field).c_str() : statusName(newer.status);
      bool differs = subsection.field ? older.*subsection.field != newer.*subsection.field : older.status != newer.status;
      if (differs) {
        noneFound = false;
        reportRangePrefix(report, static_cast<uint32_t>(older.zone), static_cast<uint32_t>(older.region),
                          static_cast<uint32_t>(older.net));
        reportPrintf(report, "Node %u: ", static_cast<uint32_t>(older.node));
        if (run.options.nodeNumbersOnly)
          reportWrite(report, "\n");
        else
          reportPrintf(report, subsection.difference, olderValue, newerValue);
      }
      consoleNodeProgress(static_cast<uint32_t>(newer.zone), static_cast<uint32_t>(newer.region),
                          static_cast<uint32_t>(newer.net), static_cast<uint32_t>(newer.node));
    }
    if (noneFound) reportWrite(report, "No matching entries found\n");
  }
  reportFlush(report);
}
