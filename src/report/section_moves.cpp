// The moved nodes: pairs of an excommunicated and a new node that name the
// same system and sysop, for the JSON and the page.
#include <unordered_map>

#include "base/letter_case.h"
#include "nodelist/text_line.h"
#include "report/fields.h"
#include "report/sections.h"

namespace {

// The names that tell a moved node: the system's and the sysop's, the third
// and fifth fields of its line, in capitals and joined by a NUL.
std::string moveNames(std::string_view line) {
  const LineFields fields = splitLine(line, {});
  return upperCased(fields.name + '\0' + fields.sysop);
}

// Pairs of an excommunicated and a new node whose system and sysop names are
// equal ignoring ASCII case, where that pair of names stands once among
// each; in the order of the new nodes.
SectionRecords scanMoves(const ScanInput& input) {
  const std::vector<Difference>& fresh = input.found[indexOf(DifferenceKind::NewNode)].differences;
  const std::vector<Difference>& gone = input.found[indexOf(DifferenceKind::ExcommunicatedNode)].differences;
  // For each pair of names: how often it stands among the new and the
  // excommunicated nodes, and the first excommunicated node of it.
  struct Tally {
    int fresh = 0;
    int gone = 0;
    const Difference* from = nullptr;
  };
  std::unordered_map<std::string, Tally> tallies;
  std::vector<Tally*> freshTallies;  // each new node's, in their order
  freshTallies.reserve(fresh.size());
  const auto isEntry = [](const Difference& node, const Edition& edition) {
    return startsLine(edition.bytes, node.entry.lineOffset);
  };
  for (const Difference& difference : fresh) {
    if (!isEntry(difference, input.newer)) {
      freshTallies.push_back(nullptr);
      continue;
    }
    Tally& tally = tallies[moveNames(difference.line)];
    ++tally.fresh;
    freshTallies.push_back(&tally);
  }
  for (const Difference& difference : gone) {
    if (!isEntry(difference, input.older)) continue;
    const auto found = tallies.find(moveNames(difference.line));
    if (found != tallies.end() && ++found->second.gone == 1) found->second.from = &difference;
  }
  std::vector<Difference> moves;
  for (size_t k = 0; k < fresh.size(); ++k) {
    if (!freshTallies[k]) continue;
    const Tally& tally = *freshTallies[k];
    if (tally.fresh != 1 || tally.gone != 1) continue;
    Difference& move = moves.emplace_back(fresh[k]);
    move.kind = DifferenceKind::Move;
    move.olderEntry = tally.from->entry;
    move.olderLine = tally.from->line;
  }
  return {std::move(moves)};
}

void writeMovesJson(JsonReport& json, const SectionRecords& records) {
  const std::vector<Difference>& moves = records.differences;
  appendJsonArray(json, moves, [](Json& element, const Difference& move, const JsonReport& document) {
    setNode(element["from"], move.olderEntry, move.olderLine, *document.older);
    setNode(element["to"], move.entry, move.line, *document.newer);
  });
}

// A moved node: both addresses (each its row's id, or a link to the
// entry's first row), and the names that tell it.
void appendMoveRow(WebPage& page, const Difference& move) {
  std::string fromId, toId;
  const std::string from = addressCell(page, move.olderEntry, page.older->list, fromId);
  const std::string to = addressCell(page, move.entry, page.newer->list, toId);
  openRow(page.text, fromId.empty() ? toId : fromId);
  page.text += from + to;
  const LineFields fields = splitLine(move.line, {});
  appendCell(page.text, escapedText(fields.name));
  appendCell(page.text, escapedText(fields.sysop));
  page.text += "</tr>";
}

void writeMovesPage(WebPage& page, const SectionRecords& records) {
  const std::vector<Difference>& moves = records.differences;
  openTable(page.text, {"From", "To", "System", "Sysop"});
  for (const Difference& move : moves) appendMoveRow(page, move);
  closeTable(page.text);
}

}  // namespace

Section movesSection() {
  return {.kind = DifferenceKind::Move,
          .title = "Nodes that moved",
          .jsonMember = "moved",
          .scan = scanMoves,
          .writeJson = writeMovesJson,
          .writePage = writeMovesPage,
          .needs = {DifferenceKind::NewNode, DifferenceKind::ExcommunicatedNode}};
}
