// Whole reports of the real program, worked out by hand.
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "console/console.h"
#include "nodelist/loader.h"
#include "platform/files.h"
#include "report/report.h"
#include "console/fatal.h"
#include "test_support.h"

namespace {

// Builds pairs of small nodelists whose differences are known beforehand and compares the
// resulting reports with text written out by hand. ReportFixture runs the program as a process,
// and the tests look at its exit code, console and report file. LoadedRun calls the loader and the
// report writer in-process instead, so that a test can disturb the nodelists between the two
// steps. header() and comparison hold the wording that the expected reports share, and crlf()
// gives the expected sections the line ends the report uses. The ReportFaults tests turn to full
// devices, missing folders, size limits and nodelists that change under the run.
const char* const newerDate = "Mon Sep 10 01:46:40 2001";
// Both dates are UTC: this one is 1,000,000,000 seconds after the epoch and the newer one 86,400
// seconds, one day, later.
const char* const olderDate = "Sun Sep 09 01:46:40 2001";

using ReportFixture = EditionPair;

// The range is passed exactly as the header prints it, blanks included: a zone alone gives "Zone 2
// " with a blank at its end, while "Net 5" and "Zone 2 Net 5" have none. numbersOnly has to be
// true for runs with /X.
std::string header(const std::string& range, bool numbersOnly = false) {
  return reportHeader("NEW.NL", newerDate, "OLD.NL", olderDate, numbersOnly, range);
}

// Carries no punctuation at its end because the headings differ: the new, excommunicated and hub
// sections add a colon and an empty line, the line changes section just a line end.
const std::string comparison = " in nodelist NEW.NL in comparison with nodelist OLD.NL";

// Two editions of one zone: a new node, a node that moved nets, a node that
// moved under a hub and changed the case of its site, a blank that moved.
const std::vector<std::string> olderZone = {
    ";A older edition",
    "Zone,2,Zone_Two,Capital,Ann_Smith,-Unpublished-,300,CM",
    "Host,5,Net_Five,Town,Bob_Jones,1-555-0100,300,CM",
    ",1,Alpha,Town,Carl_Long,1-555-0101,300,CM",
    ",2,Beta,Town,Dora_Kim,1-555-0102,300,CM",
    "Hub,10,Hub_Ten,Town,Eve_Ray,1-555-0110,300,CM",
    ",11,Eleven,Town,Finn_Ode,1-555-0111,300,CM",
    ",7,Seven,Town,Gus_Pratt,1-555-0107,300,CM",
    "Host,6,Net_Six,Village,Hal_Inge,1-555-0600,300,CM",
    ",1,Six_One,Village,Ida_Jun,1-555-0601,300,CM",
};
// Against olderZone, node 3 of net 5 exists only here, node 7 has left net 5 for net 6, node 2
// stands below Hub 10 instead of above it and has "town" for "Town", and node 1 of net 6 has
// gained a blank before CM. Node 11 is the same in both and must stay out of the report.
const std::vector<std::string> newerZone = {
    ";A newer edition",
    "Zone,2,Zone_Two,Capital,Ann_Smith,-Unpublished-,300,CM",
    "Host,5,Net_Five,Town,Bob_Jones,1-555-0100,300,CM",
    ",1,Alpha,Town,Carl_Long,1-555-0101,300,CM",
    ",3,Gamma,Town,Jo_Kay,1-555-0103,300,CM",
    "Hub,10,Hub_Ten,Town,Eve_Ray,1-555-0110,300,CM",
    ",2,Beta,town,Dora_Kim,1-555-0102,300,CM",
    ",11,Eleven,Town,Finn_Ode,1-555-0111,300,CM",
    "Host,6,Net_Six,Village,Hal_Inge,1-555-0600,300,CM",
    ",1,Six_One,Village,Ida_Jun,1-555-0601,300, CM",
    ",7,Seven,Town,Gus_Pratt,1-555-0107,300,CM",
};

// A node is known by its net as well as its number, so the move of node 7 shows up twice: as new
// in net 6 and as excommunicated in net 5. Node 2 also appears twice, once for its hub and once
// for its changed line.
TEST(Report, EveryScanOfAZoneWithNodeLines) {
  ReportFixture fixture(newerZone, olderZone);
  ProgramRun result = fixture.run({"/Z2", "/B"});
  ASSERT_EQ(result.code, 0) << result.console;
  // Old Hub /0 stands for no hub: in olderZone node 2 comes before the Hub,10 line. The hub
  // section quotes the newer entry, with "town" in lower case.
  EXPECT_EQ(fixture.report(),
            header("Zone 2 ") + crlf("\n\xFE New nodes" + comparison + ":\n\n"
                                     "Zone 2, Net 5, Node 3, Entry:,3,Gamma,Town,Jo_Kay,1-555-0103,300,CM\n"
                                     "Zone 2, Net 6, Node 7, Entry:,7,Seven,Town,Gus_Pratt,1-555-0107,300,CM\n"
                                     "\n\xFE Excommunicated nodes" + comparison + ":\n\n"
                                     "Zone 2, Net 5, Node 7, Entry:,7,Seven,Town,Gus_Pratt,1-555-0107,300,CM\n"
                                     "\n\xFE Hub changes for nodes" + comparison + ":\n\n"
                                     "Zone 2, Net 5, Node 2, Old Hub /0, New Hub /10, Entry:,2,Beta,town,Dora_Kim,1-555-0102,300,CM\n"
                                     "\n\xFE Changes in node lines" + comparison + "\n"
                                     "\n\xFE\xFE Brief Report (node lines only):\n\n"
                                     "Zone 2, Net 5, Node 2\n"
                                     "Old Entry: ,2,Beta,Town,Dora_Kim,1-555-0102,300,CM\n"
                                     "New Entry: ,2,Beta,town,Dora_Kim,1-555-0102,300,CM\n"
                                     "Zone 2, Net 6, Node 1\n"
                                     "Old Entry: ,1,Six_One,Village,Ida_Jun,1-555-0601,300,CM\n"
                                     "New Entry: ,1,Six_One,Village,Ida_Jun,1-555-0601,300, CM\n"));
  // Starting at "Looking" leaves out the banner and the loading lines. Were that word absent,
  // find() would return npos and substr() would throw, which fails the test as well.
  EXPECT_EQ(withoutRunTime(result.console.substr(result.console.find("Looking"))),
            "Looking for new nodes in nodelist NEW.NL...\n"
            "Looking for excommunicated nodes in nodelist NEW.NL...\n"
            "Looking for nodes' hub changes in nodelist NEW.NL...\n"
            "Looking for node lines changes in nodelist NEW.NL...\n"
            "ZELKA successfully completed\n\n"
            "Total runtime: 0.00 seconds\n");
}

// With /X the lines stop after the numbers. Hub changes keep their old and new hub, and the brief
// report loses its Old Entry and New Entry lines but keeps its heading.
TEST(Report, NodeNumbersOnlyOpensNoNodelistForTheFirstThreeScans) {
  ReportFixture fixture(newerZone, olderZone);
  ProgramRun result = fixture.run({"/Z2", "/B", "/X"});
  ASSERT_EQ(result.code, 0) << result.console;
  // The header takes the numbers-only flag too, so it is not the same text as in the run without
  // /X.
  EXPECT_EQ(fixture.report(), header("Zone 2 ", true) + crlf("\n\xFE New nodes" + comparison + ":\n\n"
                                                             "Zone 2, Net 5, Node 3\n"
                                                             "Zone 2, Net 6, Node 7\n"
                                                             "\n\xFE Excommunicated nodes" + comparison + ":\n\n"
                                                             "Zone 2, Net 5, Node 7\n"
                                                             "\n\xFE Hub changes for nodes" + comparison + ":\n\n"
                                                             "Zone 2, Net 5, Node 2, Old Hub /0, New Hub /10\n"
                                                             "\n\xFE Changes in node lines" + comparison + "\n"
                                                             "\n\xFE\xFE Brief Report (node lines only):\n\n"
                                                             "Zone 2, Net 5, Node 2\n"
                                                             "Zone 2, Net 6, Node 1\n"));
}

// Loads both fixture files in-process, as the run would before its report.
struct LoadedRun {
  TempDir dir;
  // Opened by the constructor and closed by report(), so report() can be called once per
  // LoadedRun.
  int consoleFd;
  LoadedEditions editions;
  ReportOptions options;
  // Once this returns, both editions are loaded and nothing has been reported yet. A test may
  // still change options or spoil the files in dir before it calls report().
  LoadedRun(const std::vector<std::string>& newer, const std::vector<std::string>& older) {
    writeEditionPair(dir, newer, older);
    consoleFd = open((dir / "console").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    // The console is started before the load, so whatever the loader prints goes to the transcript
    // file and not to the terminal of the test run.
    consoleStartWith(ConsoleBackend::Transcript, consoleFd, 0);
    options.outputs[reportOutput].path = dir / "R.RES";
    // Has to be set before loadEditionFiles(), which is given the range. The lists handed to the
    // constructor therefore need lines in zone 2.
    options.range.zone = 2;
    options.briefReport = true;
    loadEditionFiles(editions, dir / "NEW.NL", dir / "OLD.NL", options.range);
  }
  // The exit code when the report ended the run, else 0.
  int report() {
    // The code is kept while the console is finished, and the descriptor is closed last because
    // the console was started on it.
    int code = writeReportOf(editions, options);
    consoleFinish();
    close(consoleFd);
    return code;
  }
  // Reads the transcript back from its file by name, so it still works after report() has closed
  // the descriptor.
  std::string console() const { return readFile(dir / "console"); }
};

TEST(Report, NodeNumbersOnlyReadsNoNodelistInTheFirstThreeScans) {
  LoadedRun loaded(newerZone, olderZone);
  loaded.options.nodeNumbersOnly = true;
  // Leaves the new, excommunicated and hub scans, the three that the test is named after.
  loaded.options.setScans(DifferenceKind::LineChange, false);
  // Both names are gone after the load and before the report, so a scan that went back to a
  // nodelist would find nothing to open.
  unlink((loaded.dir / "NEW.NL").c_str());
  unlink((loaded.dir / "OLD.NL").c_str());
  EXPECT_EQ(loaded.report(), 0) << loaded.console();
  // The hub section is the last of the three, so finding its line shows that the report got that
  // far. The text is searched for as it lies in the file, hence the written-out \r\n.
  EXPECT_NE(readFile(loaded.dir / "R.RES").find("Zone 2, Net 5, Node 2, Old Hub /0, New Hub /10\r\n"), std::string::npos);
}

// A scan that is off leaves out its heading too, so the file is exactly the header. Neither /B nor
// /D is needed here, because the line scan that would ask for a format is off.
TEST(Report, AllScansOffLeaveTheHeaderAlone) {
  ReportFixture fixture(newerZone, olderZone);
  ProgramRun result = fixture.run({"/Z2", "/SNEW-", "/SEXC-", "/SHUB-", "/SLIN-"});
  ASSERT_EQ(result.code, 0) << result.console;
  EXPECT_EQ(fixture.report(), header("Zone 2 "));
}

// The order of the keys does not matter: /N5 /Z2 and /Z2 /N5 both print the zone first. A number
// that was not given is left out of the range line and of the node lines alike.
TEST(Report, TheRangeLineAndPrefixesShowTheNumbersGiven) {
  const struct {
    std::vector<std::string> arguments;
    std::string range;
    // This is the whole section: node 7, the other new node of the zone, lies in net 6 and so
    // outside /N5.
    std::string firstNew;
  } cases[] = {
      {{"/N5"}, "Net 5", "Net 5, Node 3\n"},
      {{"/Z2", "/N5"}, "Zone 2 Net 5", "Zone 2, Net 5, Node 3\n"},
      {{"/N5", "/Z2"}, "Zone 2 Net 5", "Zone 2, Net 5, Node 3\n"},
  };
  for (const auto& c : cases) {
    ReportFixture fixture(newerZone, olderZone);
    std::vector<std::string> arguments = c.arguments;
    // With the other three scans off, the new nodes section is all that follows the header, and
    // the report can be compared as a whole.
    arguments.insert(arguments.end(), {"/X", "/SEXC-", "/SHUB-", "/SLIN-"});
    ProgramRun result = fixture.run(arguments);
    ASSERT_EQ(result.code, 0) << result.console;
    EXPECT_EQ(fixture.report(), header(c.range, true) + crlf("\n\xFE New nodes" + comparison + ":\n\n" + c.firstNew))
        << c.range;
  }
}

// Zone -1 is matched as a number but printed as an unsigned 32-bit value: 4294967296 - 1 =
// 4294967295, in the header as well as in the node lines.
TEST(Report, ANegativeRangeNumberIsPrintedUnsigned) {
  ReportFixture fixture(std::vector<std::string>{"Zone,-1,Z", ",5,New"}, std::vector<std::string>{"Zone,-1,Z", ",3,Old"});
  ProgramRun result = fixture.run({"/Z-1", "/R-2", "/X", "/SEXC-", "/SHUB-", "/SLIN-"});
  // A region search skips the zone's own lines: nothing lies in range.
  EXPECT_EQ(result.code, 5);
  ProgramRun zone = fixture.run({"/Z-1", "/X", "/SEXC-", "/SHUB-", "/SLIN-"});
  ASSERT_EQ(zone.code, 0) << zone.console;
  // Node 5 stands directly below the zone line, so its prefix names no net.
  EXPECT_EQ(fixture.report(), header("Zone 4294967295 ", true) +
                                  crlf("\n\xFE New nodes" + comparison + ":\n\nZone 4294967295, Node 5\n"));
  EXPECT_NE(zone.console.find("Processing OLD.NL\n"), std::string::npos);
}

// A Hub line counts as being under itself. In the second case node 11 goes from hub 10 to its own
// number 11, and node 10 from its own number 10 to hub 11, so both are listed.
TEST(Report, HubChangesTakeTheFirstOlderEntryWithAnotherHub) {
  const struct {
    const char* what;
    std::vector<std::string> newer, older;
    // The text below the heading. In the case with node 1 listed twice, the older entry under hub
    // 100 equals the newer one and does not end the search; the entry under hub 200 is the one
    // reported.
    std::string section;
  } cases[] = {
      {"a renumbered hub keeps its nodes",
       {"Host,5,N", "Hub,20,H", ",11,A", ",12,B"},
       {"Host,5,N", "Hub,10,H", ",11,A", ",12,B"},
       "Net 5, Node 11, Old Hub /10, New Hub /20\nNet 5, Node 12, Old Hub /10, New Hub /20\n"},
      {"a node that became a hub, and a hub that became a node",
       {"Host,5,N", "Hub,11,H", ",10,A"},
       {"Host,5,N", "Hub,10,H", ",11,A"},
       "Net 5, Node 11, Old Hub /10, New Hub /11\nNet 5, Node 10, Old Hub /10, New Hub /11\n"},
      {"the older list holds the node twice",
       {"Host,5,N", "Hub,100,H", ",1,A"},
       {"Host,5,N", "Hub,100,H", ",1,A", "Hub,200,H", ",1,A"},
       "Net 5, Node 1, Old Hub /200, New Hub /100\n"},
      {"no hub changed", {"Host,5,N", "Hub,100,H", ",1,A"}, {"Host,5,N", "Hub,100,H", ",1,A"},
       "No matching entries found\n"},
  };
  for (const auto& c : cases) {
    ReportFixture fixture(c.newer, c.older);
    ProgramRun result = fixture.run({"/N5", "/X", "/SNEW-", "/SEXC-", "/SLIN-"});
    ASSERT_EQ(result.code, 0) << c.what << result.console;
    EXPECT_EQ(fixture.report(), header("Net 5", true) + crlf("\n\xFE Hub changes for nodes" + comparison + ":\n\n" + c.section))
        << c.what;
  }
}

// Nodes 1 and 2 differ by letter case and by a blank at the end, and both count as changes. Node 4
// differs in its 264th byte, beyond the 254 that are held, so it must not be listed.
TEST(Report, LineChangesCountEveryByteTheyHoldUpTo254) {
  const std::string longTail(260, 'x');
  // The editions are given as raw text because the line ends matter: the newer one stops after
  // ",6,End" without a line end and the older one does not, which alone makes node 6 a change.
  ReportFixture fixture(
      "Host,5,N\r\n,1,Case\r\n,2,Blank \r\n,3,Same\r\n,4," + longTail + "A\r\n,5,Cut," + longTail + "\r\n,6,End",
      "Host,5,N\r\n,1,CASE\r\n,2,Blank\r\n,3,Same\r\n,4," + longTail + "B\r\n,5,Gone\r\n,6,End\r\n");
  ProgramRun result = fixture.run({"/N5", "/B", "/SEXC-", "/SHUB-"});
  ASSERT_EQ(result.code, 0) << result.console;
  // ",5,Cut," takes 7 of the 254 characters, which leaves 247 for the tail.
  const std::string cut = ",5,Cut," + longTail.substr(0, 254 - 7);
  // The cut entry has lost its line end with the rest of its line, so "Net 5, Node 6" follows it
  // directly in the expected text.
  EXPECT_EQ(fixture.report(),
            header("Net 5") + crlf("\n\xFE New nodes" + comparison + ":\n\n"
                                   "No matching entries found\n"
                                   "\n\xFE Changes in node lines" + comparison + "\n"
                                   "\n\xFE\xFE Brief Report (node lines only):\n\n"
                                   "Net 5, Node 1\nOld Entry: ,1,CASE\nNew Entry: ,1,Case\n"
                                   "Net 5, Node 2\nOld Entry: ,2,Blank\nNew Entry: ,2,Blank \n"
                                   "Net 5, Node 5\nOld Entry: ,5,Gone\nNew Entry: " + cut +
                                   "Net 5, Node 6\nOld Entry: ,6,End\nNew Entry: ,6,End"));
}

TEST(Report, AnExistingLongerReportIsCutToTheNewOne) {
  ReportFixture fixture(newerZone, olderZone);
  // Far longer than the new report, so any part of the old file that survived would break the
  // exact comparison below.
  writeFile(fixture.dir / "ZELKA.RES", std::string(100000, 'z'));
  ProgramRun result = fixture.run({"/Z2", "/SNEW-", "/SEXC-", "/SHUB-", "/SLIN-"});
  ASSERT_EQ(result.code, 0);
  EXPECT_EQ(fixture.report(), header("Zone 2 "));
}

// The newer list does have zone 2 and the older has only zone 3, so the run ends while loading,
// with code 5 and before the report file is touched.
TEST(Report, NothingInRangeInTheOlderListEndsTheRunAndKeepsAnOldReport) {
  ReportFixture fixture(std::vector<std::string>{"Zone,2,Z", ",1,A"}, std::vector<std::string>{"Zone,3,Z", ",1,A"});
  writeFile(fixture.dir / "ZELKA.RES", "an earlier report");
  ProgramRun result = fixture.run({"/Z2", "/B"});
  EXPECT_EQ(result.code, 5);
  EXPECT_EQ(result.console.substr(result.console.find("ZELKA started")),
            "ZELKA started\nProcessing NEW.NL\nProcessing OLD.NL\nNo matching entries in file " + fixture.dir.path +
                "/OLD.NL\nERROR! Aborting ZELKA\n\n");
  EXPECT_EQ(fixture.report(), "an earlier report");
}

TEST(ReportFaults, AFullDeviceIsAWriteErrorNotASuccess) {
  ReportFixture fixture(newerZone, olderZone);
  ProgramRun result = fixture.run({"/Z2", "/B", "/F/dev/full"});
  EXPECT_EQ(result.code, 3);
  // A device takes the report whole at the end, and fails there.
  EXPECT_EQ(result.console.substr(result.console.find("Looking for node lines")),
            "Looking for node lines changes in nodelist NEW.NL...\nError writing file \"/dev/full\": No space left on "
            "device\nERROR! Aborting ZELKA\n\n");
  EXPECT_EQ(result.console.find("successfully"), std::string::npos);
}

TEST(ReportFaults, AReportInAMissingFolderCannotBeOpened) {
  ReportFixture fixture(newerZone, olderZone);
  // The folder is never created, so opening the report fails. The message shows the path as typed
  // after /F.
  ProgramRun result = fixture.run({"/Z2", "/B", "/Fno/such/r.res"});
  EXPECT_EQ(result.code, 3);
  EXPECT_NE(result.console.find("Error opening file \"no/such/r.res\": No such file or directory\nERROR! Aborting ZELKA\n\n"),
            std::string::npos)
      << result.console;
}

// The report is made from the editions as they were read: a nodelist
// replaced by another file, removed, rewritten, extended or cut short after
// the probe changes nothing.
TEST(ReportFaults, ANodelistChangedAfterTheProbeChangesNothing) {
  // The same editions reported with nothing disturbed give the text that the spoiled runs must
  // match.
  LoadedRun untouched(newerZone, olderZone);
  ASSERT_EQ(untouched.report(), 0) << untouched.console();
  const std::string expected = readFile(untouched.dir / "R.RES");
  // Plain function pointers suffice since the lambdas capture nothing. An ASSERT that fails inside
  // one returns from that lambda only, and the loop below goes on with its checks.
  void (*const spoils[])(const TempDir&) = {
      [](const TempDir& dir) {
        writeFile(dir / "OTHER.NL", nodelistText({"Zone,2,Z"}));
        // The rename puts a different file under the old name, where a descriptor still open would
        // go on seeing the former one.
        ASSERT_EQ(rename((dir / "OTHER.NL").c_str(), (dir / "OLD.NL").c_str()), 0);
      },
      [](const TempDir& dir) { ASSERT_EQ(unlink((dir / "OLD.NL").c_str()), 0); },
      [](const TempDir& dir) {
        ASSERT_EQ(unlink((dir / "NEW.NL").c_str()), 0);
        ASSERT_EQ(unlink((dir / "OLD.NL").c_str()), 0);
      },
      [](const TempDir& dir) {
        std::string text = readFile(dir / "NEW.NL");
        text[text.find("Gamma")] = 'X';
        // Opening for both input and output does not truncate, so the same file is overwritten in
        // place. "Gamma" becomes "Xamma", which leaves its size as it was.
        std::ofstream(dir / "NEW.NL", std::ios::binary | std::ios::in | std::ios::out) << text;
      },
      [](const TempDir& dir) { std::ofstream(dir / "OLD.NL", std::ios::app) << ",9,Nine\r\n"; },
      [](const TempDir& dir) { ASSERT_EQ(truncate((dir / "OLD.NL").c_str(), 10), 0); },
      [](const TempDir& dir) { writeFile(dir / "NEW.NL", "Zone,2\r\n"); },
  };
  for (auto spoil : spoils) {
    // A fresh load per spoil: the editions must be read before the files are spoiled, and report()
    // cannot be called twice.
    LoadedRun loaded(newerZone, olderZone);
    spoil(loaded.dir);
    EXPECT_EQ(loaded.report(), 0) << loaded.console();
    EXPECT_EQ(readFile(loaded.dir / "R.RES"), expected);
  }
}

}  // namespace

namespace {

// Long numbers make the counters longer than the messages written over
// them.
const std::vector<std::string> newerFar = {"Zone,2000000000,Z,City,Ann,-Unpublished-,300,CM",
                                           "Host,2000000001,N,City,Bob,-Unpublished-,300,CM",
                                           ",1000000000,Alpha,City,Carl,1-555-01,300,CM,XA",
                                           ",1000000001,Beta,City,Dora,1-555-02,300,CM"};
// Against newerFar, node 1000000002 is gone, node 1000000001 is new and node 1000000000 lacks the
// XA flag, so the new, excommunicated and line change scans find something. The numbers have ten
// digits yet stay below 2147483647, the largest signed 32-bit value.
const std::vector<std::string> olderFar = {"Zone,2000000000,Z,City,Ann,-Unpublished-,300,CM",
                                           "Host,2000000001,N,City,Bob,-Unpublished-,300,CM",
                                           ",1000000000,Alpha,City,Carl,1-555-01,300,CM",
                                           ",1000000002,Gamma,City,Eve,1-555-03,300,CM"};

// A message written over a progress counter clears what the counter left
// beyond it; and a file size limit is a write error, not an end by a
// signal.
TEST(ReportFaults, AMessageOverACounterLeavesNothingOfIt) {
  ReportFixture fixture(newerFar, olderFar);
  const ProgramRun detailed = fixture.run({"/Z2000000000", "/D"});
  ASSERT_EQ(detailed.code, 0) << detailed.console;
  // The match runs from one line end to the next, so a single leftover digit or blank after the
  // dots would break it.
  EXPECT_NE(detailed.console.find("\nProducing detailed report...\nZELKA successfully completed\n"),
            std::string::npos)
      << detailed.console;

  ProgramCall call{{"/1NEW.NL", "/2OLD.NL", "/Z2000000000", "/B", "/FR"}, fixture.dir.path, "", ""};
  call.fileSizeLimit = 400;  // the header, and not the first section
  // Writing past the limit raises SIGXFSZ, which ends a process by default. The write returns
  // "File too large" only when that signal is ignored or handled, and here the program has to see
  // to that itself.
  call.fileSizeSignalIgnored = false;
  const ProgramRun limited = runProgram(call);
  EXPECT_EQ(limited.code, 3) << limited.console;
  EXPECT_EQ(limited.console.substr(limited.console.find("Looking")),
            "Looking for new nodes in nodelist NEW.NL...\nError writing file \"R\": File too large\nERROR! Aborting ZELKA\n\n");
  // The header fitted within the 400 bytes, but no part of the failed report may stay behind.
  EXPECT_FALSE(fileExists(fixture.dir / "R"));
}

}  // namespace
