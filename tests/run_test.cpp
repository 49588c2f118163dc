// The run from the command line to completion, through the real program.
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "console/fatal.h"
#include "run/run.h"
#include "test_support.h"

namespace {

// Checks the run as a user meets it: command line in, console text, exit code and files out.
// RunFixture lays two nodelists with the same lines into a fresh folder, starts the real program
// there and evens out the run time, so that whole consoles can be compared with the texts below.
// The command line table covers keys, names and ranges; further tests cover the date question,
// unreadable files, long names and the measured time. Two FreeSpace tests call checkFreeBytes()
// and freeSpaceFolder() directly, since the amount of free space cannot be set from a command
// line.
const std::string banner = "ZELKA 1.11 - nodelist comparison utility, /h for help\n";
// The console text of a failed run ends with this, after the line that gives the reason.
const std::string aborted = "ERROR! Aborting ZELKA\n\n";
// The console of a full run with all four scans on. File names appear in upper case here even when
// typed in lower case, and the run time is the evened-out one that RunFixture::run() leaves.
const std::string completed =
    "ZELKA started\n"
    "Processing NEW.NL\n"
    "Processing OLD.NL\n"
    "Looking for new nodes in nodelist NEW.NL...\n"
    "Looking for excommunicated nodes in nodelist NEW.NL...\n"
    "Looking for nodes' hub changes in nodelist NEW.NL...\n"
    "Looking for node lines changes in nodelist NEW.NL...\n"
    "ZELKA successfully completed\n"
    "\n"
    "Total runtime: 0.00 seconds\n";

const std::string usage =
    "Usage: ZELKA [keys] [switches]\n"
    "\n"
    "Keys:  /1<file>  - nodelist 1 (treated as newer) filename\n"
    "       /2<file>  - nodelist 2 (treated as older) filename\n"
    "       /Z<num>   - zone number\n"
    "       /R<num>   - region number\n"
    "       /N<num>   - net number\n"
    "       /F<file>  - name of file with report, default is ZELKA.RES\n"
    "       /X        - put only node numbers into report file\n"
    "       /B        - produce brief report of changes in node lines\n"
    "       /D        - produce detailed report of changes in node lines\n"
    "       /J<file>  - also write the comparison as JSON to file (- for stdout)\n"
    "       /E        - explain: nets, internet changes, reassigned numbers, faults\n"
    "       /W<file>  - also write the comparison as a web page (- for stdout)\n"
    "       /M<file>  - also write the nodediff from nodelist 2 to 1 to file\n"
    "       /C        - refuse an edition that fails its CRC check\n"
    "       /T<src>   - history of every edition in a folder or git repository\n"
    "       /Q<file>  - also write the history as an SQLite database to file\n"
    "       /H        - this help screen\n"
    "Switches:\n"
    "       /SNEW[+/-]  - scan for new nodes on/off, default on\n"
    "       /SEXC[+/-]  - scan for excommunicated nodes on/off, default on\n"
    "       /SHUB[+/-]  - scan for nodes' hub changes on/off, default on\n"
    "       /SLIN[+/-]  - scan for changes in node lines on/off, default on\n"
    "Mandatory keys:\n"
    "       /1<file>, /2<file>, one of: /Z<num>, /R<num>, /N<num>; or /T<src>, /Z<num>\n";

// Both editions get these same lines, so the reports hold no differences and the tests depend on
// the run alone.
const std::vector<std::string> sampleLines = {
    "Zone,2,Zone_Two,Somewhere,Ann_Smith,-Unpublished-,300,CM",
    "Host,5,Net_Five,Town,Bob_Jones,1-555-0100,300,CM",
    ",1,Alpha,Town,Carl_Long,1-555-0101,300,CM",
};

// Cuts from the first match of start through the next line end. The start must occur in the text:
// with no match both find() calls give npos, npos + 1 wraps to 0, and the text would come back
// doubled.
std::string withoutLine(const std::string& text, const std::string& start) {
  size_t at = text.find(start);
  return text.substr(0, at) + text.substr(text.find('\n', at) + 1);
}

struct RunFixture {
  TempDir dir;
  // Initialised from dir, so it has to stay declared after it.
  std::string programDirectory = dir.path;
  // By default the newer file is dated 86,400 seconds, one day, after the older, so the date
  // question does not come up unless a test asks for it.
  RunFixture(time_t newerTime = 1'000'086'400, time_t olderTime = 1'000'000'000) {
    writeEditionPair(dir, sampleLines, sampleLines, newerTime, olderTime);
    // Needed by the cases that go through SUB or write a report into it. Some of them type it as
    // "sub", which finds the folder all the same.
    mkdir((dir / "SUB").c_str(), 0755);
  }
  // The input stands for the keys pressed at a question. The run time is replaced before the
  // result is returned, so a test of the time itself has to call runProgram() directly.
  ProgramRun run(const std::vector<std::string>& arguments, const std::string& input = "") {
    ProgramRun result = runProgram({arguments, dir.path, "", input});
    result.console = withoutRunTime(result.console);
    return result;
  }
};

struct ConsoleCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string expected;  // after the banner; "@" stands for the program directory
  int code;
};

// The search goes on behind the inserted directory, so an "@" within the directory's own path is
// not replaced again and the loop ends.
std::string expand(std::string text, const std::string& programDirectory) {
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + programDirectory.size()))
    text.replace(at, 1, programDirectory);
  return text;
}

TEST(RunSequence, EachCommandLineEndsWithItsMessageAndExitCode) {
  const std::vector<ConsoleCase> cases = {
      {"no argument at all", {}, "Missing older nodelist file name\n" + aborted, 3},
      {"both names missing: the older is reported", {"/Z2", "/B"}, "Missing older nodelist file name\n" + aborted, 3},
      {"newer name missing", {"/2OLD.NL", "/Z2"}, "Missing newer nodelist file name\n" + aborted, 3},
      {"no range", {"/1NEW.NL", "/2OLD.NL", "/B"}, "Search range not specified\n" + aborted, 5},
      {"zero, letters and nothing read as no range",
       {"/1NEW.NL", "/2OLD.NL", "/Z0", "/Rabc", "/N", "/B"},
       "Search range not specified\n" + aborted,
       5},
      // What no key took is named where a check then fails, and only then.
      {"a key with a hyphen is ignored",
       {"/1NEW.NL", "/2OLD.NL", "-Z2", "/B"},
       "Search range not specified\nNot understood, so ignored: -Z2\n" + aborted,
       5},
      {"an unknown key, and a name made visible",
       {"/1NEW.NL", "/2OLD.NL", "/Y21", "\x1b[2J", "/B"},
       "Search range not specified\nNot understood, so ignored: /Y21 \\x1B[2J\n" + aborted,
       5},
      {"names without their keys", {"NEW.NL", "OLD.NL", "/Z2", "/B"},
       "Missing older nodelist file name\nNot understood, so ignored: NEW.NL OLD.NL\n" + aborted, 3},
      {"a run that passes its checks says nothing of them", {"/1NEW.NL", "/2OLD.NL", "/Z2", "/B", "stray"},
       completed, 0},
      {"a number that would wrap", {"/1NEW.NL", "/2OLD.NL", "/z4294967317", "/B"},
       "Invalid number in key /z4294967317\n" + aborted, 5},
      {"a number just past the range", {"/1NEW.NL", "/2OLD.NL", "/N2147483648", "/B"},
       "Invalid number in key /N2147483648\n" + aborted, 5},
      {"a negative number just past the range", {"/1NEW.NL", "/2OLD.NL", "/R-2147483649", "/B"},
       "Invalid number in key /R-2147483649\n" + aborted, 5},
      {"older file missing", {"/1NEW.NL", "/2nothere.nl", "/Z2", "/B"},
       "Older nodelist file @/nothere.nl not found\n" + aborted, 3},
      {"newer file missing", {"/1nothere.nl", "/2OLD.NL", "/Z2", "/B"},
       "Newer nodelist file @/nothere.nl not found\n" + aborted, 3},
      {"older checked before newer", {"/1a", "/2b", "/Z2"}, "Older nodelist file @/b not found\n" + aborted, 3},
      {"a directory is no nodelist", {"/1NEW.NL", "/2sub", "/Z2", "/B"}, "Older nodelist file @/sub not found\n" + aborted, 3},
      {"an empty name names the program directory", {"/1", "/2OLD.NL", "/Z2", "/B"},
       "Newer nodelist file @/ not found\n" + aborted, 3},
      {"no report format",
       {"/1NEW.NL", "/2OLD.NL", "/Z2"},
       "Format of report for changes in node lines not specified:\nflags /B, /D or both should be used\n" + aborted,
       5},
      {"a /SLIN with both signs turns the scan off", {"/1NEW.NL", "/2OLD.NL", "/Z2", "/slin+-"},
       withoutLine(completed, "Looking for node lines"), 0},
      {"lower-case keys and names", {"/1new.nl", "/2old.nl", "/z2", "/b"}, completed, 0},
      {"a second /1 replaces the first", {"/1OLD.NL", "/1NEW.NL", "/2OLD.NL", "/Z2", "/D"}, completed, 0},
      {"the usage key anywhere", {"/1NEW.NL", "x/hy", "/Z2"}, usage, 0},
      {"the usage key before bad arguments", {"/h", "/2", "/Z0"}, usage, 0},
      {"a slash and H inside a file name is a name",
       {"/1NEW.NL", "/2./SUB/../OLD.NL", "/Z2", "/B", "/F./SUB/HUB.RES"},
       completed,
       0},
      {"the report may not name a nodelist",
       {"/1NEW.NL", "/2OLD.NL", "/Z2", "/B", "/Fnew.nl"},
       "Report file new.nl would overwrite nodelist file @/NEW.NL\n" + aborted,
       5},
      {"nor the older one through another path",
       {"/1NEW.NL", "/2OLD.NL", "/Z2", "/B", "/F./sub/../OLD.NL"},
       "Report file ./sub/../OLD.NL would overwrite nodelist file @/OLD.NL\n" + aborted,
       5},
  };
  for (const ConsoleCase& c : cases) {
    RunFixture fixture;
    const std::string newerBefore = readFile(fixture.dir / "NEW.NL");
    ProgramRun result = fixture.run(c.arguments);
    EXPECT_EQ(result.console, banner + expand(c.expected, fixture.programDirectory)) << c.what;
    EXPECT_EQ(result.code, c.code) << c.what;
    EXPECT_EQ(result.output, "") << c.what;
    EXPECT_EQ(readFile(fixture.dir / "NEW.NL"), newerBefore) << c.what;
    EXPECT_EQ(readFile(fixture.dir / "OLD.NL"), newerBefore) << c.what;
    bool reportExpected = c.code == 0 && c.expected != usage;
    EXPECT_EQ(fileExists(fixture.dir / "ZELKA.RES") || fileExists(fixture.dir / "SUB/HUB.RES"), reportExpected)
        << c.what;
  }
}

// For scripts and pagers: the usage text and the version on standard
// output, nothing on the console.
TEST(RunSequence, HelpAndVersionOptionsAnswerOnStandardOutput) {
  // The options are found among other arguments too, and --version followed by --help answers with
  // the version alone.
  const struct {
    std::vector<std::string> arguments;
    std::string output;
  } cases[] = {
      {{"--help"}, usage},
      {{"-h"}, usage},
      {{"/1NEW.NL", "--help", "/Z2"}, usage},
      {{"--version"}, "ZELKA 1.11\n"},
      {{"--version", "--help"}, "ZELKA 1.11\n"},
  };
  for (const auto& c : cases) {
    RunFixture fixture;
    ProgramRun result = fixture.run(c.arguments);
    EXPECT_EQ(result.code, 0) << c.arguments[0];
    EXPECT_EQ(result.output, c.output) << c.arguments[0];
    EXPECT_EQ(result.console, "") << c.arguments[0];
    EXPECT_FALSE(fileExists(fixture.dir / "ZELKA.RES"));
  }
  // Anything near them is no such option.
  RunFixture fixture;
  // One letter more or another case makes it an unknown argument. The run then goes on without any
  // nodelist name and ends with code 3, like a run with no arguments.
  ProgramRun near = fixture.run({"--helps", "-H"});
  EXPECT_EQ(near.code, 3);
  EXPECT_EQ(near.output, "");
}

TEST(RunSequence, NewerFileDatedEarlierAsksBeforeGoingOn) {
  const std::string warning =
      "Warning! Newer nodelist file NEW.NL has earlier date than\n"
      "         older nodelist file OLD.NL\n"
      "         Do you wish to continue?(y/n)\n";
  const struct {
    std::string key;
    int code;
  } answers[] = {{"y", 0}, {"Y", 0}, {"n", 5}, {"N", 5}, {"\r", 5}, {"\n", 5}, {"\x1b[A", 5}, {"", 5}};
  for (const auto& answer : answers) {
    // The dates are swapped against the defaults, which makes the newer file one day older than
    // the other.
    RunFixture fixture(1'000'000'000, 1'000'086'400);
    ProgramRun result = fixture.run({"/1NEW.NL", "/2OLD.NL", "/Z2", "/B"}, answer.key);
    EXPECT_EQ(result.console, banner + warning + (answer.code == 0 ? completed : aborted))
        << "key " << static_cast<int>(answer.key.empty() ? 0 : answer.key[0]);
    EXPECT_EQ(result.code, answer.code);
  }
}

// Only a strictly earlier date brings up the question. No key is supplied here, so a question
// would end the run with code 5.
TEST(RunSequence, EqualDatesGoOnWithoutAsking) {
  RunFixture fixture(1'000'000'000, 1'000'000'000);
  ProgramRun result = fixture.run({"/1NEW.NL", "/2OLD.NL", "/Z2", "/B"});
  EXPECT_EQ(result.console, banner + completed);
  EXPECT_EQ(result.code, 0);
}

TEST(RunSequence, NodelistThatCannotBeOpenedEndsWithTheOpenMessage) {
  // Root is not held back by permission bits, so the open below would succeed.
  if (geteuid() == 0) GTEST_SKIP() << "root can open any file";
  RunFixture fixture;
  // The file still exists, so it passes the check that reports "not found" and fails later, at the
  // open. Both faults end with code 3, and the message tells them apart.
  chmod((fixture.dir / "OLD.NL").c_str(), 0);
  ProgramRun result = fixture.run({"/1NEW.NL", "/2OLD.NL", "/Z2", "/B"});
  EXPECT_EQ(result.console,
            banner + "Error opening file \"" + fixture.programDirectory + "/OLD.NL\": Permission denied\n" + aborted);
  EXPECT_EQ(result.code, 3);
}

// Two files whose names differ in case only: the one typed is read, and a
// new report takes its name as typed; the report and the console's
// progress show the base names upper-cased.
TEST(RunSequence, NamesAreLookedUpAsTyped) {
  RunFixture fixture;
  writeFile(fixture.dir / "nodelist.044", nodelistText(sampleLines));
  // Holds zone 9 only: if this file were read instead of the one typed, nothing would lie in zone
  // 2 and the run would fail. The test needs a file system that tells upper from lower case.
  writeFile(fixture.dir / "NODELIST.044", nodelistText({"Zone,9,Another_zone"}));
  setFileTime(fixture.dir / "nodelist.044", 1'000'086'400);
  std::filesystem::create_directories(fixture.dir / "out");
  ProgramRun result = fixture.run({"/1./nodelist.044", "/2OLD.NL", "/Z2", "/B", "/F./out/z1.res"});
  EXPECT_EQ(result.code, 0) << result.console;
  // Compares the whole folder listing, so the report must be there under its name as typed, with
  // nothing beside it.
  EXPECT_EQ(filesIn(fixture.dir / "out"), std::vector<std::string>{"z1.res"});
  const std::string report = readFile(fixture.dir / "out/z1.res");
  EXPECT_NE(report.find("\xFE NODELIST.044 (dated"), std::string::npos) << report;
  EXPECT_NE(result.console.find("Processing NODELIST.044"), std::string::npos);
}

TEST(RunSequence, VeryLongNamesAreKeptWhole) {
  RunFixture fixture;
  const std::string longName(200, 'n');
  // Three folders of 200 characters make a path of 602 with the slashes. Each name stays below the
  // usual limit of 255, so the file system accepts what the program has to keep whole.
  const std::string nested = longName + "/" + longName + "/" + longName;
  std::filesystem::create_directories(fixture.dir / nested);
  writeFile(fixture.dir / (nested + "/list.nl"), nodelistText(sampleLines));
  setFileTime(fixture.dir / (nested + "/list.nl"), 1'000'086'400);
  ProgramRun result = fixture.run({"/1" + nested + "/list.nl", "/2OLD.NL", "/Z2", "/B", "/F" + nested + "/r.res"});
  EXPECT_EQ(result.code, 0) << result.console;
  const std::string report = readFile(fixture.dir / (nested + "/r.res"));
  // The report shows the base name alone in upper case, without the long path before it.
  EXPECT_NE(report.find("\xFE LIST.NL (dated"), std::string::npos);
}

// On the console (standard error, not into a JSON on standard output),
// naming the folder that takes the report.
TEST(FreeSpace, ExactlyFiftyThousandBytesPassAndOneLessEndsTheRun) {
  TempDir dir;
  // checkFreeBytes() runs inside the test process here, so the console has to be led into a file
  // before its message can be read.
  const int consoleFd = startConsoleTranscript(dir);
  EXPECT_NO_THROW(checkFreeBytes("/srv/fido", 50000));
  // Five thousand million does not fit into 32 bits, so the byte count needs a wider type.
  EXPECT_NO_THROW(checkFreeBytes("/srv/fido", 5'000'000'000ull));
  // Caught by hand, not with EXPECT_THROW, so that the exit code carried by RunEnd can be checked
  // as well.
  try {
    checkFreeBytes("/srv/fido", 49999);
    ADD_FAILURE() << "the run went on";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.code, 5);
  }
  // The abort line is already there although RunEnd was caught in this test, so it does not depend
  // on the end of the program.
  EXPECT_EQ(consoleTranscript(dir, consoleFd),
            "Not enough free space in /srv/fido, program aborted\nERROR! Aborting ZELKA\n\n");
}

// The folder is the report's, as messages show its path, without its name.
TEST(FreeSpace, IsLookedAtInTheFolderThatTakesTheReport) {
  // A bare name means the current folder, a file in the root keeps its "/", and a backslash
  // separates folders just as a slash does. A report on standard output has no folder, so the
  // program directory is used.
  const struct {
    const char* report;  // as the run stores it; "-" for standard output
    const char* folder;
  } cases[] = {
      {"/home/fido/ZELKA.RES", "/home/fido"}, {"out/week.res", "out"}, {"week.res", "."},
      {"/week.res", "/"},                     {"a\\b.res", "a"},        {"-", "/home/fido"},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.programDirectory = "/home/fido";
    // A reference, so that the two assignments below change the options handed to
    // freeSpaceFolder().
    OutputRequest& report = options.report.outputs[reportOutput];
    report.toStandardOutput = std::string(c.report) == "-";
    report.path = report.toStandardOutput ? "" : c.report;
    EXPECT_EQ(freeSpaceFolder(options), c.folder) << c.report;
  }
}

TEST(FreeSpace, AProgramDirectoryThatCannotBeAskedIsAnInvalidDrive) {
  TempDir dir;
  // The third value is the program directory, and this one is never created. The directory is
  // checked before the usage key is answered: /h gets the error and no usage text.
  ProgramRun result = runProgram({{"/h"}, dir.path, dir / "no/such/folder", ""});
  EXPECT_EQ(result.console, banner + "Invalid drive specified, program aborted\n" + aborted);
  EXPECT_EQ(result.code, 5);
}

// The run time is measured, in hundredths: a run held for 0.3 s says so.
TEST(RunSequence, TheRunTimeIsMeasuredInHundredths) {
  TempDir dir;
  writeEditionPair(dir, {"Zone,2,Z", ",1,A"}, {"Zone,2,Z", ",1,A"});
  // Called without RunFixture, whose run() would replace the very time that is measured here.
  ProgramCall call{{"/1NEW.NL", "/2OLD.NL", "/Z2", "/B"}, dir.path, "", ""};
  call.binary = ZELKA_STOPPED_BINARY;
  call.environment = {{"ZELKA_STOP_AT", "new"}, {"ZELKA_STOP_BY", "sleep"}};
  const ProgramRun result = runProgram(call);
  ASSERT_EQ(result.code, 0) << result.console;
  const size_t at = result.console.find("Total runtime: ");
  ASSERT_NE(at, std::string::npos) << result.console;
  // "Total runtime: " is 15 characters long, so the number starts right behind it, and stod()
  // stops at the blank before "seconds".
  const double seconds = std::stod(result.console.substr(at + 15));
  EXPECT_GE(seconds, 0.30) << result.console;
  // A loose upper limit, so that a slow machine does not fail the test while a wrong unit, such as
  // 300 for 0.3 s, still does.
  EXPECT_LT(seconds, 10.0) << result.console;
  EXPECT_NE(result.console.find(" seconds\n", at), std::string::npos) << result.console;
}

}  // namespace
