// Nodediffs applied on the fly: made by the tests from invented pairs of
// editions, and the real ones MakeNL wrote.
#include <archive.h>
#include <gtest/gtest.h>

#include "nodelist/edition_crc.h"
#include "nodelist/nodediff.h"
#include "platform/files.h"
#include "test_support.h"

namespace {

// Checks nodediffs in memory first, with isNodediff and rebuildFromNodediff, and then through runs
// of the whole program, which must report a nodediff like the edition it makes and refuse one that
// does not fit. The invented editions serve both: makeNodediff turns the pair into edit commands,
// nodelistText turns an edition into file text. The older one has eight lines with its head, and
// the damaged nodediffs further down depend on that number.
const std::vector<std::string> olderLines =
    withCrc(";A Invented Nodelist for Friday, December 11, 2026 -- Day number 345",
            {";S A note that stays", "Zone,7,Zone_Seven,Harbour_Town,Ida_Marsh,-Unpublished-,300,CM",
             "Host,70,Net_Seventy,Harbour_Town,Ida_Marsh,-Unpublished-,300,CM",
             ",1,Lantern_House,Harbour_Town,Otto_Brisk,7-555-0001,2400,CM",
             ",3,Old_Quay,Harbour_Town,Bram_Hale,7-555-0003,9600,CM",
             "Hub,10,Bell_Tower,Harbour_Town,Rafe_Lind,7-555-0010,9600,CM",
             ",2,Salt_Cellar,Harbour_Town,Nell_Garrow,7-555-0002,9600,CM"});
// Against the older edition, node 1 has a new speed and flags, node 3 is gone, node 2 has moved
// ahead of the hub and node 11 is new, so one nodediff has to copy, drop and add lines.
const std::vector<std::string> newerLines = withCrc(
    ";A Invented Nodelist for Friday, December 18, 2026 -- Day number 352",
    {";S A note that stays", "Zone,7,Zone_Seven,Harbour_Town,Ida_Marsh,-Unpublished-,300,CM",
     "Host,70,Net_Seventy,Harbour_Town,Ida_Marsh,-Unpublished-,300,CM",
     ",1,Lantern_House,Harbour_Town,Otto_Brisk,7-555-0001,9600,CM,XA",
     ",2,Salt_Cellar,Harbour_Town,Nell_Garrow,7-555-0002,9600,CM",
     "Hub,10,Bell_Tower,Harbour_Town,Rafe_Lind,7-555-0010,9600,CM", ",11,Driftwood,Cove,Una_Pell,7-555-0011,9600,CM"});

TEST(Nodediffs, AreToldByTheirSecondLine) {
  const struct {
    std::string text;
    bool nodediff;
  } cases[] = {
      {";A Head\r\nA5\r\n", true},
      {";A Head\nD12\n", true},
      {";A Head\r\nC1", true},
      {";A Head\r\n,1,Alpha\r\n", false},
      {";A Head\r\nA\r\n", false},
      {";A Head\r\nA5 \r\n", false},
      {";A Head\r\nB5\r\n", false},
      {";A Head\r\n", false},
      {";A Head\r\n\x1a"
       "A5\r\n",
       false},
      {";A He\x1a"
       "ad\r\nA5\r\n",
       false},
      // The longest command, its CR included, then one a byte too long.
      {";A Head\r\nA0000000005\r\n,1,Alpha\r\n", true},
      {";A Head\r\nA00000000005\r\n,1,Alpha\r\n", false},
      {";A Head\nA00000000005\n", true},
      {";A Head\nA000000000005\n", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isNodediff(c.text), c.nodediff) << c.text;
}

TEST(Nodediffs, RebuildTheNewerEditionByteForByte) {
  // The edge cases are a nodediff that changes nothing, one that drops everything but the head,
  // and one that adds to an edition holding only its head.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> pairs = {
      {olderLines, newerLines},
      {olderLines, olderLines},
      {olderLines, withCrc(";A Only a new head", {})},
      {withCrc(";A Empty before", {}), newerLines},
  };
  for (const auto& [older, newer] : pairs) {
    std::string rebuilt;
    std::string reason;
    ASSERT_EQ(rebuildFromNodediff(makeNodediff(older, newer), nodelistText(older), rebuilt, reason),
              Rebuilding::Rebuilt)
        << reason;
    EXPECT_EQ(rebuilt, nodelistText(newer));
  }
}

TEST(Nodediffs, TheRealMakeNlNodediffsRebuildTheRealEditions) {
  const std::string shared = sharedNodelists();
  if (shared.empty()) GTEST_SKIP() << "no real editions here";
  const struct {
    const char *nodediff, *older, *newer;
  } cases[] = {
      {"TQWNET.D42", "TQW_20260514T065142_135.NL", "TQW_20260522T123709_142.NL"},
      // Spanning several weeks: its first line, not its name, tells which.
      {"TQWNET.D33", "TQW_20260716T072735_198.NL", "TQW_20260821T123708_233.NL"},
  };
  for (const auto& c : cases) {
    const std::string diff = readFile(shared + "/packed/" + c.nodediff);
    const std::string old = readFile(shared + "/packed/" + c.older);
    EXPECT_TRUE(isNodediff(diff));
    EXPECT_FALSE(isNodediff(old));
    std::string rebuilt;
    std::string reason;
    ASSERT_EQ(rebuildFromNodediff(diff, old, rebuilt, reason), Rebuilding::Rebuilt) << c.nodediff << ": " << reason;
    EXPECT_EQ(rebuilt, readFile(shared + "/packed/" + c.newer)) << c.nodediff;
  }
}

// A fresh folder for a run of the program, with the older edition and a report already in place.
// The file time is fixed because reports from different folders are compared as whole strings and
// carry file dates. The old ZELKA.RES shows whether a run got as far as its report: one stopped
// early leaves that text as it was.
struct Folder {
  TempDir dir;
  Folder() {
    writeFile(dir / "OLD.NL", nodelistText(olderLines));
    setFileTime(dir / "OLD.NL", 1'000'000'000);
    writeFile(dir / "ZELKA.RES", "last week's report\r\n");
  }
  ProgramRun compare(const std::string& newer, const std::string& older = "OLD.NL") {
    return runProgram({{"/1" + newer, "/2" + older, "/Z7", "/B", "/D"}, dir.path, "", ""});
  }
  std::string report() const { return readFile(dir / "ZELKA.RES"); }
};

// The report of a nodediff is the report of the newer edition given bare,
// with the nodediff's name and date; bare or packed.
TEST(Nodediffs, CompareAsTheEditionTheyRebuild) {
  Folder bare;
  writeFile(bare.dir / "NODEDIFF.Z52", nodelistText(newerLines));
  // One day, 86,400 seconds, after OLD.NL. The other forms of the newer edition get the same time
  // and file name, or their reports could not equal this one.
  setFileTime(bare.dir / "NODEDIFF.Z52", 1'000'086'400);
  ASSERT_EQ(bare.compare("NODEDIFF.Z52").code, 0);
  const std::string expected = bare.report();
  // Without this, runs that all missed the change to node 1 would still agree with each other.
  ASSERT_NE(expected.find("Old Entry: ,1,Lantern_House"), std::string::npos);

  Folder asDiff;
  writeFile(asDiff.dir / "NODEDIFF.Z52", makeNodediff(olderLines, newerLines));
  setFileTime(asDiff.dir / "NODEDIFF.Z52", 1'000'086'400);
  const ProgramRun result = asDiff.compare("NODEDIFF.Z52");
  EXPECT_EQ(result.code, 0) << result.console;
  EXPECT_EQ(asDiff.report(), expected);
  EXPECT_NE(result.console.find("Processing NODEDIFF.Z52"), std::string::npos);

  Folder packed;
  // The time is set on the packed member. The report must show that date, but the name of the
  // archive, not the member's NODEDIFF.352.
  writeArchive(packed.dir / "NODEDIFF.Z52", {"zip", archive_write_set_format_zip, nullptr},
               {{"NODEDIFF.352", makeNodediff(olderLines, newerLines), 1'000'086'400}});
  const ProgramRun fromZip = packed.compare("NODEDIFF.Z52");
  EXPECT_EQ(fromZip.code, 0) << fromZip.console;
  EXPECT_EQ(packed.report(), expected);

  // The older edition packed: the nodediff applies to its unpacked text.
  Folder olderPacked;
  writeArchive(olderPacked.dir / "OLD.Z45", {"zip", archive_write_set_format_zip, nullptr},
               {{"OLD.345", nodelistText(olderLines), 1'000'000'000}});
  writeFile(olderPacked.dir / "NODEDIFF.Z52", makeNodediff(olderLines, newerLines));
  setFileTime(olderPacked.dir / "NODEDIFF.Z52", 1'000'086'400);
  const ProgramRun onPacked = olderPacked.compare("NODEDIFF.Z52", "OLD.Z45");
  EXPECT_EQ(onPacked.code, 0) << onPacked.console;
  std::string renamed = expected;
  // Only the older file's name may differ between the reports. The loop ends because OLD.Z45 does
  // not contain OLD.NL, whose length is the 6.
  for (size_t at; (at = renamed.find("OLD.NL")) != std::string::npos;) renamed.replace(at, 6, "OLD.Z45");
  EXPECT_EQ(olderPacked.report(), renamed);
}

// Each: its message, exit code 3, and the run stopped before anything was
// created.
TEST(Nodediffs, ThatDoNotFitEndTheRunFirst) {
  const std::string head = olderLines[0] + "\r\n";
  std::vector<std::string> wrongCrc = newerLines;
  // The commands made from this edition apply without trouble; only the 00001 stated here
  // disagrees with the rebuilt text.
  wrongCrc[0] = ";A Invented Nodelist for Friday, December 18, 2026 -- Day number 352 : 00001";
  // A head damaged so that it states no CRC, and a node number damaged too.
  std::vector<std::string> noCrc = newerLines;
  // A semicolon stands in place of the colon, so 12345 is not taken for a CRC. With nothing to
  // check against, the changed node number would pass unnoticed, and the nodediff is refused.
  noCrc[0] = ";A Invented Nodelist for Friday, December 18, 2026 -- Day number 352 ; 12345";
  noCrc.back() = ",111,Driftwood,Cove,Una_Pell,7-555-0011,9600,CM";
  const struct {
    const char* what;
    std::string nodediff;
    std::string message;  // after the nodediff's path
  } cases[] = {
      {"another edition's", ";A Another head : 12345\r\nC8\r\n\x1a", " does not apply to nodelist file "},
      {"a line that is no command", head + "C2\r\nX1\r\n\x1a", " is damaged: line 3 is no edit command"},
      {"adding past its own end", head + "C8\r\nA3\r\n,1,A\r\n\x1a", " is damaged: line 3 adds more lines than"},
      {"copying past the older's end", head + "C9\r\n\x1a", " is damaged: line 2 runs past the end of the older"},
      {"skipping past the older's end", head + "D9\r\n\x1a", " is damaged: line 2 runs past the end of the older"},
      {"leaving older lines unread", head + "C5\r\n\x1a", " is damaged: it leaves 3 lines of the older nodelist"},
      {"rebuilding an edition that fails its CRC", makeNodediff(olderLines, wrongCrc),
       " is damaged: the rebuilt nodelist fails its CRC check ("},
      {"rebuilding an edition that states no CRC", makeNodediff(olderLines, noCrc),
       " is damaged: the edition it makes states no CRC\nERROR! Aborting ZELKA\n"},
  };
  for (const auto& c : cases) {
    Folder folder;
    writeFile(folder.dir / "NODEDIFF.D52", c.nodediff);
    const ProgramRun result = folder.compare("NODEDIFF.D52");
    EXPECT_EQ(result.code, 3) << c.what;
    // The rows may give just the beginning of the message, so this searches the console instead of
    // comparing all of it.
    EXPECT_NE(result.console.find("\nNodediff " + folder.dir.path + "/NODEDIFF.D52" + c.message), std::string::npos)
        << c.what << ": " << result.console;
    EXPECT_EQ(result.console.find("ZELKA started"), std::string::npos) << c.what;
    EXPECT_EQ(folder.report(), "last week's report\r\n") << c.what;
  }
}

TEST(Nodediffs, CannotBeTheOlderEdition) {
  Folder folder;
  writeFile(folder.dir / "NODEDIFF.D52", makeNodediff(olderLines, newerLines));
  writeFile(folder.dir / "NEW.NL", nodelistText(newerLines));
  // The newer file is a plain edition, so the refusal is due to the older one alone.
  const ProgramRun result = folder.compare("NEW.NL", "NODEDIFF.D52");
  EXPECT_EQ(result.code, 3);
  EXPECT_NE(result.console.find("\nNodediff " + folder.dir.path +
                                "/NODEDIFF.D52 cannot be the older nodelist file\nERROR! Aborting ZELKA\n"),
            std::string::npos)
      << result.console;
  EXPECT_EQ(folder.report(), "last week's report\r\n");
}

}  // namespace
