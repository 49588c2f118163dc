#include "run/options.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <unistd.h>

#include "base/format.h"
#include "base/letter_case.h"
#include "base/numbers.h"
#include "base/version.h"
#include "console/console.h"
#include "console/fatal.h"
#include "documents/outputs.h"
#include "platform/files.h"

namespace {

bool startsWith(std::string_view text, std::string_view key) { return text.substr(0, key.size()) == key; }

bool contains(std::string_view text, std::string_view key) { return text.find(key) != std::string_view::npos; }

// A name without a folder stands in the program directory, where nodelists
// are looked for.
std::string placedName(const RunOptions& options, const std::string& name) {
  return name.find_first_of("\\/") != std::string::npos ? name : options.programDirectory + "/" + name;
}

void setNodelistName(const RunOptions& options, const std::string& name, std::string& path, std::string& baseName) {
  path = placedName(options, name);
  baseName = upperCased(baseNameOf(path));
}

// The section whose switch the argument begins with, or none.
const Section* sectionSwitched(std::string_view argument) {
  for (const Section& section : reportSections())
    if (section.switchName && startsWith(argument, section.switchName)) return &section;
  return nullptr;
}

// "/J" and "/W": their file, or standard output for "-" or nothing.
void askOutput(OutputRequest& output, const std::string& typed) {
  output.wanted = true;
  output.toStandardOutput = typed.empty() || typed == "-";
  output.path = output.toStandardOutput ? std::string() : typed;
}

// A number key's value; one that would wrap ends the run.
int32_t rangeNumber(std::string_view digits, const char* typed) {
  if (!numberFits(digits)) {
    consolePrintf("Invalid number in key %s\n\r", visibleText(typed).c_str());
    abortRun(exitRefused);
  }
  return readNumber(digits);
}

// A switch's new state: on after "+", off after "-" (the later wins),
// else as it was.
bool switched(std::string_view argument, bool was) {
  bool on = was;
  if (contains(argument, "+")) on = true;
  if (contains(argument, "-")) on = false;
  return on;
}

}  // namespace

void showUsage() {
  consolePrintf(
      "Usage: ZELKA [keys] [switches]\n\n\r"
      "Keys:  /1<file>  - nodelist 1 (treated as newer) filename\n\r"
      "       /2<file>  - nodelist 2 (treated as older) filename\n\r"
      "       /Z<num>   - zone number\n\r"
      "       /R<num>   - region number\n\r"
      "       /N<num>   - net number\n\r"
      "       /F<file>  - name of file with report, default is ZELKA.RES\n\r"
      "       /X        - put only node numbers into report file\n\r"
      "       /B        - produce brief report of changes in node lines\n\r"
      "       /D        - produce detailed report of changes in node lines\n\r"
      "       /J<file>  - also write the comparison as JSON to file (- for stdout)\n\r"
      "       /E        - explain: nets, internet changes, reassigned numbers, faults\n\r"
      "       /W<file>  - also write the comparison as a web page (- for stdout)\n\r"
      "       /C        - refuse an edition that fails its CRC check\n\r"
      "       /T<src>   - history of every edition in a folder or git repository\n\r"
      "       /Q<file>  - also write the history as an SQLite database to file\n\r"
      "       /H        - this help screen\n\r"
      "Switches:\n\r");
  for (const Section& section : reportSections())
    if (section.switchName)
      consolePrintf("       %s[+/-]  - %s on/off, default %s\n\r", section.switchName, section.switchUsage,
                    section.onByDefault ? "on" : "off");
  consolePrintf(
      "Mandatory keys:\r\n"
      "       /1<file>, /2<file>, one of: /Z<num>, /R<num>, /N<num>; or /T<src>, /Z<num>\r\n");
}

bool answerStandardOption(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--version") {
      std::printf("%s\n", programVersion);
      std::fflush(stdout);
      return true;
    }
    if (argument == "--help" || argument == "-h") {
      // The console's text, as a transcript of clean lines.
      consoleFinish();
      consoleStartWith(ConsoleBackend::Transcript, STDOUT_FILENO, 0);
      showUsage();
      consoleFinish();
      return true;
    }
  }
  return false;
}

void parseCommandLine(RunOptions& options, int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = upperCased(argv[i]);
    // File names are full of slashes, so an argument that names a file is
    // decided by its own key alone.
    bool namesFile = startsWith(argument, "/1") || startsWith(argument, "/2") || startsWith(argument, "/F") ||
                     startsWith(argument, "/J") || startsWith(argument, "/W") || startsWith(argument, "/T") ||
                     startsWith(argument, "/Q");
    if (!namesFile) {
      if (contains(argument, "/H")) {
        showUsage();
        throw RunEnd{exitCompleted};
      }
      if (contains(argument, "/X")) {
        options.report.nodeNumbersOnly = true;
        continue;
      }
      if (contains(argument, "/B")) {
        options.report.briefReport = true;
        continue;
      }
      if (contains(argument, "/D")) {
        options.report.detailedReport = true;
        continue;
      }
    }
    // A file name is kept as typed: it is looked up so first.
    const std::string rest = argument.size() > 2 ? argument.substr(2) : std::string();
    const std::string typed = namesFile ? std::string(argv[i]).substr(2) : std::string();
    if (startsWith(argument, "/1")) {
      setNodelistName(options, typed, options.newerPath, options.newerBaseName);
      options.newerSupplied = true;
    } else if (startsWith(argument, "/2")) {
      setNodelistName(options, typed, options.olderPath, options.olderBaseName);
      options.olderSupplied = true;
    } else if (startsWith(argument, "/Z")) {
      options.report.range.zone = rangeNumber(rest, argv[i]);
    } else if (startsWith(argument, "/R")) {
      options.report.range.region = rangeNumber(rest, argv[i]);
    } else if (startsWith(argument, "/N")) {
      options.report.range.net = rangeNumber(rest, argv[i]);
    } else if (startsWith(argument, "/F")) {
      options.reportName = typed;
      options.reportSupplied = true;
    } else if (const Section* section = sectionSwitched(argument)) {
      options.report.setScans(section->kind, switched(argument, options.report.scans(section->kind)));
    } else if (startsWith(argument, "/J")) {
      askOutput(options.report.outputs[jsonOutput], typed);
    } else if (argument == "/E") {
      for (const Section& section : reportSections())
        if (section.explained) options.report.setScans(section.kind, true);
    } else if (startsWith(argument, "/W")) {
      askOutput(options.report.outputs[pageOutput], typed);
    } else if (startsWith(argument, "/Q")) {
      askOutput(options.report.outputs[databaseOutput], typed);
    } else if (startsWith(argument, "/T")) {
      // A bare name is found as a nodelist's is; "/T" alone names nothing.
      options.historySource = typed.empty() ? typed : placedName(options, typed);
      options.historySupplied = true;
    } else if (argument == "/C") {
      options.refuseFailedCrc = true;
    } else {
      options.ignored.emplace_back(argv[i]);
    }
  }
}

namespace {

// A check of the command line failed, its message written: the arguments
// no key took are named first, since one of them was likely meant.
[[noreturn]] void refuseCommandLine(const RunOptions& options, ExitCode code) {
  if (!options.ignored.empty()) {
    std::string shown;
    for (const std::string& argument : options.ignored) {
      if (!shown.empty()) shown += ' ';
      shown += visibleText(argument);
    }
    consolePrintf("Not understood, so ignored: %s\n\r", shown.c_str());
  }
  abortRun(code);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return statPath(a, first) && statPath(b, second) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
// Ends the run when a file the run writes (the report, the JSON, the web
// page) is either nodelist.
// page") is either nodelist.
void refuseNodelist(const RunOptions& options, OutputIndex index, const std::string& path) {
  for (const std::string* nodelist : {&options.newerPath, &options.olderPath}) {
    if (!sameFile(path, *nodelist)) continue;
    tellWouldOverwrite(index, path, "nodelist file %s", *nodelist);
    refuseCommandLine(options, exitRefused);
  }
}

// The same file, or one file yet to be made under the same name in the
// same folder.
bool samePlace(const std::string& a, const std::string& b) { return sameFile(a, b) || placeOf(a) == placeOf(b); }

}  // namespace

std::string placeOf(const std::string& path) {
  const std::string real = resolvePath(path);
  const size_t slash = real.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : real.substr(0, slash == 0 ? 1 : slash);
  char* canonical = realpath(folder.c_str(), nullptr);
  const std::string place = (canonical ? std::string(canonical) : folder) + "/" + real.substr(slash + 1);
  std::free(canonical);
  return place;
}

namespace {

// With "/T" the editions are the source's: neither /1 nor /2, and a zone.
void validateHistoryKeys(const RunOptions& options) {
  if (options.newerSupplied || options.olderSupplied) {
    consolePrintf("Keys /1 and /2 cannot be used with /T\n\r");
    refuseCommandLine(options, exitRefused);
  }
  if (options.report.range.zone == 0) {
    consolePrintf("Key /Z is needed with /T\n\r");
    refuseCommandLine(options, exitRefused);
  }
}

// Without "/T": both nodelists, a range, and a form for the line changes.
void validateComparisonKeys(const RunOptions& options) {
  if (!options.olderSupplied) {
    consolePrintf("Missing older nodelist file name\n\r");
    refuseCommandLine(options, exitFileError);
  }
  if (!options.newerSupplied) {
    consolePrintf("Missing newer nodelist file name\n\r");
    refuseCommandLine(options, exitFileError);
  }
  if (options.report.range.net == 0 && options.report.range.region == 0 && options.report.range.zone == 0) {
    consolePrintf("Search range not specified\n\r");
    refuseCommandLine(options, exitRefused);
  }
  if (!regularFileExists(options.olderPath)) {
    consolePrintf("Older nodelist file %s not found\n\r", visibleText(options.olderPath).c_str());
    refuseCommandLine(options, exitFileError);
  }
  if (!regularFileExists(options.newerPath)) {
    consolePrintf("Newer nodelist file %s not found\n\r", visibleText(options.newerPath).c_str());
    refuseCommandLine(options, exitFileError);
  }
  if (options.report.scans(DifferenceKind::LineChange) && !options.report.briefReport &&
      !options.report.detailedReport) {
    consolePrintf(
        "Format of report for changes in node lines not specified:\r\n"
        "flags /B, /D or both should be used\r\n");
    refuseCommandLine(options, exitRefused);
  }
}

}  // namespace

void validateOptions(RunOptions& options) {
  // A database is a history's, and a file: SQLite writes it by its name.
  const OutputRequest& database = options.report.outputs[databaseOutput];
  if (database.wanted && !options.historySupplied) {
    consolePrintf("Key /Q needs /T\n\r");
    refuseCommandLine(options, exitRefused);
  }
  if (database.wanted && database.toStandardOutput) {
    consolePrintf("A database cannot be written to standard output\n\r");
    refuseCommandLine(options, exitRefused);
  }
  if (options.historySupplied)
    validateHistoryKeys(options);
  else
    validateComparisonKeys(options);
  // "/F-", as "/J-", is standard output.
  OutputRequest& reportRequest = options.report.outputs[reportOutput];
  reportRequest.toStandardOutput = options.reportSupplied && options.reportName == "-";
  reportRequest.path = reportRequest.toStandardOutput ? std::string()
                       : options.reportSupplied       ? options.reportName
                                                      : options.programDirectory + "/ZELKA.RES";
  // Creating an output cuts its file to nothing: it must never be a
  // nodelist, nor an output named before it.
  const std::array<OutputRequest, outputCount>& outputs = options.report.outputs;
  int toStandardOutput = 0;
  for (size_t k = 0; k < outputCount; ++k) {
    const OutputRequest& output = outputs[k];
    if (!output.wanted) continue;
    toStandardOutput += output.toStandardOutput;
    if (output.toStandardOutput) continue;
    const OutputIndex index = static_cast<OutputIndex>(k);
    refuseNodelist(options, index, output.path);
    for (size_t earlier = 0; earlier < k; ++earlier) {
      const OutputRequest& other = outputs[earlier];
      if (!other.wanted || other.toStandardOutput || !samePlace(output.path, other.path)) continue;
      const std::string what = std::string(outputKind(static_cast<OutputIndex>(earlier)).shortName) + " file %s";
      tellWouldOverwrite(index, output.path, what.c_str(), other.path);
      refuseCommandLine(options, exitRefused);
    }
  }
  if (toStandardOutput > 1) {
    consolePrintf("Only one of the report, the JSON and the web page can go to standard output\n\r");
    refuseCommandLine(options, exitRefused);
  }
}
