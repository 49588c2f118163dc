// The report's first three sections, each a walk of one list with a
// counter per entry: the new nodes, the excommunicated nodes and the hub
// changes.
#include "console/console.h"
#include "nodelist/text_line.h"
#include "report/sections.h"

namespace {

// Fits olderEntryOf to the test that scanMissingNodes takes. Here k counts entries of the newer
// edition, so this test goes only with a walk of that edition.
bool olderHasAddress(const ListComparison& comparison, size_t k) { return olderEntryOf(comparison, k) != nullptr; }

// The entries of one edition whose address the other lacks.
std::vector<Difference> scanMissingNodes(const ScanInput& input, const Edition& walked,
                                         bool (*otherHasAddress)(const ListComparison&, size_t), DifferenceKind kind) {
  std::vector<Difference> found;
  char buffer[lineBufferSize];
  for (size_t k = 0; k < walked.list.entries.size(); ++k) {
    const NodeEntry& entry = walked.list.entries[k];
    // The test must belong to the edition walked: olderHasAddress with the newer one,
    // newerHasAddress with the older one. A mismatched pair would apply an index of one list to
    // the other.
    if (!otherHasAddress(input.comparison, k)) {
      Difference& difference = found.emplace_back();
      difference.kind = kind;
      difference.entry = entry;
      // Without readLines a record still holds its entry, which is enough for the address and for
      // counting, but its line stays as default-constructed. The offset counts into the bytes of
      // the walked edition.
      if (input.readLines) difference.line = lineAt(walked.bytes, entry.lineOffset, buffer);
    }
    // Called for each entry, found or not, so that the counter follows the walk and not the finds.
    showEntryProgress(entry.address);
  }
  return found;
}

SectionRecords scanNewNodes(const ScanInput& input) {
  // The braces fill the records' differences; the other members, such as netMoves, keep their
  // defaults.
  return {scanMissingNodes(input, input.newer, olderHasAddress, DifferenceKind::NewNode)};
}

SectionRecords scanExcommunicatedNodes(const ScanInput& input) {
  // Walks the older edition, so the entries and line offsets in these records belong to it. The
  // scans of the moves rely on that when they check these offsets against the older edition's
  // bytes.
  return {scanMissingNodes(input, input.older, newerHasAddress, DifferenceKind::ExcommunicatedNode)};
}

// Nodes of the newer edition listed in the older one under another hub.
SectionRecords scanHubChanges(const ScanInput& input) {
  std::vector<Difference> found;
  char buffer[lineBufferSize];
  const std::vector<NodeEntry>& entries = input.newer.list.entries;
  for (size_t k = 0; k < entries.size(); ++k) {
    const NodeEntry& entry = entries[k];
    // For a node that the older edition lacks, olderEntryOf gives null, which is passed on as it
    // is. A record is made only where hubChangeFrom returns an entry, and that entry supplies the
    // old hub.
    if (const NodeEntry* older = hubChangeFrom(input.older.list, olderEntryOf(input.comparison, k), entry)) {
      Difference& difference = found.emplace_back();
      difference.kind = DifferenceKind::HubChange;
      difference.entry = entry;
      difference.olderEntry = *older;
      // Only the newer line is kept: the renderers take the old hub from olderEntry and never show
      // the older line.
      if (input.readLines) difference.line = lineAt(input.newer.bytes, entry.lineOffset, buffer);
    }
    showEntryProgress(entry.address);
  }
  return {std::move(found)};
}

// "Zone 1, Net 2, Node 3, Entry:" and the line, one for each node.
void writeNodesText(ReportFile& report, const ReportTextSettings& settings, const SectionRecords& records) {
  // Serves the new and the excommunicated nodes alike, since a record brings its own address and
  // line and no edition has to be looked up.
  const std::vector<Difference>& nodes = records.differences;
  for (const Difference& node : nodes) {
    reportNodeName(report, node.entry.address);
    writeEntryEnding(report, settings, node);
  }
  if (nodes.empty()) writeNoneFound(report);
}

// For hubs 100 and 200 the node's name is followed by ", Old Hub /100, New Hub /200", and then by
// the same ending as in the lists of nodes.
void writeHubsText(ReportFile& report, const ReportTextSettings& settings, const SectionRecords& records) {
  const std::vector<Difference>& changes = records.differences;
  for (const Difference& change : changes) {
    reportNodeName(report, change.entry.address);
    // The format's %u needs an unsigned int; the casts supply it whatever type the hub has.
    reportPrintf(report, ", Old Hub /%u, New Hub /%u", static_cast<uint32_t>(change.olderEntry.hub),
                 static_cast<uint32_t>(change.entry.hub));
    writeEntryEnding(report, settings, change);
  }
  if (changes.empty()) writeNoneFound(report);
}

void writeNewJson(JsonReport& json, const SectionRecords& records) {
  const std::vector<Difference>& nodes = records.differences;
  appendJsonArray(json, nodes, [](Json& element, const Difference& node, const JsonReport& document) {
    setNode(element, node.entry, node.line, *document.newer);
  });
}

void writeExcommunicatedJson(JsonReport& json, const SectionRecords& records) {
  const std::vector<Difference>& nodes = records.differences;
  appendJsonArray(json, nodes, [](Json& element, const Difference& node, const JsonReport& document) {
    // These entries came from the older edition, so setNode gets that edition, where the new nodes
    // and the hub changes pass the newer one.
    setNode(element, node.entry, node.line, *document.older);
  });
}

void writeHubsJson(JsonReport& json, const SectionRecords& records) {
  const std::vector<Difference>& changes = records.differences;
  appendJsonArray(json, changes, [](Json& element, const Difference& change, const JsonReport& document) {
    setNode(element, change.entry, change.line, *document.newer);
    element["old_hub"] = static_cast<uint32_t>(change.olderEntry.hub);
    element["new_hub"] = static_cast<uint32_t>(change.entry.hub);
  });
}

// A row for a node: its address (its id, or a link to its first row) and
// its fields; for a hub change both hubs before them.
void appendNodeRow(WebPage& page, const Difference& difference, const NodeList& list, bool hubs = false) {
  // The list must be that of the edition the entry was taken from. This call opens the row and
  // writes the address cell; the closing tag is added below.
  openNodeRow(page, difference.entry, list);
  // The cells have to match the headings of the table in number and order: seven for a list of
  // nodes, nine with the two hubs, which stand right after the address.
  if (hubs) {
    appendCell(page.text, std::to_string(static_cast<uint32_t>(difference.olderEntry.hub)));
    appendCell(page.text, std::to_string(static_cast<uint32_t>(difference.entry.hub)));
  }
  appendFieldCells(page.text, difference.line);
  page.text += "</tr>";
}

void writeNodesPage(WebPage& page, const std::vector<Difference>& nodes, const NodeList& list) {
  openTable(page, {"Address", "Status", "System", "Location", "Sysop", "Phone", "Speed", "Flags"}, "nodes");
  for (const Difference& node : nodes) appendNodeRow(page, node, list);
  closeTable(page);
}

void writeNewPage(WebPage& page, const SectionRecords& records) {
  const std::vector<Difference>& nodes = records.differences;
  writeNodesPage(page, nodes, page.newer->list);
}

void writeExcommunicatedPage(WebPage& page, const SectionRecords& records) {
  const std::vector<Difference>& nodes = records.differences;
  // The addresses are looked up in the older list, as the newer one lacks them.
  writeNodesPage(page, nodes, page.older->list);
}

void writeHubsPage(WebPage& page, const SectionRecords& records) {
  const std::vector<Difference>& changes = records.differences;
  openTable(page, {"Address", "Old hub", "New hub", "Status", "System", "Location", "Sysop", "Phone", "Speed", "Flags"},
            "hubs");
  for (const Difference& change : changes) appendNodeRow(page, change, page.newer->list, true);
  closeTable(page);
}

}  // namespace

Section newNodesSection() {
  // The initializers must follow the order in which Section declares its members. With listed left
  // out all records are listed, and with onByDefault left out the scan runs unless switched off.
  // Both sections of moves name this kind in needs, so they are left out where it was not scanned.
  return {.kind = DifferenceKind::NewNode,
          .switchName = "/SNEW",
          .switchUsage = "scan for new nodes",
          .consoleMessage = "Looking for new nodes in nodelist %s...\n\r",
          .clearFirst = true,
          .heading = "\n\xFE New nodes in nodelist %s in comparison with nodelist %s:\n\n",
          .title = "New nodes",
          .pageId = "new",
          .jsonMember = "new",
          .scan = scanNewNodes,
          .writeText = writeNodesText,
          .writeJson = writeNewJson,
          .writePage = writeNewPage};
}

Section excommunicatedNodesSection() {
  // The console message gets the newer edition's name although the scan walks the older one. The
  // text renderer is shared with the new nodes; the JSON and page renderers are separate because
  // they need the older edition.
  return {.kind = DifferenceKind::ExcommunicatedNode,
          .switchName = "/SEXC",
          .switchUsage = "scan for excommunicated nodes",
          .consoleMessage = "Looking for excommunicated nodes in nodelist %s...\n\r",
          .clearFirst = true,
          .heading = "\n\xFE Excommunicated nodes in nodelist %s in comparison with nodelist %s:\n\n",
          .title = "Excommunicated nodes",
          .pageId = "excommunicated",
          .jsonMember = "excommunicated",
          .scan = scanExcommunicatedNodes,
          .writeText = writeNodesText,
          .writeJson = writeExcommunicatedJson,
          .writePage = writeExcommunicatedPage};
}

// The counter's line is not blanked: the message overwrites it.
Section hubChangesSection() {
  // Has no needs: the scan reads both editions itself and can run with the other sections off.
  return {.kind = DifferenceKind::HubChange,
          .switchName = "/SHUB",
          .switchUsage = "scan for nodes' hub changes",
          .consoleMessage = "Looking for nodes' hub changes in nodelist %s...\n\r",
          .heading = "\n\xFE Hub changes for nodes in nodelist %s in comparison with nodelist %s:\n\n",
          .title = "Hub changes",
          .pageId = "hub_changes",
          .jsonMember = "hub_changes",
          .scan = scanHubChanges,
          .writeText = writeHubsText,
          .writeJson = writeHubsJson,
          .writePage = writeHubsPage};
}
