// What the program does with hostile files and interruptions: no crash, no
// file destroyed, no success reported for a failure.
#include <chrono>
#include <random>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/files.h"
#include "test_support.h"

namespace {

const std::string aborted = "ERROR! Aborting ZELKA\n\n";

struct FaultFixture : EditionPair {
  FaultFixture() : EditionPair({"Zone,2,Z", "Host,5,N", ",1,A,B,C,D,300"}, {"Zone,2,Z", "Host,5,N", ",1,A,B,C,D,2400"}, {}) {}
  std::string tail(const ProgramRun& result) const { return afterBanner(result); }
};

TEST(Faults, AReportLinkedToANodelistIsRefusedAndTheNodelistKept) {
  FaultFixture fixture;
  symlink("NEW.NL", (fixture.dir / "link.res").c_str());
  const std::string before = readFile(fixture.dir / "NEW.NL");
  ProgramRun result = fixture.run({"/1NEW.NL", "/2OLD.NL", "/Z2", "/B", "/Flink.res"});
  EXPECT_EQ(result.code, 5);
  EXPECT_EQ(fixture.tail(result), "Report file link.res would overwrite nodelist file " + fixture.dir.path + "/NEW.NL\n" + aborted);
  EXPECT_EQ(readFile(fixture.dir / "NEW.NL"), before);
}

TEST(Faults, AFifoOrADirectoryIsNoNodelist) {
  FaultFixture fixture;
  mkfifo((fixture.dir / "PIPE.NL").c_str(), 0600);
  mkdir((fixture.dir / "DIR.NL").c_str(), 0700);
  for (const char* name : {"PIPE.NL", "DIR.NL"}) {
    ProgramRun result = fixture.run({"/1NEW.NL", std::string("/2") + name, "/Z2", "/B"});
    EXPECT_EQ(result.code, 3) << name;
    EXPECT_EQ(fixture.tail(result),
              "Older nodelist file " + fixture.dir.path + "/" + name + " not found\n" + aborted);
  }
}

// A nodelist that cannot be read, or that changes while it is read, ends the
// run with the reason and the path as typed, before anything is written.
TEST(Faults, ANodelistThatFailsOrChangesWhileReadIsAReadErrorWithTheReason) {
  if (std::getenv("ZELKA_TEST_WRAPPER")) GTEST_SKIP() << "the shim would be preloaded into the wrapper";
  const struct {
    const char* fail;
    const char* reason;
  } cases[] = {{"read", "Input/output error"}, {"grow", "it changed while it was read"}};
  for (const auto& c : cases) {
    FaultFixture fixture;
    writeFile(fixture.dir / "ZELKA.RES", "last week's report\r\n");
    ProgramCall call{{"/1NEW.NL", "/2old.nl", "/Z2", "/B"}, fixture.dir.path, "", ""};
    call.environment = {{"LD_PRELOAD", ZELKA_FILE_CALLS_SHIM},
                        {"ZELKA_SHIM_FAIL", c.fail},
                        {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}};
    const ProgramRun result = runProgram(call);
    EXPECT_EQ(result.code, 3) << c.fail;
    EXPECT_EQ(fixture.tail(result),
              "Error reading file \"" + fixture.dir.path + "/old.nl\": " + c.reason + "\n" + aborted);
    EXPECT_EQ(readFile(fixture.dir / "ZELKA.RES"), "last week's report\r\n") << c.fail;
  }
}

TEST(Faults, AHundredMegabyteLineWithoutLineEndKeepsMemoryBounded) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's own memory would be measured";
#endif
  FaultFixture fixture;
  {
    std::string chunk(1 << 20, 'x');
    int fd = open((fixture.dir / "HUGE.NL").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(write(fd, ",1,", 3), 3);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(write(fd, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
    close(fd);
    setFileTime(fixture.dir / "HUGE.NL", 1'000'086'400);
  }
  ProgramRun result = fixture.run({"/1HUGE.NL", "/2OLD.NL", "/N5", "/SLIN-"});
  // The line is read in pieces of 254 characters; only its first holds a
  // comma. The edition is held once, and nothing grows with the line.
  EXPECT_EQ(result.code, 0) << result.console;
  EXPECT_LT(result.peakKilobytes, 100 * 1024 + 20 * 1024);
}

TEST(Faults, RunningOutOfMemoryIsTheMemoryError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer needs more address space than the limit";
#endif
  if (getenv("ZELKA_TEST_WRAPPER")) GTEST_SKIP() << "a wrapper needs more address space than the limit";
  FaultFixture fixture;
  std::string lines;
  for (int node = 1; node <= 3'000'000; ++node) {
    lines += ',';
    lines += std::to_string(node);
    lines += '\n';
  }
  writeFile(fixture.dir / "MANY.NL", lines);
  setFileTime(fixture.dir / "MANY.NL", 1'000'086'400);
  // The shared libraries alone map some 45 MB (libarchive's ICU data).
  ProgramRun result = runProgram({{"/1MANY.NL", "/2OLD.NL", "/N5", "/B"}, fixture.dir.path, "", "", 100u << 20});
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(fixture.tail(result),
            "ZELKA started\nProcessing MANY.NL\nMemory allocation error, program aborted\n" + aborted);
}

TEST(Faults, RandomBytesNeitherCrashNorLeaveAReportBehind) {
  std::mt19937 random(20261222);
  for (int round = 0; round < 8; ++round) {
    FaultFixture fixture;
    std::string bytes(200000 + round * 1000, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    // Some rounds get line ends and commas often enough to make entries.
    if (round % 2)
      for (size_t i = 0; i < bytes.size(); i += 40) bytes[i] = (i / 40) % 3 ? ',' : '\n';
    writeFile(fixture.dir / "NEW.NL", bytes);
    setFileTime(fixture.dir / "NEW.NL", 1'000'086'400);
    ProgramRun result = fixture.run({"/1NEW.NL", "/2NEW.NL", "/N-1", "/B", "/D", "/Fr.res"});
    // Random bytes are mostly no nodelist at all (exit code 3).
    EXPECT_TRUE(result.code == 0 || result.code == 3 || result.code == 5)
        << "round " << round << " code " << result.code;
    if (result.code != 0) {
      EXPECT_FALSE(fileExists(fixture.dir / "R.RES"));
    }
  }
}

TEST(Faults, AnInterruptAtTheDateWarningRestoresTheTerminal) {
  FaultFixture fixture;
  setFileTime(fixture.dir / "NEW.NL", 1'000'000'000);
  setFileTime(fixture.dir / "OLD.NL", 1'000'086'400);
  // The terminal as it is before the program can set it raw: a program that
  // starts fast is at the question before a look after the fork.
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  tcgetattr(slave, &before);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(master);
    if (login_tty(slave) != 0) _exit(125);
    if (chdir(fixture.dir.path.c_str()) != 0) _exit(126);
    setenv("ZELKA_PROGRAM_DIR", fixture.dir.path.c_str(), 1);
    execl(ZELKA_BINARY, ZELKA_BINARY, "/1NEW.NL", "/2OLD.NL", "/Z2", "/B", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  std::string screen;
  auto readFor = [&](int milliseconds) {
    pollfd wait{master, POLLIN, 0};
    char chunk[4096];
    while (poll(&wait, 1, milliseconds) > 0) {
      ssize_t n = read(master, chunk, sizeof chunk);
      if (n <= 0) break;
      screen.append(chunk, static_cast<size_t>(n));
      if (screen.find("continue?(y/n)") != std::string::npos) break;
    }
  };
  readFor(5000);
  ASSERT_NE(screen.find("Do you wish to continue?(y/n)"), std::string::npos) << screen;
  // Wait until the key is awaited in raw mode, then interrupt.
  termios raw{};
  for (int tries = 0; tries < 500; ++tries) {
    tcgetattr(master, &raw);
    if (!(raw.c_lflag & ICANON)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO));
  ASSERT_EQ(write(master, "\x03", 1), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  termios after{};
  tcgetattr(master, &after);
  close(master);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), before.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(fileExists(fixture.dir / "ZELKA.RES"));
}

// A PDF given by mistake is no nodelist: refused before any report is made.
TEST(Faults, AFileWithoutANodelistEntryIsRefusedBeforeTheReport) {
  FaultFixture fixture;
  std::string pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog, /Pages 2 0 R >>\nendobj\n";
  for (int k = 0; k < 200; ++k) pdf += "stream,x\x01\x02\n0,0 0 0 rg\nendstream\n";
  writeFile(fixture.dir / "NODELIST.PDF", pdf);
  setFileTime(fixture.dir / "NODELIST.PDF", 1'000'086'400);
  ProgramRun result = fixture.run({"/1NODELIST.PDF", "/2OLD.NL", "/Z2", "/B", "/Fr.res"});
  EXPECT_EQ(result.code, 3) << result.console;
  EXPECT_NE(result.console.find("NODELIST.PDF holds no nodelist entries\nERROR! Aborting ZELKA\n"), std::string::npos)
      << result.console;
  EXPECT_FALSE(fileExists(fixture.dir / "R.RES"));
}

}  // namespace
