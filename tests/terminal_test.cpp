// The real program on a terminal of its own: the date question, a stop at
// it, a narrow terminal and one without escape sequences.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "test_support.h"

namespace {

struct TerminalCall {
  std::vector<std::string> arguments;
  std::string directory;
  unsigned short columns = 80;
  std::string term = "xterm";
  std::string errorLog = "";  // standard error into this file instead of the terminal
  bool ownProcessGroup = false;  // as a shell starts a job: a group of its own, in front
};

// A child with the terminal's slave as its controlling terminal, standard
// input and output. Returns the pid of the program itself.
pid_t startOnTerminal(const TerminalCall& call, int& master, pid_t& child) {
  winsize size{24, call.columns, 0, 0};
  int pidPipe[2];
  if (pipe(pidPipe) != 0) return -1;
  child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return -1;
  if (child == 0) {
    close(pidPipe[0]);
    if (chdir(call.directory.c_str()) != 0) _exit(126);
    setenv("ZELKA_PROGRAM_DIR", call.directory.c_str(), 1);
    setenv("TZ", "UTC", 1);
    if (call.term.empty())
      unsetenv("TERM");
    else
      setenv("TERM", call.term.c_str(), 1);
    if (!call.errorLog.empty()) {
      const int log = open(call.errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(log, STDERR_FILENO);
      close(log);
    }
    std::vector<std::string> words{ZELKA_BINARY};
    words.insert(words.end(), call.arguments.begin(), call.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t program = getpid();
    if (call.ownProcessGroup) {
      // A job of a shell: its group's parent stays in the session, so that
      // a stop is not discarded as it would be for an orphaned group.
      program = fork();
      if (program == 0) {
        setpgid(0, 0);
        execv(argv[0], argv.data());
        _exit(127);
      }
      setpgid(program, program);
      tcsetpgrp(STDIN_FILENO, program);
    }
    if (write(pidPipe[1], &program, sizeof program) != sizeof program) _exit(125);
    close(pidPipe[1]);
    if (call.ownProcessGroup) {
      int status = 0;
      while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
      }
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pidPipe[1]);
  pid_t program = -1;
  if (read(pidPipe[0], &program, sizeof program) != sizeof program) program = -1;
  close(pidPipe[0]);
  return program;
}

// Reads what the terminal shows until `done` says so or the child ends.
void readUntil(int master, std::string& shown, const std::function<bool()>& done, int milliseconds = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done() && std::chrono::steady_clock::now() < until) {
    pollfd wait{master, POLLIN, 0};
    if (poll(&wait, 1, 10) <= 0) continue;
    char chunk[4096];
    const ssize_t n = read(master, chunk, sizeof chunk);
    if (n <= 0) return;
    shown.append(chunk, static_cast<size_t>(n));
  }
}

bool rawMode(int master) {
  termios now{};
  return tcgetattr(master, &now) == 0 && !(now.c_lflag & ICANON) && !(now.c_lflag & ECHO);
}

bool stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T';
}

int finish(int master, pid_t child, std::string& shown) {
  readUntil(master, shown, [] { return false; }, 5000);
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct DatedPair {
  TempDir dir;
  // The newer list dated earlier than the older: the run asks.
  DatedPair() {
    writeEditionPair(dir, {"Zone,2,Z", "Host,5,N", ",1,Alpha,Town,Carl,1-555,300,CM"},
                     {"Zone,2,Z", "Host,5,N", ",1,Alpha,Town,Carl,1-555,9600,CM"}, 1'000'000'000, 1'000'086'400);
  }
};

const char* const question = "Do you wish to continue?(y/n)";

TEST(OnATerminal, TheQuestionReachesTheTerminalWhenStandardErrorIsALog) {
  DatedPair pair;
  TerminalCall call{{"/1NEW.NL", "/2OLD.NL", "/Z2", "/B"}, pair.dir.path};
  call.errorLog = pair.dir / "log";
  int master = -1;
  pid_t child = -1;
  ASSERT_GT(startOnTerminal(call, master, child), 0);
  std::string shown;
  readUntil(master, shown, [&] { return shown.find(question) != std::string::npos && rawMode(master); });
  ASSERT_NE(shown.find("Warning! Newer nodelist file NEW.NL has earlier date than"), std::string::npos) << shown;
  ASSERT_EQ(write(master, "y", 1), 1);
  EXPECT_EQ(finish(master, child, shown), 0);
  const std::string log = readFile(pair.dir / "log");
  EXPECT_NE(log.find(question), std::string::npos) << log;
  EXPECT_NE(log.find("ZELKA successfully completed"), std::string::npos) << log;
}

// Ctrl-Z at the question gives the shell its terminal back as it was; fg
// makes it raw again, and the answer needs no Enter.
TEST(OnATerminal, AStopAtTheQuestionRestoresTheTerminalAndGoingOnMakesItRawAgain) {
  DatedPair pair;
  TerminalCall call{{"/1NEW.NL", "/2OLD.NL", "/Z2", "/B"}, pair.dir.path};
  call.ownProcessGroup = true;
  int master = -1;
  pid_t child = -1;
  const pid_t program = startOnTerminal(call, master, child);
  ASSERT_GT(program, 0);
  std::string shown;
  readUntil(master, shown, [&] { return shown.find(question) != std::string::npos && rawMode(master); });
  ASSERT_TRUE(rawMode(master)) << shown;
  ASSERT_EQ(kill(program, SIGTSTP), 0);
  readUntil(master, shown, [&] { return stopped(program); });
  EXPECT_TRUE(stopped(program));
  termios held{};
  ASSERT_EQ(tcgetattr(master, &held), 0);
  EXPECT_TRUE(held.c_lflag & ICANON);
  EXPECT_TRUE(held.c_lflag & ECHO);
  ASSERT_EQ(kill(program, SIGCONT), 0);
  // The question again, over what the shell wrote meanwhile.
  const size_t first = shown.find(question);
  readUntil(master, shown, [&] { return rawMode(master) && shown.find(question, first + 1) != std::string::npos; });
  EXPECT_TRUE(rawMode(master));
  EXPECT_NE(shown.find(question, first + 1), std::string::npos) << shown;
  ASSERT_EQ(write(master, "y", 1), 1);
  EXPECT_EQ(finish(master, child, shown), 0) << shown;
  EXPECT_NE(shown.find("ZELKA successfully completed"), std::string::npos) << shown;
}

std::string zoneOf(int nodes) {
  std::vector<std::string> lines{"Zone,1,Z", "Region,10,R", "Host,100,N"};
  for (int node = 1; node <= nodes; ++node) {
    std::string line(1, ',');
    line += std::to_string(node);
    line += ",Node,City,Sysop,1-555,300,CM";
    lines.push_back(line);
  }
  return nodelistText(lines);
}

// On a narrow terminal the counters do not wrap: a few screens of text at
// most, whatever the number of nodes; the messages are sent whole, to wrap.
TEST(OnATerminal, ANarrowTerminalGetsNoWrappedCounters) {
  for (const char* term : {"xterm", "dumb", ""}) {
    TempDir dir;
    writeFile(dir / "NEW.NL", zoneOf(60000));
    writeFile(dir / "OLD.NL", zoneOf(60000));
    setFileTime(dir / "OLD.NL", 1'000'000'000);
    TerminalCall call{{"/1NEW.NL", "/2OLD.NL", "/Z1", "/B"}, dir.path, 30, term};
    int master = -1;
    pid_t child = -1;
    ASSERT_GT(startOnTerminal(call, master, child), 0);
    std::string shown;
    EXPECT_EQ(finish(master, child, shown), 0) << term;
    EXPECT_LT(shown.size(), 20000u) << term;
    EXPECT_NE(shown.find("Looking for node lines changes in nodelist NEW.NL..."), std::string::npos) << term;
    EXPECT_NE(shown.find("ZELKA successfully completed"), std::string::npos) << term;
    if (std::string(term) != "xterm") {
      EXPECT_EQ(shown.find('\x1b'), std::string::npos) << term;
    }
  }
}

// At 30 columns the date question wraps: the names and "(y/n)" are seen.
TEST(OnATerminal, TheQuestionWrapsOnANarrowTerminal) {
  for (const char* term : {"xterm", "dumb"}) {
    DatedPair pair;
    TerminalCall call{{"/1NEW.NL", "/2OLD.NL", "/Z2", "/B"}, pair.dir.path, 30, term};
    int master = -1;
    pid_t child = -1;
    ASSERT_GT(startOnTerminal(call, master, child), 0);
    std::string shown;
    readUntil(master, shown, [&] { return shown.find(question) != std::string::npos && rawMode(master); });
    EXPECT_NE(shown.find("Warning! Newer nodelist file NEW.NL has earlier date than"), std::string::npos) << shown;
    EXPECT_NE(shown.find("older nodelist file OLD.NL"), std::string::npos) << shown;
    EXPECT_NE(shown.find(question), std::string::npos) << term << ": " << shown;
    ASSERT_EQ(write(master, "n", 1), 1);
    EXPECT_EQ(finish(master, child, shown), 5) << shown;
  }
}

}  // namespace
