#include "test_support.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "console/console.h"
#include "console/fatal.h"
#include "nodelist/edition_crc.h"

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelka-test-XXXXXX").string();
  // mkdtemp overwrites the six X's in the string's own buffer, so afterwards pattern names the
  // folder it created.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken permissions away from the folder, and its entries cannot be removed
  // without them. The error_code forms report a failure instead of throwing, which a destructor
  // must not do.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path, ignored);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened yields an empty string, the same as an empty file; fileExists
  // tells the two apart.
  text << in.rdbuf();
  return text.str();
}

bool fileExists(const std::string& path) {
  struct stat status {};
  // stat follows symbolic links, so a link to nothing counts as absent, while a folder counts as
  // existing.
  return ::stat(path.c_str(), &status) == 0;
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Directory iteration has no defined order, so sorting lets tests compare the list as a whole.
  std::sort(names.begin(), names.end());
  return names;
}

void setFileTime(const std::string& path, time_t time) {
  // The first entry is the access time and the second the modification time, both in whole
  // seconds.
  timespec times[2] = {{time, 0}, {time, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string nodelistText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text + "\x1a";
}

void writeEditionPair(const TempDir& dir, const std::vector<std::string>& newer, const std::vector<std::string>& older,
                      time_t newerTime, time_t olderTime) {
  writeFile(dir / "NEW.NL", nodelistText(newer));
  writeFile(dir / "OLD.NL", nodelistText(older));
  // The times are set after both writes, since a write would move the modification time to now.
  setFileTime(dir / "NEW.NL", newerTime);
  setFileTime(dir / "OLD.NL", olderTime);
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Expects bare LFs: "a\nb" becomes "a\r\nb", but a CR already there would be kept and doubled.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

namespace {

void drain(int fd, std::string& into) {
  char chunk[65536];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) into.append(chunk, static_cast<size_t>(n));
}

}  // namespace

namespace {

// The program as another user can run it: a checkout in a folder that only
// its owner may enter (root's home, a mktemp folder) holds a binary no one
// else can reach, so a copy stands in a folder all may enter, once a run of
// the tests.
std::string binaryForOtherUser(const std::string& binary) {
  // Static, so the folder outlives single calls and is removed when the test process exits.
  static const TempDir folder;
  static std::string copy;
  if (copy.empty() || !fileExists(copy)) {
    copy = folder / "zelka";
    std::filesystem::copy_file(binary, copy, std::filesystem::copy_options::overwrite_existing);
    chmod(copy.c_str(), 0755);
    // mkdtemp makes a folder only its owner can enter, so opening up the file alone would not be
    // enough.
    chmod(folder.path.c_str(), 0755);
  }
  return copy;
}

}  // namespace

ProgramRun runProgram(const ProgramCall& call) {
  // Only root can change to another user; for anyone else the request has no effect and the
  // program runs as the caller.
  const bool otherUser = call.asOtherUser && geteuid() == 0;
  // The copy is made before the fork, so that the parent owns it and later calls find it again.
  const std::string binary = otherUser ? binaryForOtherUser(call.binary) : call.binary;
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child must drop its copy of in[1] in particular, or its own standard input would never
    // reach an end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    // Failures before the program starts have their own codes: 126 for the folder, 125 for the
    // user, 127 for the exec. _exit skips the destructors of static objects copied by the fork,
    // which would otherwise delete the parent's folders.
    if (!call.directory.empty() && chdir(call.directory.c_str()) != 0) _exit(126);
    std::string programDirectory = call.programDirectory.empty() ? call.directory : call.programDirectory;
    setenv("ZELKA_PROGRAM_DIR", programDirectory.c_str(), 1);
    setenv("TZ", "UTC", 1);
    if (call.memoryLimit != 0) {
      // Soft and hard limit are the same, so an unprivileged program cannot raise it again. Limits
      // survive exec and cover a wrapper as well.
      rlimit limit{call.memoryLimit, call.memoryLimit};
      setrlimit(RLIMIT_AS, &limit);
    }
    // An ignored signal stays ignored across exec. With the signal left at its default, the write
    // kills the program instead, and the result's code is 128 plus the signal number.
    if (call.fileSizeLimit != 0) {
      // A write past the limit then fails as on a full disk.
      if (call.fileSizeSignalIgnored) signal(SIGXFSZ, SIG_IGN);
      rlimit limit{call.fileSizeLimit, call.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::umask(static_cast<mode_t>(call.umask));
    // Set after TZ and ZELKA_PROGRAM_DIR, so a test can replace those, and before the wrapper is
    // looked up, so it can set that too.
    for (const auto& [name, value] : call.environment) setenv(name.c_str(), value.c_str(), 1);
    // The group goes first, because after setuid the process no longer has the right to change it.
    // The chdir above was still done as root, so the working directory may be one this user could
    // not enter by path.
    if (otherUser && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
    // ZELKA_TEST_WRAPPER runs the program under a tool such as valgrind.
    std::vector<std::string> words;
    // Splits at white space with no regard for quotes: "valgrind -q" gives two words, placed
    // before the binary and its arguments.
    if (const char* wrapper = getenv("ZELKA_TEST_WRAPPER")) {
      std::istringstream split(wrapper);
      for (std::string word; split >> word;) words.push_back(word);
    }
    words.push_back(binary);
    words.insert(words.end(), call.arguments.begin(), call.arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must not change from here to the exec.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // Without these closes, drain would wait forever on write ends the parent itself holds, and a
  // writer whose reader has gone would block on a full pipe instead of failing.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  ProgramRun result;
  // Input, output and errors move at the same time, since a pipe holds only so much: serving one
  // after another could leave program and test each waiting for the other. Each thread fills a
  // different field of result, so no lock is needed.
  std::thread writer([&] {
    // A program that ends without reading all its input makes the write
    // fail; the signal it would raise is this thread's, blocked, and goes
    // with it, so that it does not end the tests.
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
    size_t done = 0;
    while (done < call.input.size()) {
      // One write may take only part of the input, so done counts what has gone and the loop sends
      // the rest.
      ssize_t n = ::write(in[1], call.input.data() + done, call.input.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // Gives the program its end of input, at once when the input is empty.
    close(in[1]);
  });
  std::thread errors([&] { drain(err[0], result.console); });
  drain(out[0], result.output);
  errors.join();
  writer.join();
  close(out[0]);
  close(err[0]);
  int status = 0;
  rusage usage{};
  // Waits only after the pipes are drained, as a program blocked on a full pipe would never exit.
  // wait4 also yields this one child's resource use.
  wait4(pid, &status, 0, &usage);
  result.peakKilobytes = usage.ru_maxrss;
  // A program killed by a signal gets 128 plus its number, as in a shell: signal 11 gives 139.
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

EditionPair::EditionPair(const std::vector<std::string>& newer, const std::vector<std::string>& older,
                         std::vector<std::string> leading)
    : EditionPair(nodelistText(newer), nodelistText(older), std::move(leading)) {}

EditionPair::EditionPair(const std::string& newerBytes, const std::string& olderBytes, std::vector<std::string> leading)
    : leading(std::move(leading)) {
  writeFile(dir / "NEW.NL", newerBytes);
  writeFile(dir / "OLD.NL", olderBytes);
  // The two times are 86,400 seconds apart, exactly one day.
  setFileTime(dir / "NEW.NL", 1'000'086'400);
  setFileTime(dir / "OLD.NL", 1'000'000'000);
}

ProgramRun EditionPair::run(std::vector<std::string> arguments, ProgramCall call) const {
  // The final order is leading, then arguments, then whatever call already held.
  arguments.insert(arguments.begin(), leading.begin(), leading.end());
  call.arguments.insert(call.arguments.begin(), arguments.begin(), arguments.end());
  call.directory = dir.path;
  return runProgram(call);
}

std::string EditionPair::report() const { return readFile(dir / "ZELKA.RES"); }

std::string EditionPair::afterBanner(const ProgramRun& result) {
  // Without a newline, find gives npos, and npos + 1 wraps to 0, so the whole text comes back.
  return result.console.substr(result.console.find('\n') + 1);
}

std::string withoutRunTime(const std::string& console) {
  const std::string label = "Total runtime: ";
  const size_t at = console.find(label);
  if (at == std::string::npos) return console;
  const size_t digits = at + label.size();
  const size_t end = console.find(" seconds", digits);
  if (end == std::string::npos) return console;
  // "Total runtime: 1.37 seconds" becomes "Total runtime: 0.00 seconds"; text lacking either mark
  // is returned unchanged.
  return console.substr(0, digits) + "0.00" + console.substr(end);
}

std::string reportHeader(const std::string& newer, const std::string& newerDate, const std::string& older,
                         const std::string& olderDate, bool numbersOnly, const std::string& range) {
  return crlf("\xFE Results of comparison between nodelist files:\n\xFE " + newer + " (dated " + newerDate +
              ", treated as newer) and\n\xFE " + older + " (dated " + olderDate +
              ", treated as older)\n\xFE Created by ZELKA utility.\n\xFE Output Mode: " +
              (numbersOnly ? "Node numbers only" : "Node entries included") + "\n\xFE Search Range: " + range + "\n");
}

std::string sharedNodelists() {
  std::string folder = ZELKA_SHARED_NODELISTS;
  struct stat status {};
  return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? folder : std::string();
}

int startConsoleTranscript(const TempDir& dir) {
  const int fd = open((dir / "console").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  consoleStartWith(ConsoleBackend::Transcript, fd, 0);
  return fd;
}

std::string consoleTranscript(const TempDir& dir, int consoleFd) {
  // The console is finished while its descriptor is still open, and the file is read only after
  // both steps.
  consoleFinish();
  close(consoleFd);
  std::string text = readFile(dir / "console");
  for (size_t at; (at = text.find(dir.path)) != std::string::npos;) text.replace(at, dir.path.size(), "DIR");
  return text;
}

void loadNodelistAt(NodeList& list, const std::string& path, const SearchRange& range, CurrentAddress& address,
                    RangeFilter& filter) {
  loadNodelist(list, readFile(path), range, address, filter);
  buildIndex(list);
}

namespace {

// An edition read as the probe reads a bare one.
void readEdition(Edition& edition, const std::string& path) {
  edition.path = path;
  edition.openedPath = path;
  // A path without a slash gives npos + 1, which is 0, so the whole path is the name.
  edition.name = path.substr(path.find_last_of('/') + 1);
  int error = 0;
  if (readEditionFile(path, edition.bytes, edition.date, nullptr, &error) != FileRead::Read)
    abortOpenError(path, reasonOf(error));
  edition.crc = checkEditionCrc(edition.bytes);
}

}  // namespace

void loadEditionFiles(LoadedEditions& editions, const std::string& newerPath, const std::string& olderPath,
                      const SearchRange& range) {
  readEdition(editions.newer, newerPath);
  readEdition(editions.older, olderPath);
  loadEditions(editions.newer, editions.older, range, editions.address, editions.filter);
}

int writeReportOf(const LoadedEditions& editions, const ReportOptions& options) {
  try {
    writeReport(options, editions.newer, editions.older);
  } catch (const RunEnd& end) {
    return end.code;
  }
  return 0;
}

void writeArchive(const std::string& path, const Packing& packing, const std::vector<Member>& members, bool encrypted) {
  archive* out = archive_write_new();
  // libarchive needs format, filter, options and passphrase settled before the file is opened. An
  // ASSERT that fails here returns from this function only, and the calling test goes on.
  if (packing.format)
    packing.format(out);
  else
    archive_write_set_format_raw(out);
  if (packing.filter) packing.filter(out);
  if (packing.options) {
    ASSERT_EQ(archive_write_set_options(out, packing.options), ARCHIVE_OK) << archive_error_string(out);
  }
  if (encrypted) {
    ASSERT_EQ(archive_write_set_options(out, "zip:encryption=zipcrypt"), ARCHIVE_OK) << archive_error_string(out);
    ASSERT_EQ(archive_write_set_passphrase(out, "secret"), ARCHIVE_OK);
  }
  ASSERT_EQ(archive_write_open_filename(out, path.c_str()), ARCHIVE_OK) << archive_error_string(out);
  for (const Member& member : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_filetype(entry, member.folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry, member.folder ? 0755 : 0644);
    archive_entry_set_size(entry,
                           member.declaredSize >= 0 ? member.declaredSize : static_cast<int64_t>(member.bytes.size()));
    archive_entry_set_mtime(entry, member.modified, 0);
    ASSERT_EQ(archive_write_header(out, entry), ARCHIVE_OK) << packing.what << ": " << archive_error_string(out);
    // A member with a declared size gets a header but no data, so the header promises bytes that
    // are not there.
    if (member.declaredSize < 0) archive_write_data(out, member.bytes.data(), member.bytes.size());
    archive_entry_free(entry);
  }
  // The empty check comes first because back() on an empty vector is undefined.
  if (members.empty() || members.back().declaredSize < 0) archive_write_close(out);
  archive_write_free(out);
}

void expectValidJson(const std::string& document, const char* schema) {
  TempDir dir;
  writeFile(dir / "doc.json", document);
  const std::string command = std::string("/usr/bin/python3 ") + ZELKA_SOURCE_DIR + "/tests/json_schema_check.py " +
                              ZELKA_SOURCE_DIR + "/doc/" + schema + " " + dir / "doc.json";
  const int status = std::system(command.c_str());
  // system returns a wait status, not an exit code, so it has to be decoded first. Exit code 77 is
  // the script's way to say it could not check.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return;  // no jsonschema here
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << document;
}

// An edition whose first line states the CRC of the lines after it.
std::vector<std::string> withCrc(const std::string& head, std::vector<std::string> body) {
  // The sum covers each body line with its CR LF, but neither the first line nor a final 0x1A.
  std::string text;
  for (const std::string& line : body) text += line + "\r\n";
  char stated[16];
  std::snprintf(stated, sizeof stated, " : %05u", static_cast<unsigned>(crc16(0, text)));
  body.insert(body.begin(), head + stated);
  return body;
}

// A nodediff as MakeNL writes one: the older edition's first line, then runs
// of C (copy), D (skip) and A (add, with the lines), along the longest
// common run of lines.
std::string makeNodediff(const std::vector<std::string>& older, const std::vector<std::string>& newer) {
  const size_t n = older.size(), m = newer.size();
  // common[i][j] is the length of the longest common run of older from i and newer from j, gaps
  // allowed. The extra row and column stay 0, and filling from the end means each cell finds its
  // neighbours ready.
  std::vector<std::vector<size_t>> common(n + 1, std::vector<size_t>(m + 1, 0));
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      common[i][j] = older[i] == newer[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
  std::vector<std::pair<char, std::string>> steps;
  // On a tie the older line is skipped before the newer is added. Older H, a, b against newer I,
  // a, c gives D, A with I, C, D, A with c. Testing j == m first keeps the lookup at j + 1 inside
  // the table.
  for (size_t i = 0, j = 0; i < n || j < m;) {
    if (i < n && j < m && older[i] == newer[j]) {
      steps.push_back({'C', ""});
      ++i;
      ++j;
    } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
      steps.push_back({'D', ""});
      ++i;
    } else {
      steps.push_back({'A', newer[j++]});
    }
  }
  // The older edition must have at least one line.
  std::string script = older[0] + "\r\n";
  for (size_t k = 0; k < steps.size();) {
    size_t run = k;
    while (run < steps.size() && steps[run].first == steps[k].first) ++run;
    // Equal neighbouring steps merge into one count, so three copies in a row become C3; only A is
    // followed by its lines.
    script += steps[k].first + std::to_string(run - k) + "\r\n";
    if (steps[k].first == 'A')
      for (size_t a = k; a < run; ++a) script += steps[a].second + "\r\n";
    k = run;
  }
  return script + "\x1a";
}

std::string cloneRealHistory(const TempDir& dir) {
  if (sharedNodelists().empty()) return "";
  const std::string clone = dir / "fsxnet";
  const std::string command =
      "git clone -q '" + sharedNodelists() + "/history/fsxnet-nodelist.bundle' '" + clone + "' >/dev/null 2>&1";
  // With git missing or the clone failing, the shell's status is not 0 and the result is empty.
  return std::system(command.c_str()) == 0 ? clone : std::string();
}

std::vector<std::string> queryRows(sqlite3* db, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  while (statement && sqlite3_step(statement) == SQLITE_ROW) {
    std::string row;
    for (int k = 0; k < sqlite3_column_count(statement); ++k) {
      const unsigned char* text = sqlite3_column_text(statement, k);
      row += k ? "|" : "";
      row += text ? reinterpret_cast<const char*>(text) : "";
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  return rows;
}
