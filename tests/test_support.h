// Helpers for the tests: temporary folders, nodelist files, and running the
// real program.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include <archive.h>

struct sqlite3;

#include "nodelist/edition.h"
#include "nodelist/loader.h"
#include "report/report.h"

// A fresh folder, removed with everything in it at the end of the scope.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// The names in a folder, hidden ones included, sorted.
std::vector<std::string> filesIn(const std::string& folder);
void setFileTime(const std::string& path, time_t time);

// Lines joined with CR LF, each ended, and a final 0x1A, as nodelists come.
std::string nodelistText(const std::vector<std::string>& lines);

// The pair most tests compare: NEW.NL and OLD.NL in a folder, with the lines
// given, the newer dated a day after the older unless other dates are given.
void writeEditionPair(const TempDir& dir, const std::vector<std::string>& newer, const std::vector<std::string>& older,
                      time_t newerTime = 1'000'086'400, time_t olderTime = 1'000'000'000);

// "\n" becomes CR LF, as in the report.
std::string crlf(const std::string& text);

struct ProgramRun {
  int code = -1;
  std::string console;  // standard error: the transcript
  std::string output;   // standard output
  long peakKilobytes = 0;
};

struct ProgramCall {
  std::vector<std::string> arguments;
  std::string directory;              // the working directory
  std::string programDirectory;       // ZELKA_PROGRAM_DIR; the working directory when empty
  std::string input;                  // standard input, then its end
  size_t memoryLimit = 0;             // bytes of address space, when not 0
  size_t fileSizeLimit = 0;           // the largest file it may write, when not 0
  bool fileSizeSignalIgnored = true;  // with a limit: SIGXFSZ ignored before the program starts
  int umask = 022;
  std::vector<std::pair<std::string, std::string>> environment = {};  // set besides the usual
  std::string binary = ZELKA_BINARY;
  bool asOtherUser = false;  // when run as root: as the user nobody
};

// Runs the zelka binary with TZ=UTC and returns what it wrote.
ProgramRun runProgram(const ProgramCall& call);

// The folder most tests compare in: NEW.NL and OLD.NL, the newer dated a
// day after the older, and the arguments every run of it begins with.
struct EditionPair {
  TempDir dir;
  std::vector<std::string> leading;
  // The lines as nodelists come (CR LF, a final 0x1A).
  EditionPair(const std::vector<std::string>& newer, const std::vector<std::string>& older,
              std::vector<std::string> leading = {"/1NEW.NL", "/2OLD.NL"});
  // The bytes as they are.
  EditionPair(const std::string& newerBytes, const std::string& olderBytes,
              std::vector<std::string> leading = {"/1NEW.NL", "/2OLD.NL"});
  // The program in the folder, with the leading arguments and then these;
  // the rest of the call as given.
  ProgramRun run(std::vector<std::string> arguments, ProgramCall call = {}) const;
  // The default report.
  std::string report() const;
  // The console after its banner line.
  static std::string afterBanner(const ProgramRun& result);
};

// The console text with its run time, which depends on the clock, read as
// 0.00 seconds.
std::string withoutRunTime(const std::string& console);

// The six header lines of a report (with CR LF), for an expected report.
std::string reportHeader(const std::string& newer, const std::string& newerDate, const std::string& older,
                         const std::string& olderDate, bool numbersOnly, const std::string& range);

// A console transcript into the file "console" of the folder, for code run
// in-process; consoleTranscript ends it and returns what it holds, with the
// folder's path, which differs from run to run, written "DIR".
int startConsoleTranscript(const TempDir& dir);
std::string consoleTranscript(const TempDir& dir, int consoleFd);

// Checks a JSON document against the project's schema; a failure names
// the checker's findings. Passes where Python's jsonschema is missing.
void expectValidJson(const std::string& document, const char* schema = "zelka-report.schema.json");

// The folder of the real editions, or "" when it is not there.
std::string sharedNodelists();

// Loads the nodelist at a path as a run loads one edition's text, and builds
// its index.
void loadNodelistAt(NodeList& list, const std::string& path, const SearchRange& range, CurrentAddress& address,
                    RangeFilter& filter);

// Two editions read and loaded in-process, as a run does before its report.
struct LoadedEditions {
  Edition newer;
  Edition older;
  CurrentAddress address;
  RangeFilter filter;
};

// Reads and loads the two files, named by their base names; a load that
// ends the run throws RunEnd.
void loadEditionFiles(LoadedEditions& editions, const std::string& newerPath, const std::string& olderPath,
                      const SearchRange& range);

// Writes the report of loaded editions; the exit code when that ended the
// run, else 0.
int writeReportOf(const LoadedEditions& editions, const ReportOptions& options);

// A member of an archive that a test writes.
struct Member {
  std::string name;
  std::string bytes;
  time_t modified = 1'000'086'400;
  bool folder = false;
  int64_t declaredSize = -1;  // a size to state instead of the bytes' own
};

// How a test packs: an archive format and a compression, by libarchive's
// own writers.
struct Packing {
  const char* what;
  int (*format)(archive*);  // null: no archive, the filter around the bytes alone
  int (*filter)(archive*);  // null: no compression
  const char* options = nullptr;
};

// Writes the members as an archive made by libarchive itself; encrypted
// with a passphrase where asked (ZIP).
void writeArchive(const std::string& path, const Packing& packing, const std::vector<Member>& members,
                  bool encrypted = false);

// An edition whose first line states the CRC of the lines after it.
std::vector<std::string> withCrc(const std::string& head, std::vector<std::string> body);

// A nodediff as MakeNL writes one: the older edition's first line, then runs
// of C (copy), D (skip) and A (add, with the lines), along the longest
// common run of lines.
std::string makeNodediff(const std::vector<std::string>& older, const std::vector<std::string>& newer);

// The real network's git history, cloned into the folder as the README
// shows; "" where the real editions or git are not here.
std::string cloneRealHistory(const TempDir& dir);

// The rows of a query on an open database, each its columns joined by "|",
// NULL as "".
std::vector<std::string> queryRows(sqlite3* db, const std::string& sql);
