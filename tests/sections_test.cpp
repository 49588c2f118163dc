// The sections' scans yield difference records; their text renderers
// render them. Both against a small pair of editions worked out by hand.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "console/console.h"
#include "report/sections.h"
#include "test_support.h"

namespace {

// A node line with an empty first field belongs to the Host or Hub line above it. Nodes 1 and 2
// stand before the Hub line and so have hub 0, while node 7 follows it and has hub 10. The Zone,
// Host and Hub lines are the same in both editions, so the tests expect no record for them.
const std::vector<std::string> older = {
    "Zone,2,Zone_Two,Capital,Ann,-Unpublished-,300,CM",
    "Host,5,Net_Five,Town,Bob,1-555-0100,300,CM",
    ",1,Alpha,Town,Carl,1-555-0101,300,CM",
    ",2,Beta,Town,Dora,1-555-0102,300,CM",
    "Hub,10,Hub_Ten,Town,Eve,1-555-0110,300,CM",
    ",7,Seven,Town,Gus,1-555-0107,300,CM",
};
// Node 1 changed its name and flags, node 2 moved under hub 10, node 3 is
// new, node 7 left.
const std::vector<std::string> newer = {
    "Zone,2,Zone_Two,Capital,Ann,-Unpublished-,300,CM",
    "Host,5,Net_Five,Town,Bob,1-555-0100,300,CM",
    ",1,Alpha_BBS,Town,Carl,1-555-0101,300,CM,XA",
    "Hub,10,Hub_Ten,Town,Eve,1-555-0110,300,CM",
    ",2,Beta,Town,Dora,1-555-0102,300,CM",
    ",3,Gamma,Town,Finn,1-555-0103,300,CM",
};

struct Scanned {
  TempDir dir;
  LoadedEditions editions;
  ListComparison comparison;
  // The order matters: both files must exist before they are loaded, and both lists must be loaded
  // before they are compared.
  Scanned() {
    writeFile(dir / "NEW.NL", nodelistText(newer));
    writeFile(dir / "OLD.NL", nodelistText(older));
    // Console output goes to /dev/null, which keeps it out of the test's own output.
    consoleStartWith(ConsoleBackend::Transcript, open("/dev/null", O_WRONLY | O_CLOEXEC), 0);
    // The newer edition comes first here and in compareLists; swapped, node 3 would count as gone
    // and node 7 as new. The 2 is the zone of both fixtures.
    loadEditionFiles(editions, dir / "NEW.NL", dir / "OLD.NL", {2, 0, 0});
    comparison = compareLists(editions.newer.list, editions.older.list);
  }
  // The records of one section's scan.
  std::vector<Difference> records(DifferenceKind kind, bool readLines = true) {
    return reportSections()[indexOf(kind)].scan({editions.newer, editions.older, comparison, readLines}).differences;
  }
};

// The lines that each section's text renderer writes after its heading.
std::string rendered(const std::vector<std::vector<Difference>>& sections, bool brief, bool numbersOnly) {
  // No file is opened here: the renderers' text is read back from the buffer.
  ReportFile text;
  ReportTextSettings settings;
  settings.briefReport = brief;
  settings.nodeNumbersOnly = numbersOnly;
  // The first record chooses the renderer for its whole list, so each list must be non-empty and
  // hold a single kind.
  for (const std::vector<Difference>& records : sections)
    reportSections()[indexOf(records.front().kind)].writeText(text, settings, {records});
  return text.buffer;
}

TEST(Scans, YieldOneRecordForEachDifferenceInFileOrder) {
  Scanned scanned;
  const std::vector<Difference> fresh = scanned.records(DifferenceKind::NewNode);
  // ASSERT rather than EXPECT, because indexing an empty vector below would be undefined.
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0].kind, DifferenceKind::NewNode);
  const std::string gamma = ",3,Gamma,Town,Finn,1-555-0103,300,CM";
  // Node 3 follows the Hub line, hence hub 10. The offset is searched for in the same text that
  // was written to the file, so it stays right when earlier fixture lines change. The size leaves
  // out the line end, though the record's line includes a newline.
  EXPECT_EQ(fresh[0].entry, (NodeEntry{{2, 0, 5, 3},
                                       10,
                                       static_cast<uint32_t>(nodelistText(newer).find(gamma)),
                                       static_cast<uint32_t>(gamma.size()),
                                       6}));
  EXPECT_EQ(fresh[0].line, gamma + "\n");

  const std::vector<Difference> gone = scanned.records(DifferenceKind::ExcommunicatedNode);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].kind, DifferenceKind::ExcommunicatedNode);
  EXPECT_EQ(gone[0].entry.address.node, 7);
  EXPECT_EQ(gone[0].line, ",7,Seven,Town,Gus,1-555-0107,300,CM\n");

  const std::vector<Difference> hubs = scanned.records(DifferenceKind::HubChange);
  ASSERT_EQ(hubs.size(), 1u);
  EXPECT_EQ(hubs[0].kind, DifferenceKind::HubChange);
  EXPECT_EQ(hubs[0].entry.address.node, 2);
  EXPECT_EQ(hubs[0].entry.hub, 10);
  // In the older edition node 2 stands before the Hub line, so 0 means no hub. Node 1 has hub 0 in
  // both editions and gives no record.
  EXPECT_EQ(hubs[0].olderEntry.hub, 0);

  // Node 2's line is the same; node 3 has no older line.
  const std::vector<Difference> lines = scanned.records(DifferenceKind::LineChange);
  // Node 1 differs in both name and flags, yet gives one record, as whole lines are compared.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].kind, DifferenceKind::LineChange);
  EXPECT_EQ(lines[0].olderLine, ",1,Alpha,Town,Carl,1-555-0101,300,CM\n");
  EXPECT_EQ(lines[0].line, ",1,Alpha_BBS,Town,Carl,1-555-0101,300,CM,XA\n");
}

TEST(Scans, ReadNoLineWhereNodeNumbersOnlyAreReported) {
  Scanned scanned;
  for (auto kind : {DifferenceKind::NewNode, DifferenceKind::ExcommunicatedNode, DifferenceKind::HubChange}) {
    const std::vector<Difference> found = scanned.records(kind, false);
    // The difference is still found without its text; only the line stays empty.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].line, "");
  }
}

TEST(ReportText, RendersEachKindOfRecordAsItsSectionShowsIt) {
  Scanned scanned;
  std::vector<std::vector<Difference>> all;
  // This order is also the order of the expected text below. The lines are read here, so the
  // numbers-only case shows that the renderer omits them, not that they were absent.
  for (auto kind : {DifferenceKind::NewNode, DifferenceKind::ExcommunicatedNode, DifferenceKind::HubChange,
                    DifferenceKind::LineChange})
    all.push_back(scanned.records(kind));
  EXPECT_EQ(rendered(all, true, false),
            crlf("Zone 2, Net 5, Node 3, Entry:,3,Gamma,Town,Finn,1-555-0103,300,CM\n"
                 "Zone 2, Net 5, Node 7, Entry:,7,Seven,Town,Gus,1-555-0107,300,CM\n"
                 "Zone 2, Net 5, Node 2, Old Hub /0, New Hub /10, Entry:,2,Beta,Town,Dora,1-555-0102,300,CM\n"
                 "\n\xFE\xFE Brief Report (node lines only):\n\n"
                 "Zone 2, Net 5, Node 1\n"
                 "Old Entry: ,1,Alpha,Town,Carl,1-555-0101,300,CM\n"
                 "New Entry: ,1,Alpha_BBS,Town,Carl,1-555-0101,300,CM,XA\n"));
  // Node numbers only; a line change has no text outside the brief report.
  EXPECT_EQ(rendered(all, true, true), crlf("Zone 2, Net 5, Node 3\n"
                                            "Zone 2, Net 5, Node 7\n"
                                            "Zone 2, Net 5, Node 2, Old Hub /0, New Hub /10\n"
                                            "\n\xFE\xFE Brief Report (node lines only):\n\n"
                                            "Zone 2, Net 5, Node 1\n"));
  // LineChange was pushed last, so back() is its list.
  EXPECT_EQ(rendered({all.back()}, false, false), "");
}

}  // namespace
