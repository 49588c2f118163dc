// The week's nodediff made with /M, through the real program: its form, an
// invented pair whose nodediff is worked out by hand, every kind of week
// applied back to its older edition, the refusals, and the real pairs of
// ../shared against the nodediffs MakeNL wrote for them.
#include <gtest/gtest.h>

#include <filesystem>

#include "nodelist/nodediff.h"
#include "test_support.h"

namespace {

const std::string olderHead = ";A Invented Nodelist for Friday, December 11, 2026 -- Day number 345";
const std::string newerHead = ";A Invented Nodelist for Friday, December 18, 2026 -- Day number 352";
const std::vector<std::string> olderBody = {"Zone,7,Zone_Seven,Harbour,Ida,-Unpublished-,300,CM",
                                            "Host,70,Net_Seventy,Harbour,Ida,-Unpublished-,300,CM",
                                            ",1,Lantern,Harbour,Otto,7-555-0001,2400,CM",
                                            ",2,Salt_Cellar,Harbour,Nell,7-555-0002,9600,CM",
                                            ",3,Old_Quay,Harbour,Bram,7-555-0003,9600,CM"};

// The program on a pair, /M writing NODEDIFF.352 beside them.
ProgramRun makeIn(const TempDir& dir, const std::vector<std::string>& more = {}) {
  ProgramCall call;
  call.arguments = {"/1NEW.NL", "/2OLD.NL", "/Z7", "/B", "/F/dev/null", "/MNODEDIFF.352"};
  call.arguments.insert(call.arguments.end(), more.begin(), more.end());
  call.directory = dir.path;
  call.input = "y";
  return runProgram(call);
}

// What the nodediff reader rebuilds from a nodediff and its older edition.
std::string rebuilt(const std::string& nodediff, const std::string& older) {
  std::string made, reason;
  EXPECT_EQ(rebuildFromNodediff(nodediff, older, made, reason), Rebuilding::Rebuilt) << reason;
  return made;
}

TEST(NodediffMaker, WritesTheCommandsOfTheWeekAsMakeNLDoes) {
  TempDir dir;
  const std::vector<std::string> older = withCrc(olderHead, olderBody);
  // 7/1 changes its speed, 7/2 goes, 7/4 comes after 7/3.
  const std::vector<std::string> newer =
      withCrc(newerHead, {olderBody[0], olderBody[1], ",1,Lantern,Harbour,Otto,7-555-0001,9600,CM", olderBody[4],
                          ",4,Driftwood,Cove,Una,7-555-0004,9600,CM"});
  writeFile(dir / "OLD.NL", nodelistText(older));
  writeFile(dir / "NEW.NL", nodelistText(newer));
  const ProgramRun run = makeIn(dir);
  ASSERT_EQ(run.code, 0) << run.console;
  EXPECT_EQ(readFile(dir / "NODEDIFF.352"), older[0] + "\r\nD1\r\nA1\r\n" + newer[0] + "\r\nC2\r\nD2\r\nA1\r\n" +
                                                newer[3] + "\r\nC1\r\nA1\r\n" + newer[5] + "\r\n");
}

// Every kind of week: the nodediff made, applied by the reader to the older
// edition, rebuilds the newer one line for line; an older edition of CR LF
// lines and a newer one of LF lines with a Ctrl-Z differ only where their
// lines do.
TEST(NodediffMaker, EveryWeekItMakesRebuildsItsNewerEdition) {
  const std::vector<std::string> added = {",4,Driftwood,Cove,Una,7-555-0004,9600,CM",
                                          ",5,Harbour_Light,Cove,Vic,7-555-0005,9600,CM"};
  std::vector<std::string> adds = olderBody, removes = {olderBody[0], olderBody[1]}, everything;
  adds.insert(adds.end(), added.begin(), added.end());
  for (size_t k = 0; k < 9; ++k) everything.push_back("," + std::to_string(k + 20) + ",New,Place,Sysop,1-1-1,300");
  const struct {
    const char* what;
    std::vector<std::string> body;
    std::string head;
    bool lineFeeds;
    std::string commands;  // the nodediff after its first line, where worked out
  } weeks[] = {
      {"an empty week", olderBody, olderHead, false, "C6\r\n"},
      {"an empty week of LF lines", olderBody, olderHead, true, "C6\r\n"},
      {"only the first line changed", olderBody, newerHead, false, ""},
      {"adds only", adds, newerHead, false, ""},
      {"removals only", removes, newerHead, true, ""},
      {"everything changed", everything, newerHead, false, ""},
  };
  for (const auto& week : weeks) {
    TempDir dir;
    const std::vector<std::string> older = withCrc(olderHead, olderBody), newer = withCrc(week.head, week.body);
    std::string newerText;
    for (const std::string& line : newer) newerText += line + (week.lineFeeds ? "\n" : "\r\n");
    writeFile(dir / "OLD.NL", nodelistText(older));
    writeFile(dir / "NEW.NL", newerText + "\x1a");
    const ProgramRun run = makeIn(dir);
    ASSERT_EQ(run.code, 0) << week.what << run.console;
    const std::string nodediff = readFile(dir / "NODEDIFF.352");
    EXPECT_EQ(nodediff.substr(0, older[0].size() + 2), older[0] + "\r\n") << week.what;
    EXPECT_EQ(nodediff.find('\x1a'), std::string::npos) << week.what;
    if (!week.commands.empty()) {
      EXPECT_EQ(nodediff.substr(older[0].size() + 2), week.commands) << week.what;
    }
    EXPECT_EQ(nodediffLines(rebuilt(nodediff, nodelistText(older))), nodediffLines(newerText)) << week.what;
    // The program takes it as the newer edition, too.
    ProgramCall compare;
    compare.arguments = {"/1NODEDIFF.352", "/2OLD.NL", "/Z7", "/B", "/F-"};
    compare.directory = dir.path;
    compare.input = "y";
    EXPECT_EQ(runProgram(compare).code, 0) << week.what;
  }
}

TEST(NodediffMaker, IsRefusedWhereItWouldBeWrongOrLost) {
  const std::vector<std::string> older = withCrc(olderHead, olderBody);
  const std::vector<std::string> newer = withCrc(newerHead, {olderBody[0], olderBody[1], olderBody[2]});
  std::vector<std::string> damaged = newer;
  damaged.push_back(",9,Stray,Nowhere,Nobody,-Unpublished-,300");
  std::vector<std::string> noCrc = newer;
  noCrc[0] = newerHead;
  const struct {
    const char* what;
    std::vector<std::string> newerLines;
    std::vector<std::string> arguments;
    std::string message;
    int code;
  } cases[] = {
      {"a newer edition failing its CRC check", damaged, {}, "Nodediff not written: nodelist ", 3},
      {"a newer edition stating no CRC", noCrc, {}, "NEW.NL states no CRC\n", 3},
      {"with /T", newer, {"/T."}, "Key /M needs /1 and /2\n", 5},
      {"over the report", newer, {"/FNODEDIFF.352"}, "Nodediff file NODEDIFF.352 would overwrite report file ", 5},
      {"over a nodelist", newer, {"/MOLD.NL"}, "Nodediff file OLD.NL would overwrite nodelist file ", 5},
      {"with the report to standard output",
       newer,
       {"/F-", "/M-"},
       "Only one of the report, the JSON, the web page and the nodediff can go to standard output\n",
       5},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir / "OLD.NL", nodelistText(older));
    writeFile(dir / "NEW.NL", nodelistText(c.newerLines));
    writeFile(dir / "NODEDIFF.352", "last week's nodediff\r\n");
    const ProgramRun run = makeIn(dir, c.arguments);
    EXPECT_EQ(run.code, c.code) << c.what << run.console;
    EXPECT_NE(run.console.find(c.message), std::string::npos) << c.what << run.console;
    EXPECT_EQ(readFile(dir / "NODEDIFF.352"), "last week's nodediff\r\n") << c.what;
    EXPECT_EQ(readFile(dir / "OLD.NL"), nodelistText(older)) << c.what;
  }
}

// The real pairs whose nodediffs MakeNL wrote, and the world's weekly pair:
// each nodediff made rebuilds its newer edition, and is no larger than
// MakeNL's.
TEST(NodediffMaker, TheRealPairsGetNodediffsSmallerThanMakeNLs) {
  const std::string shared = sharedNodelists();
  if (shared.empty()) GTEST_SKIP() << "no real editions here";
  const struct {
    std::string newer, older, zone, makeNL;
  } pairs[] = {
      {"packed/TQW_20260522T123709_142.NL", "packed/TQW_20260514T065142_135.NL", "/Z1337", "packed/TQWNET.D42"},
      {"packed/TQW_20260821T123708_233.NL", "packed/TQW_20260716T072735_198.NL", "/Z1337", "packed/TQWNET.D33"},
      {"world/NODELIST.003", "world/NODELIST.362", "/Z2", "world/NODEDIFF.003"},
  };
  size_t ours = 0, theirs = 0;
  for (const auto& pair : pairs) {
    TempDir dir;
    ProgramCall call;
    call.arguments = {"/1" + shared + "/" + pair.newer, "/2" + shared + "/" + pair.older, pair.zone, "/B",
                      "/F/dev/null", "/M" + dir / "made"};
    call.directory = dir.path;
    call.input = "y";
    const ProgramRun run = runProgram(call);
    ASSERT_EQ(run.code, 0) << pair.newer << run.console;
    const std::string made = readFile(dir / "made"), older = readFile(shared + "/" + pair.older);
    EXPECT_EQ(nodediffLines(rebuilt(made, older)), nodediffLines(readFile(shared + "/" + pair.newer))) << pair.newer;
    const size_t makeNL = std::filesystem::file_size(shared + "/" + pair.makeNL);
    EXPECT_LE(made.size(), makeNL) << pair.newer;
    if (pair.zone == "/Z1337") {
      ours += made.size();
      theirs += makeNL;
    }
  }
  EXPECT_LE(ours * 10, theirs * 9) << ours << " bytes against MakeNL's " << theirs;
}

}  // namespace
