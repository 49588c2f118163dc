// The faults new in the newer edition: the checks of each line in range
// (nodelist/faults.cpp) over both editions, and which of the newer's faults
// are new this week.
#include <algorithm>
#include <unordered_set>

#include "nodelist/faults.h"
#include "nodelist/line.h"
#include "nodelist/text_line.h"
#include "report/newer_lines.h"
#include "report/sections.h"

namespace {

// A fault's kind at an address, to tell the older edition's from new ones.
struct FaultKey {
  std::string_view kind;
  NodeAddress address;
  bool operator==(const FaultKey&) const = default;
};

struct FaultKeyHash {
  size_t operator()(const FaultKey& key) const {
    return NodeAddressHash{}(key.address) ^ std::hash<std::string_view>{}(key.kind);
  }
};

// The lines that a ";" made comments, as faults of their own, each at its
// place in line order: new unless the older edition has such a line at the
// same address.
void addSemicolonFaults(const ScanInput& input, std::vector<Fault>& faults) {
  const auto& lines = input.newer.list.semicolonLines;
  if (lines.empty()) return;
  std::unordered_set<NodeAddress, NodeAddressHash> older;
  for (const auto& line : input.older.list.semicolonLines) older.insert(line.entry.address);
  const std::string_view bytes = input.newer.bytes;
  for (const auto& [line, ftn] : lines) {
    Fault& fault = faults.emplace_back();
    fault.kind = "semicolon";
    fault.isNew = !older.count(line.address);
    fault.entry = line;
    fault.address = ftnAddressText(ftn.zone, ftn.net, line.address.node);
    fault.lineNumber = line.lineNumber;
    fault.line = shownPart(untilNul(wholeLineOf(bytes, line)));
    fault.detail = "a \";\" makes the line a comment to every reader";
  }
  // The edition's own fault (line 0) first, then line by line.
  std::stable_sort(faults.begin(), faults.end(),
                   [](const Fault& a, const Fault& b) { return a.lineNumber < b.lineNumber; });
}

// The faults of the newer edition's lines in range, and of the edition's
// CRC, in line order (the CRC first); a line's fault is new unless the
// older edition has a fault of that kind at the same address.
SectionRecords scanFaults(const ScanInput& input) {
  std::vector<Fault> faults;
  const CrcCheck& crc = input.newer.crc;
  if (!crc.passes()) {
    Fault& fault = faults.emplace_back();
    fault.kind = "crc";
    fault.isNew = true;
    fault.detail = crcFailure(crc);
  }
  // The older edition is checked only where the newer has a fault: that is
  // all that tells a new fault from an old one.
  const std::vector<FoundFault>& newer = newerLines(input).faults;
  std::unordered_set<NodeAddress, NodeAddressHash> faulty;
  for (const FoundFault& found : newer) faulty.insert(input.newer.list.entries[found.entry].address);
  std::unordered_set<FaultKey, FaultKeyHash> older;
  for (const FoundFault& found : editionFaults(input.older, nullptr, nullptr, &faulty))
    older.insert({found.fault.kind, input.older.list.entries[found.entry].address});
  for (const FoundFault& found : newer) {
    Fault& fault = faults.emplace_back();
    fault.entry = input.newer.list.entries[found.entry];
    fault.address = ftnAddressOf(input.newer.list, fault.entry);
    fault.kind = found.fault.kind;
    fault.detail = found.fault.detail;
    fault.lineNumber = found.lineNumber;
    // A line cut short says how long it is.
    fault.line = shownPart(found.line);
    if (found.line.size() > mostShownBytes && std::string_view(fault.kind) != "length")
      fault.detail += ", in a line of " + std::to_string(found.line.size()) + " characters";
    fault.isNew = !older.count({fault.kind, fault.entry.address});
  }
  addSemicolonFaults(input, faults);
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
  openTable(page.text, {"Address", "Line", "Fault", "What is wrong"});
  for (const Fault& fault : faults) {
    if (!fault.isNew) continue;
    if (fault.lineNumber == 0) {
      openRow(page);
      page.text += "<td class=\"address\">" + escapedText(page.newer->name) + "</td><td></td>";
    } else {
      openNodeRow(page, fault.entry, page.newer->list, fault.address);
      appendCell(page.text, std::to_string(fault.lineNumber));
    }
    appendCell(page.text, fault.kind);
    appendCell(page.text, escapedText(fault.detail));
    page.text += "</tr>";
  }
  closeTable(page.text);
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
