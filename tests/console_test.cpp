// The console model, as a transcript and on a terminal.
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "console/console.h"
#include "test_support.h"

namespace {

// False on a timeout and on an error alike. A hang-up counts as readable, so callers must still
// check what read returns.
bool readable(int fd, int milliseconds) {
  pollfd wait{fd, POLLIN, 0};
  return poll(&wait, 1, milliseconds) > 0;
}

// Runs console calls against a transcript and returns what it wrote.
std::string transcriptOf(const std::function<void()>& calls) {
  TempDir dir;
  int fd = open((dir / "console").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  // The width is 0 because a transcript is not cut or wrapped; the case with 3000 characters
  // relies on it.
  consoleStartWith(ConsoleBackend::Transcript, fd, 0);
  calls();
  // Must come before the file is read: a last line without a line end, such as a counter, is final
  // only once the console is finished.
  consoleFinish();
  close(fd);
  return readFile(dir / "console");
}

// In the console's model \r goes to column 0 and a bare \n goes down in the same column. A counter
// leaves the cursor at the start of its line, omits a zone, region or net of 0, and shows its
// numbers unsigned.
TEST(ConsoleTranscript, WritesEachLineOnceItIsFinal) {
  const struct {
    const char* what;
    std::function<void()> calls;
    std::string expected;
  } cases[] = {
      {"lines ended with \\n\\r and \\r\\n", [] { consolePrintf("one\n\rtwo\r\n"); }, "one\ntwo\n"},
      {"a bare \\n keeps the column", [] { consolePrintf("abc\ndef\n\r"); }, "abc\n   def\n"},
      {"a blank line", [] { consolePrintf("done\n\n\rnext\r\n"); }, "done\n\nnext\n"},
      {"a shorter counter leaves nothing of a longer one",
       [] {
         showEntryProgress({1, 2, 3, 12345});
         showEntryProgress({0, 0, 0, 7});
         consoleClearEol();
         consolePrintf("Processing X\r\n");
       },
       "Processing X\n"},
      {"a message over a longer counter takes its place whole",
       [] {
         // Plain overwriting would leave the counter's tail behind the seven letters of the
         // message; the expected line has the message alone.
         showEntryProgress({1337, 1337, 3, 109});
         consolePrintf("Looking\n\r");
       },
       "Looking\n"},
      {"a message written after a counter's line ends leaves the counter",
       [] {
         showEntryProgress({1337, 1337, 3, 109});
         // The line end comes first here and makes the counter final, so it is kept.
         consolePrintf("\n\rLooking\n\r");
       },
       "Zone 1337, Region 1337, Net 3, Node 109\nLooking\n"},
      {"a counter at the end of the run stays on the last line",
       [] { showEntryProgress({0, 0, static_cast<int32_t>(4294967295u), 0}); }, "Net 4294967295, Node 0\n"},
      {"a blanked last line is not written", [] {
         // The \r puts the cursor at column 0, so the clearing empties the whole line, and an
         // empty last line gives no output at all.
         consolePrintf("Zone 1\r");
         consoleClearEol();
       },
       ""},
      {"trailing blanks are dropped, inner blanks kept", [] { consolePrintf("a  b   \r\n"); }, "a  b\n"},
      {"a counter written after text starts at the cursor",
       [] {
         // No \r follows the text, so the counter begins at column 2 and does not replace it.
         consolePrintf("ab");
         showEntryProgress({0, 0, 0, 5});
         consolePrintf("\n\r");
       },
       "abNode 5\n"},
      {"printf and the fast counter give the same line",
       [] {
         // The same counter through the formatting path and through showEntryProgress; the two
         // must not drift apart.
         consoleClearEol();
         consolePrintf("Zone 2, Net 5, Node %u\r", 9u);
         consolePrintf("\n\r");
         showEntryProgress({2, 0, 5, 9});
         consolePrintf("\n\r");
       },
       "Zone 2, Net 5, Node 9\nZone 2, Net 5, Node 9\n"},
      {"long texts pass whole", [] { consolePrintf("%s\r\n", std::string(3000, 'x').c_str()); },
       std::string(3000, 'x') + "\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(transcriptOf(c.calls), c.expected) << c.what;
}

// A small terminal: enough of a VT100 to replay what the console sends.
struct Screen {
  size_t width;
  std::vector<std::string> rows{std::string()};
  size_t row = 0, column = 0;
  // Set when a character lands in the last column. The cursor stays there, and only a further
  // character moves to the next row, so a line of exactly the width followed by a line end leaves
  // no empty row.
  bool pendingWrap = false;

  void put(char c) {
    if (pendingWrap) {
      newLine();
      // newLine keeps the column, so the wrap has to reset it.
      column = 0;
    }
    std::string& line = rows[row];
    // The cursor may stand to the right of the row's text, as after a bare \n; the gap is filled
    // with blanks.
    if (line.size() <= column) line.resize(column + 1, ' ');
    line[column] = c;
    if (column + 1 == width)
      pendingWrap = true;
    else
      ++column;
  }
  // Rows are added and never scrolled away, so row numbers count from the first line sent.
  void newLine() {
    pendingWrap = false;
    ++row;
    if (rows.size() <= row) rows.emplace_back();
  }
  void replay(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      char c = bytes[i];
      if (c == '\r') {
        column = 0;
        pendingWrap = false;
      } else if (c == '\n') {
        newLine();
      } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        // Reads the number between the bracket and the final letter and leaves j on that letter.
        // For a sequence cut off at the end, j equals the size, where a std::string yields a NUL,
        // so neither branch is taken and the loop ends.
        size_t j = i + 2, n = 0;
        while (j < bytes.size() && isdigit(static_cast<unsigned char>(bytes[j]))) n = n * 10 + static_cast<size_t>(bytes[j++] - '0');
        if (bytes[j] == 'K') {
          // Erasing to the end of the line is done by shortening the row; put fills it up again if
          // needed.
          if (rows[row].size() > column) rows[row].resize(column);
        } else if (bytes[j] == 'C') {
          // Moving right stops at the last column and never wraps.
          column = std::min(column + n, width - 1);
        }
        pendingWrap = false;
        i = j;
      } else {
        put(c);
      }
    }
  }
  // Trailing blanks are dropped so that a tail erased by an escape sequence and one covered with
  // blanks compare equal.
  std::vector<std::string> text() const {
    std::vector<std::string> out;
    for (std::string line : rows) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out.push_back(line);
    }
    return out;
  }
};

// The console writes to the slave side as to a real terminal, and the test reads the master side.
// The object owns both descriptors.
struct PseudoTerminal {
  int master = -1, slave = -1;
  PseudoTerminal() { EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
  ~PseudoTerminal() {
    close(master);
    close(slave);
  }
  std::string drain() {
    std::string bytes;
    char chunk[4096];
    // The slave stays open, so no end of file arrives; 100 ms of silence counts as the end of the
    // output.
    while (readable(master, 100)) {
      ssize_t n = read(master, chunk, sizeof chunk);
      if (n <= 0) break;
      bytes.append(chunk, static_cast<size_t>(n));
    }
    return bytes;
  }
};

// Nothing reads the master while the calls run, so their output must fit in the pseudo-terminal's
// buffer. For larger amounts countersOnATerminal reads in a thread.
Screen screenAfter(size_t width, const std::function<void()>& calls,
                   ConsoleBackend backend = ConsoleBackend::Terminal, std::string* sent = nullptr) {
  PseudoTerminal terminal;
  consoleStartWith(backend, terminal.slave, static_cast<int>(width));
  calls();
  // Finishing before the drain brings out whatever the console still holds back.
  consoleFinish();
  Screen screen{width};
  const std::string bytes = terminal.drain();
  if (sent) *sent = bytes;
  screen.replay(bytes);
  return screen;
}

// A line still being written and a counter are cut to the width, while a finished message wraps:
// at 12 columns the 28 characters of "Producing detailed report..." take rows of 12, 12 and 4,
// which leaves the cursor on row 3.
TEST(ConsoleTerminal, ScreenShowsTheModelAtTheEnd) {
  const struct {
    const char* what;
    size_t width;
    std::function<void()> calls;
    std::vector<std::string> rows;
    // Where the cursor must end, counted from 0. On a full row it is the last column, 9 for a
    // width of 10.
    size_t row, column;
  } cases[] = {
      {"a bare \\n keeps the column", 80, [] { consolePrintf("abc\ndef"); }, {"abc", "   def"}, 1, 6},
      {"clear to end of line under a counter", 80,
       [] {
         consolePrintf("Zone 1, Region 2, Net 3, Node 12345\r");
         consoleClearEol();
         consolePrintf("Node 7\r");
       },
       {"Node 7"}, 0, 0},
      {"a shorter counter through the fast path", 80,
       [] {
         showEntryProgress({1, 2, 3, 12345});
         showEntryProgress({0, 0, 0, 7});
       },
       {"Node 7"}, 0, 0},
      {"a line not yet finished is cut to the width", 10, [] { consolePrintf("0123456789AB"); }, {"0123456789"}, 0,
       9},
      {"a full line then a line end", 10, [] { consolePrintf("0123456789\n\rnext"); }, {"0123456789", "next"}, 1, 4},
      {"a counter on a narrow terminal", 12, [] { showEntryProgress({1, 2, 3, 4}); }, {"Zone 1, Regi"}, 0, 0},
      {"a finished line wraps", 12, [] { consolePrintf("Looking for new nodes in nodelist X...\n\r"); },
       {"Looking for", "new nodes in", " nodelist X.", "..", ""}, 4, 0},
      {"a line of the width wraps into no empty line", 10, [] { consolePrintf("0123456789\r\nnext"); },
       {"0123456789", "next"}, 1, 4},
      {"a message over a counter wraps", 12,
       [] {
         showEntryProgress({1, 2, 3, 4});
         consolePrintf("Producing detailed report...\n\r");
       },
       {"Producing de", "tailed repor", "t...", ""}, 3, 0},
      {"a counter finished by a line end is cut", 12,
       [] {
         // Unlike a message, the counter stays cut when its line ends; the rest of it does not
         // wrap onto a second row.
         showEntryProgress({1, 2, 3, 4});
         consolePrintf("\n\r");
       },
       {"Zone 1, Regi", ""}, 1, 0},
      {"what a bare \\n leaves beyond the width is not shown", 10, [] { consolePrintf("0123456789AB\nC"); },
       {"0123456789", "AB", ""}, 2, 9},
      {"a message over a longer counter takes its place whole", 80,
       [] {
         showEntryProgress({1337, 1337, 3, 109});
         consolePrintf("Looking\n\r");
       },
       {"Looking", ""}, 1, 0},
  };
  // A terminal without escape sequences shows the same.
  for (ConsoleBackend backend : {ConsoleBackend::Terminal, ConsoleBackend::PlainTerminal}) {
    for (const auto& c : cases) {
      std::string bytes;
      Screen screen = screenAfter(c.width, c.calls, backend, &bytes);
      // Tells in a failure message which of the two backends was running.
      const char* kind = backend == ConsoleBackend::Terminal ? "" : ", without escapes";
      EXPECT_EQ(screen.text(), c.rows) << c.what << kind;
      EXPECT_EQ(screen.row, c.row) << c.what << kind;
      EXPECT_EQ(screen.column, c.column) << c.what << kind;
      if (backend == ConsoleBackend::PlainTerminal) {
        EXPECT_EQ(bytes.find('\x1b'), std::string::npos) << c.what;
      }
    }
  }
}

// Without escape sequences, blanks cover what a longer line left.
TEST(ConsoleTerminal, APlainTerminalBlanksWhatALongerCounterLeft) {
  std::string bytes;
  Screen screen = screenAfter(
      80,
      [] {
        // This counter has 35 characters and "Node 7" has 6, so 29 columns must be blanked without
        // the erase sequence.
        consolePrintf("Zone 1, Region 2, Net 3, Node 12345\r");
        consoleClearEol();
        consolePrintf("Node 7\r");
      },
      ConsoleBackend::PlainTerminal, &bytes);
  EXPECT_EQ(screen.text(), std::vector<std::string>{"Node 7"});
  EXPECT_EQ(bytes.find('\x1b'), std::string::npos);
}

void countersOnATerminal(int width, ConsoleBackend backend) {
  PseudoTerminal terminal;
  consoleStartWith(backend, terminal.slave, width);
  std::string bytes;
  std::thread reader([&] {
    // Keep the pseudo-terminal from filling up while counting.
    char chunk[4096];
    // Ends after 500 ms without output, as the slave is still open and gives no end of file.
    while (readable(terminal.master, 500)) {
      ssize_t n = read(terminal.master, chunk, sizeof chunk);
      if (n <= 0) break;
      bytes.append(chunk, static_cast<size_t>(n));
    }
  });
  for (uint32_t node = 1; node <= 200000; ++node) showEntryProgress({1, 0, 5, static_cast<int32_t>(node)});
  // The last counter may still be held back; finishing must draw it, or the screen check below
  // would see an older number.
  consoleFinish();
  // The thread appends to bytes, so they may be looked at only after it has ended.
  reader.join();
  // Less than one byte for each counter written, which is possible only if most of them are never
  // drawn.
  EXPECT_LT(bytes.size(), 200000u) << "width " << width;
  Screen screen{static_cast<size_t>(width)};
  screen.replay(bytes);
  // The last counter cut to the width. At 12 columns that is "Zone 1, Net " with a trailing blank,
  // which is dropped because Screen::text drops it too.
  std::string shown = std::string("Zone 1, Net 5, Node 200000").substr(0, width);
  while (shown.back() == ' ') shown.pop_back();
  EXPECT_EQ(screen.text(), std::vector<std::string>{shown}) << "width " << width;
}

// However narrow the terminal: a counter never wraps, so it need not go
// through at once.
TEST(ConsoleTerminal, ManyCountersAreDrawnFarLessOftenThanWritten) {
  for (int width : {80, 12}) {
    for (ConsoleBackend backend : {ConsoleBackend::Terminal, ConsoleBackend::PlainTerminal}) {
      countersOnATerminal(width, backend);
    }
  }
}

TEST(ConsoleKey, ReadsOneRawByteAndRestoresTheTerminal) {
  PseudoTerminal terminal;
  consoleStartWith(ConsoleBackend::Terminal, terminal.slave, 80);
  termios before{};
  tcgetattr(terminal.slave, &before);
  // The key is read from standard input, so the slave takes its place for the test and the saved
  // descriptor puts it back afterwards.
  int savedInput = dup(STDIN_FILENO);
  dup2(terminal.slave, STDIN_FILENO);
  // The key needs a thread of its own because consoleGetKey blocks the main one until a byte
  // comes.
  std::thread typist([&] {
    // Type only once the line discipline no longer waits for Enter.
    termios now{};
    for (int tries = 0; tries < 2000; ++tries) {
      tcgetattr(terminal.slave, &now);
      // ICANON is off once the console has switched to raw reading. After 2000 tries the key is
      // sent anyway.
      if (!(now.c_lflag & ICANON)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(write(terminal.master, "y", 1), 1);
  });
  // A counter kept back for speed must be on the screen before the wait.
  showEntryProgress({0, 0, 5, 42});
  int key = consoleGetKey();
  typist.join();
  termios after{};
  tcgetattr(terminal.slave, &after);
  dup2(savedInput, STDIN_FILENO);
  close(savedInput);
  EXPECT_EQ(key, 'y');
  // The local flags hold both line mode and echo, so equality shows that both are as they were
  // before the key.
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  const std::string shown = terminal.drain();
  // The counter's own text has no y, so one found here could only be the echoed key.
  EXPECT_EQ(shown.find('y'), std::string::npos) << "the key was echoed";
  Screen screen{80};
  screen.replay(shown);
  EXPECT_EQ(screen.text(), std::vector<std::string>{"Net 5, Node 42"});
}

TEST(ConsoleKey, ReadsTheNextByteOfOtherInputAndZeroAtItsEnd) {
  int savedInput = dup(STDIN_FILENO);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(write(pipeEnds[1], "nY", 2), 2);
  // With the last writing end closed, the third read meets the end of the input instead of waiting
  // forever.
  close(pipeEnds[1]);
  dup2(pipeEnds[0], STDIN_FILENO);
  close(pipeEnds[0]);
  consoleStartWith(ConsoleBackend::Transcript, STDERR_FILENO, 0);
  int first = consoleGetKey();
  // The second byte must still be there: a call that read ahead would have swallowed it.
  int second = consoleGetKey();
  int third = consoleGetKey();
  // Standard input is put back before the checks, so a failure cannot leave the pipe in place for
  // later tests.
  dup2(savedInput, STDIN_FILENO);
  close(savedInput);
  EXPECT_EQ(first, 'n');
  EXPECT_EQ(second, 'Y');
  EXPECT_EQ(third, 0);
}

}  // namespace
