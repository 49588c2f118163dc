// The report is replaced whole or not at all: whatever ends a run early,
// last week's report stays as it was and no other file is left beside it.
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_support.h"

namespace {

const std::string lastWeek = "last week's report\r\n";

// The pair, last week's report beside it, and the program that can stop
// between the stages of its run.
struct ReportFolder : EditionPair {
  ReportFolder()
      : EditionPair({"Zone,2,Z", "Host,5,N", ",1,Alpha,Town,Carl,1-555,300,CM", ",3,Gamma,Town,Finn,1-555,300,CM"},
                    {"Zone,2,Z", "Host,5,N", ",1,Alpha,Town,Carl,1-555,9600,CM", ",7,Seven,Town,Gus,1-555,300,CM"},
                    {"/1NEW.NL", "/2OLD.NL", "/Z2", "/B", "/D"}) {
    writeFile(dir / "ZELKA.RES", lastWeek);
    chmod((dir / "ZELKA.RES").c_str(), 0640);
  }
  ProgramRun run(ProgramCall call, bool namedTexts = false) const {
    call.binary = ZELKA_STOPPED_BINARY;
    if (namedTexts) call.environment.push_back({"ZELKA_NAMED_TEXTS", "1"});
    return EditionPair::run({}, call);
  }
  // Last week's report as it was, and nothing beside it.
  void expectUntouched(const std::string& what) const {
    EXPECT_EQ(readFile(dir / "ZELKA.RES"), lastWeek) << what;
    EXPECT_EQ(filesIn(dir.path), (std::vector<std::string>{"NEW.NL", "OLD.NL", "ZELKA.RES"})) << what;
    struct stat status {};
    ASSERT_EQ(stat((dir / "ZELKA.RES").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u) << what;
  }
};

TEST(ReplacedReport, AnInterruptedRunLeavesLastWeeksReportAndNoStrayFile) {
  const char* sections[] = {"new", "excommunicated", "hubs", "lines"};
  const struct {
    const char* by;
    int code;
  } stops[] = {{"2", 128 + SIGINT}, {"15", 128 + SIGTERM}, {"1", 128 + SIGHUP}, {"pipe", 128 + SIGPIPE}};
  for (bool named : {false, true}) {
    for (const char* section : sections) {
      for (const auto& stop : stops) {
        ReportFolder folder;
        ProgramCall call;
        call.environment = {{"ZELKA_STOP_AT", section}, {"ZELKA_STOP_BY", stop.by}};
        const std::string what = std::string(section) + " by " + stop.by + (named ? ", named" : "");
        const ProgramRun result = folder.run(call, named);
        EXPECT_EQ(result.code, stop.code) << what << ": " << result.console;
        folder.expectUntouched(what);
      }
    }
  }
}

TEST(ReplacedReport, AFullDiskIsAWriteErrorThatLeavesLastWeeksReport) {
  for (bool named : {false, true}) {
    ReportFolder folder;
    ProgramCall call;
    call.fileSizeLimit = 400;  // the header and a little more
    const ProgramRun result = folder.run(call, named);
    EXPECT_EQ(result.code, 3) << result.console;
    EXPECT_NE(result.console.find("Error writing file \""), std::string::npos) << result.console;
    EXPECT_EQ(result.console.find("successfully"), std::string::npos);
    folder.expectUntouched(named ? "named" : "unnamed");
  }
}

TEST(ReplacedReport, ACompleteReportKeepsThePermissionsOfTheOneItReplaces) {
  for (bool named : {false, true}) {
    ReportFolder folder;
    const ProgramRun result = folder.run({}, named);
    ASSERT_EQ(result.code, 0) << result.console;
    EXPECT_NE(readFile(folder.dir / "ZELKA.RES").find("Results of comparison"), std::string::npos);
    EXPECT_EQ(filesIn(folder.dir.path), (std::vector<std::string>{"NEW.NL", "OLD.NL", "ZELKA.RES"}));
    struct stat status {};
    ASSERT_EQ(stat((folder.dir / "ZELKA.RES").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
  }
}

TEST(ReplacedReport, ANewReportGetsThePermissionsOfANewFile) {
  for (bool named : {false, true}) {
    for (int mask : {022, 027, 077}) {
      ReportFolder folder;
      unlink((folder.dir / "ZELKA.RES").c_str());
      ProgramCall call;
      call.umask = mask;
      ASSERT_EQ(folder.run(call, named).code, 0);
      struct stat status {};
      ASSERT_EQ(stat((folder.dir / "ZELKA.RES").c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, 0666u & ~static_cast<unsigned>(mask)) << "umask " << mask;
    }
  }
}

TEST(ReplacedReport, ASymbolicLinkStaysAndItsTargetTakesTheReport) {
  ReportFolder folder;
  ASSERT_EQ(mkdir((folder.dir / "reports").c_str(), 0755), 0);
  ASSERT_EQ(rename((folder.dir / "ZELKA.RES").c_str(), (folder.dir / "reports/WEEK.RES").c_str()), 0);
  ASSERT_EQ(symlink("reports/WEEK.RES", (folder.dir / "ZELKA.RES").c_str()), 0);
  ASSERT_EQ(folder.run({}).code, 0);
  struct stat status {};
  ASSERT_EQ(lstat((folder.dir / "ZELKA.RES").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_NE(readFile(folder.dir / "reports/WEEK.RES").find("Results of comparison"), std::string::npos);
  EXPECT_EQ(filesIn(folder.dir / "reports"), (std::vector<std::string>{"WEEK.RES"}));
}

TEST(ReplacedReport, AReportOnAnotherFileSystemIsReplacedThere) {
  struct stat here {}, there {};
  if (stat("/dev/shm", &there) != 0 || stat("/tmp", &here) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  ReportFolder folder;
  char pattern[] = "/dev/shm/zelka-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string other = pattern;
  writeFile(other + "/R.RES", lastWeek);
  ProgramCall call;
  call.arguments = {"/F" + other + "/r.res"};
  EXPECT_EQ(folder.run(call).code, 0);
  EXPECT_NE(readFile(other + "/R.RES").find("Results of comparison"), std::string::npos);
  EXPECT_EQ(filesIn(other), (std::vector<std::string>{"R.RES"}));
  unlink((other + "/R.RES").c_str());
  rmdir(other.c_str());
}

TEST(ReplacedReport, StandardOutputIsWrittenAsItStands) {
  ReportFolder folder;
  ProgramCall call;
  call.arguments = {"/F/dev/stdout"};
  const ProgramRun result = folder.run(call);
  EXPECT_EQ(result.code, 0) << result.console;
  EXPECT_EQ(result.output.find("\xFE Results of comparison"), 0u);
  folder.expectUntouched("standard output");
}

// As root every file may be written: these run as another user there.
TEST(ReplacedReport, AReportThatCannotBeWrittenIsNotReplaced) {
  ReportFolder folder;
  chmod(folder.dir.path.c_str(), 0777);
  chmod((folder.dir / "ZELKA.RES").c_str(), 0444);
  ProgramCall call;
  call.asOtherUser = true;
  const ProgramRun readOnly = folder.run(call);
  EXPECT_EQ(readOnly.code, 3) << readOnly.console;
  EXPECT_NE(readOnly.console.find("Error opening file \""), std::string::npos) << readOnly.console;
  EXPECT_EQ(readFile(folder.dir / "ZELKA.RES"), lastWeek);
  EXPECT_EQ(filesIn(folder.dir.path), (std::vector<std::string>{"NEW.NL", "OLD.NL", "ZELKA.RES"}));
}

// An output's name may be as long as a name can be: its text made aside has
// one of at most 255 bytes, as much of the name kept as fits, whether the
// text is made unnamed and named at the end or named from the start.
TEST(ReplacedReport, OutputNamesUpTo255BytesAreWritten) {
  for (const size_t length : {size_t{236}, size_t{250}, size_t{255}}) {
    for (bool named : {false, true}) {
      ReportFolder folder;
      const std::string report(length, 'r'), json(length, 'j'), page(length, 'w');
      ProgramCall call;
      call.arguments = {"/F" + report, "/J" + json, "/W" + page};
      const ProgramRun run = folder.run(call, named);
      const std::string what = std::to_string(length) + (named ? ", named" : "");
      EXPECT_EQ(run.code, 0) << what << run.console;
      EXPECT_NE(readFile(folder.dir / report).find("Results of comparison"), std::string::npos) << what;
      EXPECT_NE(readFile(folder.dir / json).find("\"program\""), std::string::npos) << what;
      EXPECT_NE(readFile(folder.dir / page).find("<html"), std::string::npos) << what;
    }
  }
  // A history's database, which SQLite writes by name.
  ReportFolder folder;
  const std::string database(255, 'q');
  ProgramCall call;
  call.arguments = {"/T" + folder.dir.path, "/Z2", "/F" + folder.dir / "H.RES", "/Q" + database};
  call.directory = folder.dir.path;
  const ProgramRun history = runProgram(call);
  EXPECT_EQ(history.code, 0) << history.console;
  EXPECT_EQ(readFile(folder.dir / database).substr(0, 15), "SQLite format 3");
}

TEST(ReplacedReport, AFolderThatTakesNoNewFileStillHasItsReportWrittenInPlace) {
  ReportFolder folder;
  chmod((folder.dir / "ZELKA.RES").c_str(), 0666);
  chmod(folder.dir.path.c_str(), 0555);
  ProgramCall call;
  call.asOtherUser = true;
  const ProgramRun inPlace = folder.run(call);
  EXPECT_EQ(inPlace.code, 0) << inPlace.console;
  EXPECT_NE(readFile(folder.dir / "ZELKA.RES").find("Results of comparison"), std::string::npos);
  // Without a report to write in place, nothing can be created there.
  chmod(folder.dir.path.c_str(), 0777);
  unlink((folder.dir / "ZELKA.RES").c_str());
  chmod(folder.dir.path.c_str(), 0555);
  const ProgramRun none = folder.run(call);
  EXPECT_EQ(none.code, 3) << none.console;
  EXPECT_NE(none.console.find("Error opening file \""), std::string::npos) << none.console;
  EXPECT_EQ(filesIn(folder.dir.path), (std::vector<std::string>{"NEW.NL", "OLD.NL"}));
}

}  // namespace

namespace {

// With the JSON beside the report, each made aside under a name of its own
// where the file system has no unnamed files, a signal removes both names.
TEST(ReplacedReport, AnInterruptedRunWithTheJsonLeavesNeitherOfTheirTemporaryNames) {
  for (bool named : {false, true}) {
    for (const char* by : {"2", "15"}) {
      ReportFolder folder;
      ProgramCall call;
      call.arguments = {"/JOUT.JSON"};
      call.environment = {{"ZELKA_STOP_AT", "lines"}, {"ZELKA_STOP_BY", by}};
      const ProgramRun result = folder.run(call, named);
      EXPECT_NE(result.code, 0) << result.console;
      folder.expectUntouched(std::string("by ") + by + (named ? ", named" : ""));
    }
  }
}

// The calls that put the files in place, as the preloaded shim notes them.
ProgramRun runWithShim(ReportFolder& folder, std::vector<std::string> arguments, const std::string& fail,
                       bool named = false) {
  ProgramCall call;
  call.arguments = std::move(arguments);
  call.environment = {{"LD_PRELOAD", ZELKA_FILE_CALLS_SHIM},
                      {"ZELKA_SHIM_LOG", folder.dir.path + ".calls"},
                      {"ZELKA_SHIM_FAIL", fail},
                      {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}};
  return folder.run(call, named);
}

// Each file's data are on the disk before either takes its name, and the
// report and the JSON take their names only when both are complete.
TEST(ReplacedReport, BothFilesAreOnTheDiskBeforeEitherTakesItsName) {
  if (std::getenv("ZELKA_TEST_WRAPPER")) GTEST_SKIP() << "the shim would be preloaded into the wrapper";
  for (bool named : {false, true}) {
    ReportFolder folder;
    const ProgramRun result = runWithShim(folder, {"/JOUT.JSON"}, "", named);
    ASSERT_EQ(result.code, 0) << result.console;
    EXPECT_EQ(readFile(folder.dir.path + ".calls"), "fchmod\nfsync\nfsync\nrename\nrename\n") << named;
    unlink((folder.dir.path + ".calls").c_str());
  }
}

// A failed fsync, fchmod or rename is a write error with the system's
// reason, and leaves last week's report.
TEST(ReplacedReport, AFailedFsyncFchmodOrRenameIsAWriteErrorThatLeavesLastWeeksReport) {
  if (std::getenv("ZELKA_TEST_WRAPPER")) GTEST_SKIP() << "the shim would be preloaded into the wrapper";
  for (const char* call : {"fsync", "fchmod", "rename"}) {
    for (bool named : {false, true}) {
      ReportFolder folder;
      const ProgramRun result = runWithShim(folder, {}, call, named);
      EXPECT_EQ(result.code, 3) << call << ": " << result.console;
      EXPECT_NE(result.console.find("Error writing file \"" + folder.dir.path + "/ZELKA.RES\": Input/output error\n"),
                std::string::npos)
          << call << ": " << result.console;
      unlink((folder.dir.path + ".calls").c_str());
      folder.expectUntouched(std::string(call) + (named ? ", named" : ""));
    }
  }
}

// A JSON document that cannot be written leaves last week's report as well.
TEST(ReplacedReport, AJsonThatCannotBeWrittenLeavesLastWeeksReport) {
  for (bool named : {false, true}) {
    ReportFolder folder;
    ProgramCall call;
    call.arguments = {"/J/dev/full"};
    const ProgramRun result = folder.run(call, named);
    EXPECT_EQ(result.code, 3) << result.console;
    EXPECT_NE(result.console.find("Error writing file \"/dev/full\": No space left on device\n"), std::string::npos)
        << result.console;
    folder.expectUntouched(named ? "named" : "unnamed");
  }
}

}  // namespace

namespace {

// A link put in the report's place after its path was checked (here: just
// before the report is made) is replaced by the report, never followed: the
// nodelist it points to keeps its bytes.
TEST(ReplacedReport, ALinkPutInTheReportsPlaceLaterIsReplacedNotFollowed) {
  for (bool named : {false, true}) {
    ReportFolder folder;
    const std::string older = readFile(folder.dir / "OLD.NL");
    ProgramCall call;
    call.environment = {{"ZELKA_SWAP_LINK", folder.dir / "ZELKA.RES"}, {"ZELKA_SWAP_TARGET", "OLD.NL"}};
    const ProgramRun result = folder.run(call, named);
    EXPECT_EQ(result.code, 0) << result.console;
    EXPECT_EQ(readFile(folder.dir / "OLD.NL"), older) << named;
    struct stat status {};
    ASSERT_EQ(lstat((folder.dir / "ZELKA.RES").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode)) << named;
    EXPECT_NE(readFile(folder.dir / "ZELKA.RES").find("Results of comparison"), std::string::npos) << named;
  }
}

// A dangling link's target, and a file reached through /proc, are made
// aside and replaced whole like any report: a run that fails leaves no
// partial file at either.
TEST(ReplacedReport, ADanglingLinksTargetAndAProcPathAreReplacedWhole) {
  for (bool named : {false, true}) {
    ReportFolder dangling;
    ASSERT_EQ(symlink("WEEK.RES", (dangling.dir / "LINK.RES").c_str()), 0);
    ProgramCall limited;
    limited.arguments = {"/F" + dangling.dir / "LINK.RES"};
    limited.fileSizeLimit = 400;
    EXPECT_EQ(dangling.run(limited, named).code, 3);
    EXPECT_FALSE(fileExists(dangling.dir / "WEEK.RES")) << named;
    ProgramCall whole;
    whole.arguments = {"/F" + dangling.dir / "LINK.RES"};
    EXPECT_EQ(dangling.run(whole, named).code, 0);
    EXPECT_NE(readFile(dangling.dir / "WEEK.RES").find("Results of comparison"), std::string::npos) << named;
    struct stat status {};
    ASSERT_EQ(lstat((dangling.dir / "LINK.RES").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << named;

    ReportFolder proc;
    ProgramCall throughProc;
    throughProc.arguments = {"/F/proc/self/cwd/ZELKA.RES"};
    throughProc.fileSizeLimit = 400;
    EXPECT_EQ(proc.run(throughProc, named).code, 3);
    proc.expectUntouched(std::string("through /proc") + (named ? ", named" : ""));
  }
}

}  // namespace

namespace {

// "/F-" is standard output, as "/J-" is; at most one of them.
TEST(ReplacedReport, ADashSendsTheReportToStandardOutput) {
  ReportFolder folder;
  ProgramCall call;
  call.arguments = {"/F-"};
  call.binary = ZELKA_BINARY;
  const ProgramRun result = folder.run(call);
  ASSERT_EQ(result.code, 0) << result.console;
  EXPECT_EQ(result.output.find("\xFE Results of comparison between nodelist files:\r\n"), 0u) << result.output;
  EXPECT_NE(result.output.find("Old Entry: ,1,Alpha"), std::string::npos);
  folder.expectUntouched("/F-");

  ProgramCall both;
  both.arguments = {"/F-", "/J-"};
  const ProgramRun refused = folder.run(both);
  EXPECT_EQ(refused.code, 5) << refused.console;
  EXPECT_NE(refused.console.find("Only one of the report, the JSON, the web page and the nodediff can go to standard output\n"),
            std::string::npos)
      << refused.console;
  EXPECT_EQ(refused.output, "");
  folder.expectUntouched("/F- /J-");

  // "/F" with nothing after it is an empty name, which no file has: not
  // standard output.
  ProgramCall empty;
  empty.arguments = {"/F"};
  const ProgramRun none = folder.run(empty);
  EXPECT_EQ(none.code, 3) << none.console;
  EXPECT_NE(none.console.find("\nError opening file \"\": No such file or directory\nERROR! Aborting ZELKA\n"),
            std::string::npos)
      << none.console;
  EXPECT_EQ(none.output, "");
  folder.expectUntouched("/F");
}

}  // namespace

namespace {

// A history's source of two weekly editions, and a folder of last week's
// four outputs that takes no new file: made aside there fails as in a
// folder the user may not write (the shim's "aside"), or is so (another
// user, where the tests run as root).
struct ReadOnlyOutputs {
  TempDir dir;
  std::string source = dir / "src", out = dir / "out";
  std::vector<std::string> outputs = {out + "/h.res", out + "/h.json", out + "/h.html", out + "/h.db"};
  std::vector<std::string> lastWeek;
  ReadOnlyOutputs() {
    std::filesystem::create_directories(source);
    std::filesystem::create_directories(out);
    const std::vector<std::string> body = {"Zone,2,Z,Here,Ann,-Unpublished-,300,CM", "Host,5,N,There,Bob,1-1-1,300,CM",
                                           ",1,One,City,Carl,1-1-2,300,CM"};
    writeFile(source + "/NODELIST.001", nodelistText(withCrc(";A Week one -- Day number 001", body)));
    setFileTime(source + "/NODELIST.001", 1798790400);
    // Last week's outputs: of the first edition alone.
    ProgramCall first;
    first.arguments = withOutputs({"/T" + source, "/Z2"}, outputs[3]);
    first.directory = dir.path;
    EXPECT_EQ(runProgram(first).code, 0);
    std::vector<std::string> grown = body;
    grown.push_back(",2,Two,Town,Dora,1-1-3,300");
    writeFile(source + "/NODELIST.008", nodelistText(withCrc(";A Week two -- Day number 008", grown)));
    setFileTime(source + "/NODELIST.008", 1799395200);
    for (const std::string& output : outputs) {
      chmod(output.c_str(), 0666);
      lastWeek.push_back(readFile(output));
    }
    for (const std::string& folder : {dir.path, source}) chmod(folder.c_str(), 0755);
    chmod((source + "/NODELIST.001").c_str(), 0644);
    chmod((source + "/NODELIST.008").c_str(), 0644);
    chmod(out.c_str(), 0555);
  }
  ~ReadOnlyOutputs() { chmod(out.c_str(), 0755); }
  std::vector<std::string> withOutputs(std::vector<std::string> arguments, const std::string& database) const {
    for (const std::string& argument : {"/F" + outputs[0], "/J" + outputs[1], "/W" + outputs[2], "/Q" + database})
      arguments.push_back(argument);
    return arguments;
  }
  ProgramRun run(const std::string& database, bool otherUser, const std::vector<std::string>& more = {}) const {
    ProgramCall call;
    call.arguments = withOutputs({"/T" + source, "/Z2"}, database);
    call.arguments.insert(call.arguments.end(), more.begin(), more.end());
    call.directory = dir.path;
    call.asOtherUser = otherUser;
    if (!otherUser)
      call.environment = {{"LD_PRELOAD", ZELKA_FILE_CALLS_SHIM},
                          {"ZELKA_SHIM_FAIL", "aside"},
                          {"ZELKA_SHIM_FOLDER", out},
                          {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}};
    return runProgram(call);
  }
};

// Where no file can be made aside, each output is made in a scratch file
// elsewhere and written over its file only once every output is complete:
// a run that fails leaves last week's four outputs byte for byte, and a
// good one writes all four, each file keeping its inode, nothing left
// beside them.
TEST(ReplacedReport, AFolderThatTakesNoNewFileKeepsEveryOutputUntilTheRunIsComplete) {
  if (std::getenv("ZELKA_TEST_WRAPPER")) GTEST_SKIP() << "the shim would be preloaded into the wrapper";
  for (bool otherUser : {false, true}) {
    if (otherUser && geteuid() != 0) continue;  // then the shim's case is the only one
    ReadOnlyOutputs folder;
    struct stat before {};
    ASSERT_EQ(stat(folder.outputs[3].c_str(), &before), 0);
    const struct {
      const char* what;
      std::string database;
      std::vector<std::string> more;
      std::string message;
    } failures[] = {
        {"a database refused", "/dev/null", {}, "a database is written to a regular file only"},
        {"a JSON that cannot be written", folder.outputs[3], {"/J/dev/full"}, "Error writing file \"/dev/full\""},
    };
    for (const auto& c : failures) {
      const std::string what = std::string(c.what) + (otherUser ? ", as another user" : ", by the shim");
      const ProgramRun failed = folder.run(c.database, otherUser, c.more);
      EXPECT_EQ(failed.code, 3) << what << failed.console;
      EXPECT_NE(failed.console.find(c.message), std::string::npos) << what << failed.console;
      for (size_t k = 0; k < folder.outputs.size(); ++k)
        EXPECT_EQ(readFile(folder.outputs[k]), folder.lastWeek[k]) << what << ": " << folder.outputs[k];
    }
    const ProgramRun good = folder.run(folder.outputs[3], otherUser);
    ASSERT_EQ(good.code, 0) << good.console;
    for (size_t k = 0; k < folder.outputs.size(); ++k)
      EXPECT_NE(readFile(folder.outputs[k]), folder.lastWeek[k]) << folder.outputs[k];
    EXPECT_NE(readFile(folder.outputs[0]).find("NODELIST.008: 4 entries"), std::string::npos);
    EXPECT_EQ(readFile(folder.outputs[3]).substr(68, 4), "ZELK");
    struct stat after {};
    ASSERT_EQ(stat(folder.outputs[3].c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(filesIn(folder.out), (std::vector<std::string>{"h.db", "h.html", "h.json", "h.res"}));
  }
}

}  // namespace

namespace {

// A run killed with SIGKILL cannot remove the texts it made aside under a
// name; the next run for the same target removes them, but never one that
// a live run holds.
TEST(ReplacedReport, TheNextRunRemovesWhatAKilledRunLeftAside) {
  ReportFolder folder;
  ProgramCall killed;
  killed.environment = {{"ZELKA_STOP_AT", "lines"}, {"ZELKA_STOP_BY", "9"}};
  const ProgramRun stopped = folder.run(killed, true);
  EXPECT_EQ(stopped.code, 128 + SIGKILL) << stopped.console;
  std::vector<std::string> left = filesIn(folder.dir.path);
  ASSERT_EQ(left.size(), 4u) << "a named text left beside the report";
  const std::string leftName = left[0];
  EXPECT_EQ(leftName.rfind(".ZELKA.RES.zelka-", 0), 0u) << leftName;
  // One more, as a live run holds it.
  const std::string held = folder.dir / ".ZELKA.RES.zelka-1-1";
  writeFile(held, "a live run's text");
  const int holder = ::open(held.c_str(), O_RDWR | O_CLOEXEC);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = off_t{1} << 40;
  lock.l_len = 1;
  ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &lock), 0);
  const ProgramRun next = folder.run({});
  EXPECT_EQ(next.code, 0) << next.console;
  EXPECT_EQ(filesIn(folder.dir.path), (std::vector<std::string>{".ZELKA.RES.zelka-1-1", "NEW.NL", "OLD.NL", "ZELKA.RES"}));
  ::close(holder);
}

}  // namespace
