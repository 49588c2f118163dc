// The detailed report: the changed lines field by field.
#include <string>

#include "report/detailed.h"

#include "console/console.h"
#include "nodelist/fields.h"

namespace {

// A difference is written as "Old Name: %s   New Name: %s\n": the two
// labels, each before its value, and the line end.
struct Subsection {
  const char* heading;
  const char* olderLabel;
  const char* newerLabel;
  const std::string LineFields::*field;  // null: the status
};

const Subsection subsections[6] = {
    {"\xFE\xFE\xFE Changes in node names:\n\n", "Old Name: ", "   New Name: ", &LineFields::name},
    {"\n\xFE\xFE\xFE Changes in site names:\n\n", "Old Site: ", "   New Site: ", &LineFields::site},
    {"\n\xFE\xFE\xFE Changes in sysop names:\n\n", "Old Sysop: ", "   New Sysop: ", &LineFields::sysop},
    {"\n\xFE\xFE\xFE Changes in phone numbers:\n\n", "Old Phone: ", "   New Phone: ", &LineFields::phone},
    {"\n\xFE\xFE\xFE Changes in node flags:\n\n", "Old Flags: ", "   New Flags: ", &LineFields::flags},
    {"\n\xFE\xFE\xFE Changes in node status:\n\n", "Old Status: ", "   New Status: ", nullptr},
};

}  // namespace

void writeDetailedReport(ReportFile& report, bool nodeNumbersOnly, const std::vector<Difference>& changes) {
  reportWrite(report, "\n\xFE\xFE Detailed Report\n\n");
  consolePrintf("Producing detailed report...\r\n");
  // Each line split once, for all the subsections.
  std::vector<std::pair<LineFields, LineFields>> fields;
  fields.reserve(changes.size());
  for (const Difference& change : changes)
    fields.emplace_back(splitLine(change.olderLine, change.olderEntry.address),
                        splitLine(change.line, change.entry.address));
  for (const Subsection& subsection : subsections) {
    reportWrite(report, subsection.heading);
    bool noneFound = true;
    for (const auto& [older, newer] : fields) {
      // Texts compare as C strings would; a field holds no NUL byte.
      const char* olderValue = subsection.field ? (older.*subsection.field).c_str() : statusName(older.status);
      const char* newerValue = subsection.field ? (newer.*subsection.field).c_str() : statusName(newer.status);
      bool differs =
          subsection.field ? older.*subsection.field != newer.*subsection.field : older.status != newer.status;
      if (differs) {
        noneFound = false;
        reportNodeName(report, older.address);
        reportWrite(report, ": ");
        if (!nodeNumbersOnly) {
          reportWrite(report, subsection.olderLabel);
          reportWrite(report, olderValue);
          reportWrite(report, subsection.newerLabel);
          reportWrite(report, newerValue);
        }
        reportWrite(report, "\n");
      }
      showEntryProgress(newer.address);
    }
    if (noneFound) reportWrite(report, "No matching entries found\n");
  }
  reportFlush(report);
}
