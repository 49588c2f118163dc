// The line changes: the changed lines, in the brief report as they stand
// and in the detailed report field by field; in the JSON and on the page
// with their fields and flags.
#include "console/console.h"
#include "nodelist/changed_line.h"
#include "nodelist/text_line.h"
#include "report/detailed.h"
#include "report/sections.h"

namespace {

// Whether an entry is a piece of a longer line: it does not start its line,
// or one read does not take its line whole.
bool isPiece(std::string_view text, const NodeEntry& entry) {
  if (!startsLine(text, entry.lineOffset)) return true;
  char buffer[lineBufferSize];
  size_t next = entry.lineOffset;
  readTextLine(text, entry.lineOffset, lineReadLimit, buffer, next);
  return next - entry.lineOffset < entry.lineLength;
}

// Nodes whose line differs between the editions.
SectionRecords scanLineChanges(const ScanInput& input) {
  std::vector<Difference> found;
  char olderBuffer[lineBufferSize];
  char newerBuffer[lineBufferSize];
  const std::vector<NodeEntry>& entries = input.newer.list.entries;
  for (size_t k = 0; k < entries.size(); ++k) {
    const NodeEntry& entry = entries[k];
    const NodeEntry* older = olderEntryOf(input.comparison, k);
    // Most lines are as they were, byte for byte (their line ends aside).
    if (older && !readAlike(input.older.bytes, older->lineOffset, older->lineLength, input.newer.bytes,
                            entry.lineOffset, entry.lineLength)) {
      const std::string_view olderLine = lineAt(input.older.bytes, older->lineOffset, olderBuffer);
      const std::string_view newerLine = lineAt(input.newer.bytes, entry.lineOffset, newerBuffer);
      if (olderLine != newerLine) {
        Difference& difference = found.emplace_back();
        difference.kind = DifferenceKind::LineChange;
        difference.entry = entry;
        difference.olderEntry = *older;
        difference.line = newerLine;
        difference.olderLine = olderLine;
        difference.piece = isPiece(input.newer.bytes, entry);
      }
    }
    showEntryProgress(entry.address);
  }
  return {std::move(found)};
}

// The brief report, where it is asked for: each node's name, then its old
// and new line; and the detailed report, where it is asked for.
void writeLinesText(ReportFile& report, const ReportTextSettings& settings, const SectionRecords& records) {
  const std::vector<Difference>& changes = records.differences;
  if (settings.briefReport) {
    reportWrite(report, "\n\xFE\xFE Brief Report (node lines only):\n\n");
    for (const Difference& change : changes) {
      reportNodeName(report, change.entry.address);
      reportWrite(report, "\n");
      if (settings.nodeNumbersOnly) continue;
      reportWrite(report, "Old Entry: ");
      reportWrite(report, change.olderLine);
      reportWrite(report, "New Entry: ");
      reportWrite(report, change.line);
    }
  }
  if (changes.empty()) {
    writeNoneFound(report);
    if (settings.detailedReport) reportWrite(report, "Detailed Report is unnecessary\n");
  } else if (settings.detailedReport) {
    reportFlush(report);
    writeDetailedReport(report, settings.nodeNumbersOnly, changes);
  }
}

// The fields that differ, each with its old and new value.
void setFields(Json& fields, const LineFields& older, const LineFields& newer) {
  fields = Json::object();
  for (const ComparedField& compared : comparedFields) {
    if (!compared.inReports || older.of(compared) == newer.of(compared)) continue;
    setText(fields[compared.name]["old"], older.of(compared));
    setText(fields[compared.name]["new"], newer.of(compared));
  }
  if (older.status != newer.status) {
    setText(fields["status"]["old"], statusName(older.status));
    setText(fields["status"]["new"], statusName(newer.status));
  }
}

// What a changed line means beyond its fields: the baud rate where it
// changed, the flags gained and lost where the flags (from the eighth
// field) differ as text, the endpoints where they differ as sets, whether
// the number went to another system and whether a coordinator changed.
void setLineMeaning(Json& element, const Difference& change, const LineFields& older, const LineFields& newer) {
  // Refilled: the members that stand only sometimes go, so that those after
  // them keep their place; the flag lists' storage is kept aside meanwhile.
  Json flagChanges = Json::object();
  if (element.contains("flag_changes")) flagChanges = std::move(element["flag_changes"]);
  for (const char* member : {"speed", "flag_changes", "endpoints", "reassigned", "coordinator_change"})
    element.erase(member);
  const std::string_view olderSpeed = older.field(speedField), newerSpeed = newer.field(speedField);
  if (olderSpeed != newerSpeed) {
    setText(element["speed"]["old"], olderSpeed);
    setText(element["speed"]["new"], newerSpeed);
  }
  if (older.from(firstFlagField) != newer.from(firstFlagField)) {
    const std::vector<std::string_view> olderFlags = lineFlags(change.olderLine), newerFlags = lineFlags(change.line);
    Json& changes = element["flag_changes"] = std::move(flagChanges);
    setFlagList(changes["added"], flagsLacking(newerFlags, olderFlags));
    setFlagList(changes["removed"], flagsLacking(olderFlags, newerFlags));
  }
  // A piece's endpoints and system are not its line's: the explained
  // sections read those from the whole line.
  if (!change.piece) {
    const std::vector<Endpoint> olderEndpoints = lineEndpoints(change.olderLine),
                                newerEndpoints = lineEndpoints(change.line);
    if (!sameEndpoints(olderEndpoints, newerEndpoints)) {
      Json& endpoints = element["endpoints"];
      setEndpoints(endpoints["old"], olderEndpoints);
      setEndpoints(endpoints["new"], newerEndpoints);
    }
    element["reassigned"] = isReassigned(older, newer);
  }
  element["coordinator_change"] = isCoordinatorChange(older, newer);
}

void writeLinesJson(JsonReport& json, const SectionRecords& records) {
  appendJsonArray(json, records.differences, setChangedLineJson);
}

// The same as a cell.
template <typename Put>
void appendChange(std::string& out, std::string_view older, std::string_view newer, Put put) {
  out += "<td>";
  appendChangeText(out, older, newer, put);
  out += "</td>";
}

void appendChangedRow(WebPage& page, const Difference& change) {
  openNodeRow(page, change.entry, page.newer->list);
  const LineFields older = splitLine(change.olderLine), newer = splitLine(change.line);
  std::string& out = page.text;
  appendChange(out, statusName(older.status), statusName(newer.status), appendEscaped);
  for (const FieldNumber k : {systemField, locationField, sysopField})
    appendChange(out, older.field(k), newer.field(k), appendEscaped);
  appendChange(out, older.field(phoneField), newer.field(phoneField), appendPhone);
  appendChange(out, older.field(speedField), newer.field(speedField), appendEscaped);
  if (older.from(firstFlagField) == newer.from(firstFlagField)) {
    out += "<td>";
    appendFlags(out, newer.from(firstFlagField));
    out += "</td>";
  } else {
    out += "<td>";
    appendFlagsChange(out, change.olderLine, change.line);
    out += "</td>";
  }
  out += "</tr>";
}

void writeLinesPage(WebPage& page, const SectionRecords& records) {
  const std::vector<Difference>& changes = records.differences;
  openTable(page, {"Address", "Status", "System", "Location", "Sysop", "Phone", "Speed", "Flags"}, "nodes");
  for (const Difference& change : changes) appendChangedRow(page, change);
  closeTable(page);
}

}  // namespace

void setChangedLineJson(Json& element, const Difference& change, const JsonReport& document) {
  setAddress(element, change.entry, *document.newer);
  setLine(element["old_line"], change.olderLine);
  setLine(element["new_line"], change.line);
  const LineFields older = splitLine(change.olderLine), newer = splitLine(change.line);
  setFields(element["fields"], older, newer);
  setLineMeaning(element, change, older, newer);
}

// The counter's line is not blanked: the message overwrites it.
Section lineChangesSection() {
  return {.kind = DifferenceKind::LineChange,
          .switchName = "/SLIN",
          .switchUsage = "scan for changes in node lines",
          .consoleMessage = "Looking for node lines changes in nodelist %s...\n\r",
          .heading = "\n\xFE Changes in node lines in nodelist %s in comparison with nodelist %s\n",
          .title = "Changes in node lines",
          .pageId = "changed_lines",
          .jsonMember = "changed_lines",
          .scan = scanLineChanges,
          .writeText = writeLinesText,
          .writeJson = writeLinesJson,
          .writePage = writeLinesPage};
}
