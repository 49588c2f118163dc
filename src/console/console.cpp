#include "console/console.h"

#include "base/format.h"
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// How often a terminal redraws a counter that keeps changing.
constexpr long redrawIntervalNs = 40'000'000;

struct ConsoleState {
  ConsoleBackend backend = ConsoleBackend::Transcript;
  int fd = 2;
  size_t width = 80;
  std::string line;  // cells of the cursor's line, blanks included
  size_t column = 0;
  std::string out;         // bytes not yet written to fd
  bool dirty = false;      // terminal: the screen's line differs from the model
  size_t shownLength = 0;  // terminal: the cells the screen's line shows, to blank without escape sequences
  bool progressPending = false;
  NodeAddress pendingAddress;
  // A counter stands on the cursor's line, and other text has been written
  // over it up to this column: what the counter shows beyond is cleared
  // when the line is done.
  bool counterOnLine = false;
  size_t writtenOverCounter = 0;
  unsigned progressCalls = 0;
  timespec lastDraw{};
};

ConsoleState console;

void writeOut() {
  size_t done = 0;
  while (done < console.out.size()) {
    ssize_t n = ::write(console.fd, console.out.data() + done, console.out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a console that cannot be written to loses the text
    done += static_cast<size_t>(n);
  }
  console.out.clear();
}

size_t trimmedLength(const std::string& text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

bool onTerminal() { return console.backend != ConsoleBackend::Transcript; }

void appendBlanks(size_t count) { console.out.append(count, ' '); }

// Terminal: the cursor to `column` of the screen's line, from column 0.
void appendColumnMove(size_t column) {
  column = std::min(column, console.width - 1);
  if (column == 0) return;
  if (console.backend == ConsoleBackend::PlainTerminal) {
    // Over the cells again: what the line shows there, then blanks.
    const size_t over = std::min(column, console.line.size());
    console.out.append(console.line, 0, over);
    appendBlanks(column - over);
    return;
  }
  char move[32];
  int n = std::snprintf(move, sizeof move, "\x1b[%zuC", column);
  console.out.append(move, static_cast<size_t>(n));
}

// Terminal: the model's line from column 0, and what the screen showed
// beyond it blanked. A finished line (`whole`) is drawn whole and wraps on a
// narrow terminal; a counter, and a line not yet finished, which is drawn
// again from column 0, are cut to the width, so that they never wrap.
void appendShownLine(bool whole) {
  const size_t shown = trimmedLength(whole ? console.line : console.line.substr(0, console.width));
  if (console.backend == ConsoleBackend::Terminal) {
    console.out += "\r\x1b[K";
    console.out.append(console.line, 0, shown);
  } else {
    console.out += '\r';
    console.out.append(console.line, 0, shown);
    if (console.shownLength > shown) appendBlanks(console.shownLength - shown);
  }
  console.shownLength = shown;
}

// Terminal: redraws the cursor's line so that the screen shows the model.
void drawLine() {
  appendShownLine(false);
  console.out += '\r';
  appendColumnMove(console.column);
  console.dirty = false;
  clock_gettime(CLOCK_MONOTONIC, &console.lastDraw);
}

// Text written over a counter takes the counter's place whole: what the
// counter showed beyond it goes, so that no "...ode 104" stays behind.
void clearCounterResidue() {
  if (console.counterOnLine && console.writtenOverCounter > 0 && console.line.size() > console.writtenOverCounter)
    console.line.resize(console.writtenOverCounter);
  console.counterOnLine = false;
}

// The cursor leaves its line downwards; the line is final.
void finishLine(size_t newColumn) {
  const bool counter = console.counterOnLine && console.writtenOverCounter == 0;
  clearCounterResidue();
  if (console.backend == ConsoleBackend::Transcript) {
    console.out.append(console.line, 0, trimmedLength(console.line));
    console.out += '\n';
  } else {
    appendShownLine(!counter);
    // After a full line the terminal waits to wrap; "\r" then "\n" lands at
    // column 0 of the next line either way.
    console.out += "\r\n";
    if (console.backend == ConsoleBackend::Terminal) console.out += "\x1b[K";
    console.line.clear();
    console.shownLength = 0;
    appendColumnMove(newColumn);
    console.dirty = false;
  }
  console.line.clear();
  console.column = newColumn;
}

void putChar(char c) {
  if (c == '\n') {
    finishLine(console.column);
    return;
  }
  if (c == '\r') {
    console.column = 0;
    console.dirty = true;
    return;
  }
  if (console.column >= console.line.size()) console.line.resize(console.column, ' ');
  if (console.column == console.line.size())
    console.line.push_back(c);
  else
    console.line[console.column] = c;
  ++console.column;
  console.writtenOverCounter = std::max(console.writtenOverCounter, console.column);
  console.dirty = true;
}

void putText(std::string_view text) {
  for (char c : text) putChar(c);
}

void clearEolNow() {
  if (console.column < console.line.size()) console.line.resize(console.column);
  if (console.column == 0) console.counterOnLine = false;
  console.dirty = true;
}

void progressNow(const NodeAddress& address) {
  clearEolNow();
  std::string text;
  appendNodeName(text, address);
  text += '\r';
  putText(text);
  console.counterOnLine = true;
  console.writtenOverCounter = 0;
}

// A counter kept back for speed is put into the model before anything else
// touches it.
void settleProgress() {
  if (!console.progressPending) return;
  console.progressPending = false;
  progressNow(console.pendingAddress);
}

void syncScreen() {
  settleProgress();
  if (onTerminal() && console.dirty) drawLine();
  if (!console.out.empty()) writeOut();
}

bool redrawDue() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  long elapsed = (now.tv_sec - console.lastDraw.tv_sec) * 1'000'000'000L + (now.tv_nsec - console.lastDraw.tv_nsec);
  return elapsed >= redrawIntervalNs;
}

// After a console call: finished lines go out at once; a terminal shows a
// changing line at most every redrawIntervalNs.
void afterCall() {
  if (onTerminal() && (console.dirty || console.progressPending) && redrawDue()) {
    syncScreen();
    return;
  }
  if (!console.out.empty()) writeOut();
}

// Restores the terminal when a signal ends the wait for a key, and while a
// stop (Ctrl-Z) holds it.
termios savedTerminal;
termios rawTerminal;
volatile sig_atomic_t terminalRaw = 0;

void restoreTerminalOnSignal(int signalNumber) {
  if (terminalRaw) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  terminalRaw = 0;
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

// The shell gets the terminal as it was; the stop itself comes from the
// default action, unblocked for it. On going on, raw mode again.
void stopWithTerminalRestored(int) {
  const int saved = errno;
  if (terminalRaw) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  std::raise(SIGTSTP);
  // Here once continued.
  std::signal(SIGTSTP, stopWithTerminalRestored);
  if (terminalRaw) tcsetattr(STDIN_FILENO, TCSANOW, &rawTerminal);
  errno = saved;
}

// The question being asked, shown again when the run goes on after a stop:
// the shell has written over the screen meanwhile ("fg").
char askedQuestion[2048];
size_t askedLength = 0;

// Continued after a stop: raw mode again, and the question again on the
// terminal, from a new line.
void rawAgainOnContinue(int) {
  const int saved = errno;
  if (terminalRaw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &rawTerminal);
    const int terminal = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0 && askedLength > 0) {
      writeAll(terminal, "\r\n");
      writeAll(terminal, std::string_view(askedQuestion, askedLength));
    }
    if (terminal >= 0) ::close(terminal);
  }
  errno = saved;
}

}  // namespace

void consoleStartWith(ConsoleBackend backend, int fd, int width) {
  console = ConsoleState{};
  console.backend = backend;
  console.fd = fd;
  console.width = width > 0 ? static_cast<size_t>(width) : 80;
}

void consoleStart(int fd) {
  if (!isatty(fd)) {
    consoleStartWith(ConsoleBackend::Transcript, fd, 0);
    return;
  }
  winsize size{};
  int width = 80;
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) width = size.ws_col;
  // A terminal that knows no escape sequences is drawn with carriage
  // returns and blanks.
  const char* type = std::getenv("TERM");
  const bool plain = !type || !*type || std::strcmp(type, "dumb") == 0;
  consoleStartWith(plain ? ConsoleBackend::PlainTerminal : ConsoleBackend::Terminal, fd, width);
}

void consoleWrite(std::string_view text) {
  settleProgress();
  putText(text);
  afterCall();
}

void consolePrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string_view text = formatText(format, args);
  va_end(args);
  consoleWrite(text);
}

void consoleClearEol() {
  settleProgress();
  clearEolNow();
  afterCall();
}

void showEntryProgress(const NodeAddress& address) {
  // At column 0 a counter blanks the whole line, so a pending counter that it
  // replaces would leave no trace: only the last one need be kept.
  if (console.column == 0) {
    console.progressPending = true;
    console.pendingAddress = address;
    if (onTerminal() && (++console.progressCalls & 63) == 0 && redrawDue()) syncScreen();
    return;
  }
  settleProgress();
  progressNow(address);
  afterCall();
}

int consoleGetKey() {
  syncScreen();
  unsigned char key = 0;
  if (!isatty(STDIN_FILENO)) {
    ssize_t n;
    do n = ::read(STDIN_FILENO, &key, 1);
    while (n < 0 && errno == EINTR);
    return n == 1 ? key : 0;
  }
  if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) {
    ssize_t n = ::read(STDIN_FILENO, &key, 1);
    return n == 1 ? key : 0;
  }
  constexpr int handled = 6;
  const int signals[handled] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
  void (*const handlers[handled])(int) = {restoreTerminalOnSignal, restoreTerminalOnSignal,  restoreTerminalOnSignal,
                                          restoreTerminalOnSignal, stopWithTerminalRestored, rawAgainOnContinue};
  struct sigaction previous[handled];
  for (int i = 0; i < handled; ++i) {
    struct sigaction action {};
    action.sa_handler = handlers[i];
    sigemptyset(&action.sa_mask);
    sigaction(signals[i], &action, &previous[i]);
  }

  rawTerminal = savedTerminal;
  rawTerminal.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  rawTerminal.c_cc[VMIN] = 1;
  rawTerminal.c_cc[VTIME] = 0;
  terminalRaw = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &rawTerminal);
  ssize_t n;
  do n = ::read(STDIN_FILENO, &key, 1);
  while (n < 0 && errno == EINTR);
  // The rest of a function key's sequence is not left for the shell.
  tcflush(STDIN_FILENO, TCIFLUSH);
  terminalRaw = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  for (int i = 0; i < handled; ++i) sigaction(signals[i], &previous[i], nullptr);
  return n == 1 ? key : 0;
}

int consoleAsk(std::string_view question) {
  askedLength = question.copy(askedQuestion, sizeof askedQuestion);
  consoleWrite(question);
  if (console.backend == ConsoleBackend::Transcript && isatty(STDIN_FILENO)) {
    const int terminal = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0) {
      writeAll(terminal, question);
      ::close(terminal);
    }
  }
  const int key = consoleGetKey();
  askedLength = 0;
  return key;
}

void consoleFinish() {
  settleProgress();
  clearCounterResidue();
  if (console.backend == ConsoleBackend::Transcript) {
    size_t length = trimmedLength(console.line);
    if (length > 0) {
      console.out.append(console.line, 0, length);
      console.out += '\n';
    }
    console.line.clear();
    console.column = 0;
  } else if (console.dirty) {
    drawLine();
  }
  writeOut();
}
