#include "report/newer_lines.h"

#include "nodelist/text_line.h"

std::vector<FoundFault> editionFaults(const Edition& edition, const std::vector<uint32_t>* firstOf,
                                      std::vector<LineFacts>* facts,
                                      const std::unordered_set<NodeAddress, NodeAddressHash>* only) {
  const std::string_view bytes = edition.bytes;
  const NodeList& list = edition.list;
  // The first entry of entry k's address, which is k itself where it is the
  // first: looked up only for the entries that repeat an address.
  const auto isFirst = [&](size_t k) { return firstOf ? (*firstOf)[k] == k : isFirstOfAddress(list, k); };
  const auto firstEntry = [&](size_t k) -> const NodeEntry& {
    return firstOf ? list.entries[(*firstOf)[k]] : *findNodeEntry(list, list.entries[k].address);
  };
  if (facts) facts->assign(list.entries.size(), LineFacts{});
  std::vector<FoundFault> found;
  // The first entry of each address asked about, found in the lookup: the
  // set is asked only of the entries that repeat an address.
  std::vector<bool> firstAsked(only ? list.entries.size() : 0, false);
  if (only)
    for (const NodeAddress& address : *only)
      if (const NodeEntry* first = findNodeEntry(list, address))
        firstAsked[static_cast<size_t>(first - list.entries.data())] = true;
  for (size_t k = 0; k < list.entries.size(); ++k) {
    const NodeEntry& entry = list.entries[k];
    if (only && !(isFirst(k) ? firstAsked[k] : only->count(entry.address) != 0)) continue;
    if (!startsLine(bytes, entry.lineOffset)) continue;
    const uint32_t earlierLine = isFirst(k) ? 0 : firstEntry(k).lineNumber;
    const std::string_view stored = wholeLineOf(bytes, entry);
    for (LineFault& fault : lineFaults(stored, earlierLine, facts ? &(*facts)[k] : nullptr))
      found.push_back({k, entry.lineNumber, untilNul(stored), std::move(fault)});
  }
  return found;
}

const NewerLines& newerLines(const ScanInput& input) {
  NewerLines& lines = *input.newerLines;
  if (!lines.read) {
    const std::vector<uint32_t> firstOf = firstNewerEntries(input.newer.list, input.comparison);
    lines.faults = editionFaults(input.newer, &firstOf, &lines.facts);
    lines.read = true;
  }
  return lines;
}
