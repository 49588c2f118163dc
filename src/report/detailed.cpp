// The detailed report: the changed lines field by field.
#include <string>

#include "report/detailed.h"

#include "console/console.h"
#include "nodelist/changed_line.h"

namespace {

// A difference is written as "Old Name: %s   New Name: %s\n": the two
// labels, each before its value, and the line end.
struct Subsection {
  const char* heading;
  const char* olderLabel;
  const char* newerLabel;
  const ComparedField* field;  // null: the status
};

const Subsection subsections[6] = {
    {"\xFE\xFE\xFE Changes in node names:\n\n", "Old Name: ", "   New Name: ", reportedField("name")},
    {"\n\xFE\xFE\xFE Changes in site names:\n\n", "Old Site: ", "   New Site: ", reportedField("site")},
    {"\n\xFE\xFE\xFE Changes in sysop names:\n\n", "Old Sysop: ", "   New Sysop: ", reportedField("sysop")},
    {"\n\xFE\xFE\xFE Changes in phone numbers:\n\n", "Old Phone: ", "   New Phone: ", reportedField("phone")},
    {"\n\xFE\xFE\xFE Changes in node flags:\n\n", "Old Flags: ", "   New Flags: ", reportedField("flags")},
    {"\n\xFE\xFE\xFE Changes in node status:\n\n", "Old Status: ", "   New Status: ", nullptr},
};

}  // namespace

void writeDetailedReport(ReportFile& report, bool nodeNumbersOnly, const std::vector<Difference>& changes) {
  reportWrite(report, "\n\xFE\xFE Detailed Report\n\n");
  consolePrintf("Producing detailed report...\r\n");
  // Each line split once, for all the subsections.
  std::vector<std::pair<LineFields, LineFields>> fields;
  fields.reserve(changes.size());
  for (const Difference& change : changes) fields.emplace_back(splitLine(change.olderLine), splitLine(change.line));
  for (const Subsection& subsection : subsections) {
    reportWrite(report, subsection.heading);
    bool noneFound = true;
    for (size_t k = 0; k < fields.size(); ++k) {
      const auto& [older, newer] = fields[k];
      // A field holds no NUL byte: the line's text ends at the first.
      const std::string_view olderValue = subsection.field ? older.of(*subsection.field) : statusName(older.status);
      const std::string_view newerValue = subsection.field ? newer.of(*subsection.field) : statusName(newer.status);
      const bool differs = subsection.field ? olderValue != newerValue : older.status != newer.status;
      if (differs) {
        noneFound = false;
        reportNodeName(report, changes[k].olderEntry.address);
        reportWrite(report, ": ");
        if (!nodeNumbersOnly) {
          reportWrite(report, subsection.olderLabel);
          reportWrite(report, olderValue);
          reportWrite(report, subsection.newerLabel);
          reportWrite(report, newerValue);
        }
        reportWrite(report, "\n");
      }
      showEntryProgress(changes[k].entry.address);
    }
    if (noneFound) reportWrite(report, "No matching entries found\n");
  }
  reportFlush(report);
}
