// The detailed report of field changes, through the real program.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Runs the program on a small pair of editions that differ in known fields and compares the whole
// report file with text written here by hand. DetailFixture supplies the folder and the switches
// common to the tests, and each run adds the report forms it asks for. The expected report is
// joined from header(), lineHeading and the brief or detailed text; the parts after the header
// pass through crlf(), so they are written with plain \n line ends.
const std::string comparison = " in nodelist NEW.NL in comparison with nodelist OLD.NL";

// The line scan alone, over net 5.
struct DetailFixture : EditionPair {
  // The three /S switches that end in a minus turn off the scans for new nodes, excommunicated
  // nodes and hub changes, so the expected reports go from the header straight to the heading of
  // the line changes.
  DetailFixture(const std::string& newer, const std::string& older)
      : EditionPair(newer, older, {"/1NEW.NL", "/2OLD.NL", "/N5", "/SNEW-", "/SEXC-", "/SHUB-"}) {}
};

// The two times lie one day apart, 1,000,086,400 and 1,000,000,000 seconds after the epoch in UTC.
std::string header(bool numbersOnly) {
  return reportHeader("NEW.NL", "Mon Sep 10 01:46:40 2001", "OLD.NL", "Sun Sep 09 01:46:40 2001", numbersOnly,
                      "Net 5");
}

const std::string older = nodelistText({
    "Host,5,Net_Five,Town,Bob,1-555,300,CM",
    ",1,Alpha,Town,Carl,1-555-01,300,CM",
    ",2,Beta,Town,Dora,1-555-02,300,CM",
    ",3,Gamma,Town,Eve,1-555-03,300,CM",
    ",4,Delta,Town,Finn,1-555-04,2400,CM",
    ",5,Eps,Town,Gus,1-555-05,300,CM",
});
// Node 1 changed in every text field, node 2 became private and unlisted,
// node 4 changed its speed, node 5 only the way its number is written.
const std::string newer = nodelistText({
    "Host,5,Net_Five,Town,Bob,1-555,300,CM",
    ",1,Alpha_BBS,City,Carl_X,1-555-91,300,CM,XA",
    "Pvt,2,Beta,Town,Dora,-Unpublished-,300,CM",
    ",3,Gamma,Town,Eve,1-555-03,300,CM",
    ",4,Delta,Town,Finn,1-555-04,9600,CM",
    ",05,Eps,Town,Gus,1-555-05,300,CM",
});

// A hex escape takes in each hex digit that follows it, and the C of Changes is one, so the space
// after \xFE must stay.
const std::string lineHeading = "\n\xFE Changes in node lines" + comparison + "\n";
const std::string brief =
    "\n\xFE\xFE Brief Report (node lines only):\n\n"
    "Net 5, Node 1\nOld Entry: ,1,Alpha,Town,Carl,1-555-01,300,CM\nNew Entry: ,1,Alpha_BBS,City,Carl_X,1-555-91,300,CM,XA\n"
    "Net 5, Node 2\nOld Entry: ,2,Beta,Town,Dora,1-555-02,300,CM\nNew Entry: Pvt,2,Beta,Town,Dora,-Unpublished-,300,CM\n"
    "Net 5, Node 4\nOld Entry: ,4,Delta,Town,Finn,1-555-04,2400,CM\nNew Entry: ,4,Delta,Town,Finn,1-555-04,9600,CM\n"
    "Net 5, Node 5\nOld Entry: ,5,Eps,Town,Gus,1-555-05,300,CM\nNew Entry: ,05,Eps,Town,Gus,1-555-05,300,CM\n";
// Node 5 is missing because its number belongs to none of the subsections, although the brief
// report shows its line. Node 4 stands under flags, as the speed is the first item of that text:
// 2400,CM against 9600,CM. An empty keyword is written None.
const std::string detailed =
    "\n\xFE\xFE Detailed Report\n\n"
    "\xFE\xFE\xFE Changes in node names:\n\n"
    "Net 5, Node 1: Old Name: Alpha   New Name: Alpha_BBS\n"
    "\n\xFE\xFE\xFE Changes in site names:\n\n"
    "Net 5, Node 1: Old Site: Town   New Site: City\n"
    "\n\xFE\xFE\xFE Changes in sysop names:\n\n"
    "Net 5, Node 1: Old Sysop: Carl   New Sysop: Carl_X\n"
    "\n\xFE\xFE\xFE Changes in phone numbers:\n\n"
    "Net 5, Node 1: Old Phone: 1-555-01   New Phone: 1-555-91\n"
    "Net 5, Node 2: Old Phone: 1-555-02   New Phone: -Unpublished-\n"
    "\n\xFE\xFE\xFE Changes in node flags:\n\n"
    "Net 5, Node 1: Old Flags: 300,CM   New Flags: 300,CM,XA\n"
    "Net 5, Node 4: Old Flags: 2400,CM   New Flags: 9600,CM\n"
    "\n\xFE\xFE\xFE Changes in node status:\n\n"
    "Net 5, Node 2: Old Status: None   New Status: Pvt\n";

TEST(DetailedReport, ListsEachChangedFieldInItsSubsection) {
  DetailFixture fixture(newer, older);
  ProgramRun result = fixture.run({"/D"});
  ASSERT_EQ(result.code, 0) << result.console;
  EXPECT_EQ(fixture.report(), header(false) + crlf(lineHeading + detailed));
  // The comparison starts at the first Looking, which leaves out the start-up lines. Without that
  // word find gives npos and substr throws std::out_of_range, which fails the test.
  EXPECT_EQ(withoutRunTime(result.console.substr(result.console.find("Looking"))),
            "Looking for node lines changes in nodelist NEW.NL...\n"
            "Producing detailed report...\n"
            "ZELKA successfully completed\n\n"
            "Total runtime: 0.00 seconds\n");
}

TEST(DetailedReport, FollowsTheBriefReportWhenBothAreAsked) {
  DetailFixture fixture(newer, older);
  ProgramRun result = fixture.run({"/B", "/D"});
  ASSERT_EQ(result.code, 0) << result.console;
  EXPECT_EQ(fixture.report(), header(false) + crlf(lineHeading + brief + detailed));
}

TEST(DetailedReport, NodeNumbersOnlyEndEachDifferenceAfterTheNode) {
  DetailFixture fixture(newer, older);
  ProgramRun result = fixture.run({"/D", "/X"});
  ASSERT_EQ(result.code, 0) << result.console;
  // Each difference keeps the colon and the space after its node number, and the nodes stand in
  // the same subsections as in the full form.
  EXPECT_EQ(fixture.report(), header(true) + crlf(lineHeading +
                                                  "\n\xFE\xFE Detailed Report\n\n"
                                                  "\xFE\xFE\xFE Changes in node names:\n\nNet 5, Node 1: \n"
                                                  "\n\xFE\xFE\xFE Changes in site names:\n\nNet 5, Node 1: \n"
                                                  "\n\xFE\xFE\xFE Changes in sysop names:\n\nNet 5, Node 1: \n"
                                                  "\n\xFE\xFE\xFE Changes in phone numbers:\n\nNet 5, Node 1: \nNet 5, Node 2: \n"
                                                  "\n\xFE\xFE\xFE Changes in node flags:\n\nNet 5, Node 1: \nNet 5, Node 4: \n"
                                                  "\n\xFE\xFE\xFE Changes in node status:\n\nNet 5, Node 2: \n"));
}

TEST(DetailedReport, ChangesThatNoFieldHoldsLeaveEverySubsectionEmpty) {
  // Node 1 differs just in 01 against 1, so there is a changed line and the detailed report is
  // made, yet no subsection has anything to list.
  DetailFixture fixture("Host,5,N\r\n,01,A,B,C,D,300\r\n,2,A,B,C,D,300", "Host,5,N\r\n,1,A,B,C,D,300\r\n,2,A,B,C,D,300\r\n\x1a");
  ProgramRun result = fixture.run({"/D"});
  ASSERT_EQ(result.code, 0) << result.console;
  std::string empty = "\n\xFE\xFE Detailed Report\n\n";
  bool first = true;
  for (const char* title : {"node names", "site names", "sysop names", "phone numbers", "node flags", "node status"}) {
    empty += std::string(first ? "" : "\n") + "\xFE\xFE\xFE Changes in " + title + ":\n\nNo matching entries found\n";
    first = false;
  }
  EXPECT_EQ(fixture.report(), header(false) + crlf(lineHeading + empty));
}

TEST(DetailedReport, IsUnnecessaryWhenNoLineChanged) {
  DetailFixture fixture(older, older);
  ProgramRun result = fixture.run({"/D"});
  ASSERT_EQ(result.code, 0) << result.console;
  // With no changed line the detailed report loses its own heading as well, and one sentence takes
  // its place.
  EXPECT_EQ(fixture.report(),
            header(false) + crlf(lineHeading + "No matching entries found\nDetailed Report is unnecessary\n"));
  // The second run works in the same folder. Comparing the whole file shows that its report
  // replaces the first one and is not added to it.
  ProgramRun both = fixture.run({"/B", "/D"});
  EXPECT_EQ(fixture.report(), header(false) + crlf(lineHeading + "\n\xFE\xFE Brief Report (node lines only):\n\n"
                                                   "No matching entries found\nDetailed Report is unnecessary\n"));
}

}  // namespace
