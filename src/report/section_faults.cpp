// The faults new in the newer edition: the checks of each line in range
// (nodelist/faults.cpp) over both editions, and which of the newer's faults
// are new this week.
#include <algorithm>

#include "nodelist/faults.h"
#include "nodelist/line.h"
#include "nodelist/text_line.h"
#include "report/newer_lines.h"
#include "report/sections.h"

namespace {

// The faults of the newer edition's lines in range, and of the edition's
// CRC, in line order (the CRC first); a line's fault is new unless the
// older edition has a fault of that kind at the same address.
SectionRecords scanFaults(const ScanInput& input) {
  std::vector<Fault> faults = newerLines(input).faults;
  // The older edition is checked only where the newer has a fault: that is
  // all that tells a new fault from an old one.
  const auto faulty = faultAddresses(faults);
  markNewFaults(faults, editionFaults(input.older.bytes, input.older.list, input.older.crc, {.only = &faulty}));
  return {.faults = std::move(faults)};
}

// The faults the older edition already had: counted, not listed.
size_t knownFaults(const std::vector<Fault>& faults) {
  return static_cast<size_t>(std::count_if(faults.begin(), faults.end(), [](const Fault& f) { return !f.isNew; }));
}

size_t newFaults(const SectionRecords& records) { return records.faults.size() - knownFaults(records.faults); }

// "3 faults that nodelist OLD.NL already had are not listed" ("1 fault ...
// is not listed").
std::string oldFaultsNote(size_t known, const std::string& olderName) {
  return std::to_string(known) + (known == 1 ? " fault that nodelist " : " faults that nodelist ") + olderName +
         (known == 1 ? " already had is not listed" : " already had are not listed");
}

// Each new fault with its line's number, then how many that the older
// edition already had are not listed.
void writeFaultsText(ReportFile& report, const ReportTextSettings& settings, const SectionRecords& records) {
  const std::vector<Fault>& faults = records.faults;
  for (const Fault& fault : faults) {
    if (!fault.isNew) continue;
    if (fault.lineNumber == 0) {
      reportPrintf(report, "Nodelist %s %s\n", settings.newerName.c_str(), fault.detail.c_str());
      continue;
    }
    reportNodeName(report, fault.entry.address);
    reportPrintf(report, ", Line %u: %s\n", fault.lineNumber, fault.detail.c_str());
  }
  const size_t known = knownFaults(faults);
  if (known == faults.size()) writeNoneFound(report);
  if (known > 0) reportWrite(report, oldFaultsNote(known, settings.olderName) + "\n");
}

// A fault: its kind, whether it is new, where it stands (null for the
// edition's own CRC) and what is wrong.
void setFault(Json& element, const Fault& fault) {
  element["kind"] = fault.kind;
  element["new"] = fault.isNew;
  const bool edition = fault.lineNumber == 0;
  const NodeAddress& address = fault.entry.address;
  const int32_t numbers[] = {address.zone, address.region, address.net, address.node};
  const char* const names[] = {"zone", "region", "net", "node"};
  for (int k = 0; k < 4; ++k) {
    if (edition)
      element[names[k]] = nullptr;
    else
      element[names[k]] = static_cast<uint32_t>(numbers[k]);
  }
  if (edition)
    element["address"] = nullptr;
  else
    element["address"] = fault.address;
  if (edition) {
    element["line_number"] = nullptr;
    element["line"] = nullptr;
  } else {
    element["line_number"] = fault.lineNumber;
    setText(element["line"], fault.line);
  }
  setText(element["detail"], fault.detail);
}

void writeFaultsJson(JsonReport& json, const SectionRecords& records) {
  appendJsonArray(json, records.faults,
                  [](Json& element, const Fault& fault, const JsonReport&) { setFault(element, fault); });
}

void writeFaultsPage(WebPage& page, const SectionRecords& records) {
  const std::vector<Fault>& faults = records.faults;
  openTable(page, {"Address", "Line", "Fault", "What is wrong"});
  for (const Fault& fault : faults) {
    if (!fault.isNew) continue;
    if (fault.lineNumber == 0) {
      openRow(page);
      page.text += "<td class=\"address\">" + escapedText(page.newer->name) + "</td><td></td>";
    } else {
      openNodeRow(page, fault.entry, page.newer->list, fault.address);
      appendCell(page.text, std::to_string(fault.lineNumber));
    }
    page.text += std::string("<td class=\"kind\">") + fault.kind + "</td>";
    appendCell(page.text, escapedText(fault.detail));
    page.text += "</tr>";
  }
  closeTable(page);
  const size_t known = knownFaults(faults);
  if (known > 0) page.text += "<p>" + escapedText(oldFaultsNote(known, page.older->name)) + ".</p>";
}

}  // namespace

Section faultsSection() {
  return {.kind = DifferenceKind::Fault,
          .heading = "\n\xFE Faults new in nodelist %s in comparison with nodelist %s:\n\n",
          .title = "Faults new in this edition",
          .pageId = "faults",
          .jsonMember = "faults",
          .scan = scanFaults,
          .writeText = writeFaultsText,
          .writeJson = writeFaultsJson,
          .writePage = writeFaultsPage,
          .listed = newFaults,
          .explained = true,
          .onByDefault = false};
}
