#include "run/options.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <unistd.h>

#include "base/format.h"
#include "base/version.h"
#include "console/console.h"
#include "console/fatal.h"
#include "documents/outputs.h"
#include "platform/files.h"
#include "run/command_keys.h"

// These options are compared exactly as typed, unlike the slash keys, which match in either case.
bool answerStandardOption(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--version") {
      std::printf("%s\n", programVersion);
      // Standard output to a pipe or file is held in a buffer; the flush sends the line out now.
      std::fflush(stdout);
      return true;
    }
    if (argument == "--help" || argument == "-h") {
      // The console's text, as a transcript of clean lines.
      consoleFinish();
      // main starts the console on standard error, so it is finished and started anew on standard
      // output before the usage is written. It is finished again before returning.
      consoleStartWith(ConsoleBackend::Transcript, STDOUT_FILENO, 0);
      showUsage();
      consoleFinish();
      return true;
    }
  }
  return false;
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
// Ends the run when a file the run writes (any of its outputs) is either
// nodelist.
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

// Only the folder is made canonical, because realpath fails on a file that is not there yet; the
// last name is then added back.
std::string placeOf(const std::string& path) {
  const std::string real = resolvePath(path);
  const size_t slash = real.rfind('/');
  // With no slash the folder is "."; for "/out.txt" the slash is at 0 and one character is kept,
  // so the folder is "/" and not empty.
  const std::string folder = slash == std::string::npos ? "." : real.substr(0, slash == 0 ? 1 : slash);
  // Given a null buffer, realpath allocates the result, which is freed below. On failure it
  // returns null and the folder is used as spelled.
  char* canonical = realpath(folder.c_str(), nullptr);
  // Without a slash, npos + 1 wraps to 0 and the whole text is taken as the name.
  const std::string place = (canonical ? std::string(canonical) : folder) + "/" + real.substr(slash + 1);
  std::free(canonical);
  return place;
}

namespace {

// Each key given in a run of its mode only, and with the keys it needs.
void validateKeyModes(const RunOptions& options) {
  const bool history = options.given("/T");
  for (const CommandKey& key : commandKeys()) {
    if (!options.given(key.letters) || key.choosesMode) continue;
    const KeyMode other = history ? KeyMode::Comparison : KeyMode::History;
    if (key.mode != other) continue;
    consolePrintf("Key %s needs %s\n\r", key.letters, modeKeys(other).c_str());
    refuseCommandLine(options, exitRefused);
  }
}

// With "/T" the editions are the source's: none of a comparison's, and
// what the source's key needs.
void validateHistoryKeys(const RunOptions& options) {
  for (const CommandKey& key : commandKeys()) {
    if (key.mode != KeyMode::Comparison || !key.choosesMode || !options.given(key.letters)) continue;
    consolePrintf("Keys %s cannot be used with /T\n\r", modeKeys(KeyMode::Comparison).c_str());
    refuseCommandLine(options, exitRefused);
  }
  for (const char* needed : commandKey("/T")->needs) {
    if (commandKey(needed)->isSet(options)) continue;
    consolePrintf("Key %s is needed with /T\n\r", needed);
    refuseCommandLine(options, exitRefused);
  }
}

// Without "/T": both nodelists, a range, and a form for the line changes.
void validateComparisonKeys(const RunOptions& options) {
  if (!options.given("/2")) {
    consolePrintf("Missing older nodelist file name\n\r");
    refuseCommandLine(options, exitFileError);
  }
  if (!options.given("/1")) {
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
  validateKeyModes(options);
  const OutputRequest& database = options.report.outputs[databaseOutput];
  if (database.wanted && database.toStandardOutput) {
    consolePrintf("A database cannot be written to standard output\n\r");
    refuseCommandLine(options, exitRefused);
  }
  if (options.given("/T"))
    validateHistoryKeys(options);
  else
    validateComparisonKeys(options);
  // "/F-", as "/J-", is standard output.
  OutputRequest& reportRequest = options.report.outputs[reportOutput];
  reportRequest.toStandardOutput = options.given("/F") && options.reportName == "-";
  reportRequest.path = reportRequest.toStandardOutput ? std::string()
                       : options.given("/F")          ? options.reportName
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
    std::string documents;
    std::vector<const char*> names;
    for (const OutputKind& kind : outputKinds)
      if (kind.standardOutput) names.push_back(kind.shortName);
    for (size_t k = 0; k < names.size(); ++k)
      documents += std::string(k == 0 ? "the " : k + 1 == names.size() ? " and the " : ", the ") + names[k];
    consolePrintf("Only one of %s can go to standard output\n\r", documents.c_str());
    refuseCommandLine(options, exitRefused);
  }
}
