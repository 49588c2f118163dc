#include "run/run.h"

#include <new>

#include "base/format.h"
#include "base/version.h"
#include "console/console.h"
#include "console/fatal.h"
#include "documents/outputs.h"
#include "history/history.h"
#include "history/history_source.h"
#include "nodelist/edition.h"
#include "nodelist/edition_crc.h"
#include "nodelist/loader.h"
#include "nodelist/nodediff.h"
#include "nodelist/stated_date.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "report/report.h"
#include "run/command_keys.h"
#include "unpack/unpacker.h"

namespace {

constexpr uint64_t minimumFreeBytes = 50000;

// Reads a nodelist whole: no stage after this one touches its file. A
// packed edition is unpacked here, once, before anything is created.
void probeNodelist(Edition& edition, const std::string& path, const std::string& name) {
  edition.path = path;
  edition.openedPath = absolutePath(resolvePath(path));
  edition.name = name;
  const std::string& shown = edition.path;
  int error = 0;
  switch (readEditionFile(path, edition.bytes, edition.date, &edition.identity, &error)) {
    case FileRead::NotOpened:
      abortOpenError(shown, reasonOf(error));
    case FileRead::Failed:
    case FileRead::Changed:
      abortReadError(shown, reasonOf(error));
    case FileRead::TooLarge:
      consolePrintf("Cannot read nodelist file %s: it is larger than 256 MiB\n\r", visibleText(shown).c_str());
      abortRun(exitFileError);
    case FileRead::Read:
      break;
  }
  Unpacked member;
  std::string reason;
  switch (unpackEdition(edition.bytes, shown, member, reason)) {
    case Unpacking::Failed:
    case Unpacking::NoEdition:
      consolePrintf("Cannot unpack nodelist file %s: %s\n\r", visibleText(shown).c_str(), visibleText(reason).c_str());
      abortRun(exitFileError);
    case Unpacking::Unpacked:
      edition.bytes = std::move(member.bytes);
      if (member.dated) edition.date = member.modified;
      edition.form = EditionForm::Packed;
      break;
    case Unpacking::Bare:
      break;
  }
}

// What an edition's first line states, its CRC checked against its text.
void readFirstLine(Edition& edition) {
  edition.crc = checkEditionCrc(edition.bytes);
  edition.stated = statedDate(edition.bytes);
}

// A nodediff given as the newer edition is applied to the older one: the
// rebuilt edition, in memory, dated and named as the nodediff, is compared.
void rebuildNewerFromNodediff(Edition& newer, const Edition& older) {
  const std::string& shown = newer.path;
  std::string rebuilt;
  std::string reason;
  switch (rebuildFromNodediff(newer.bytes, older.bytes, rebuilt, reason)) {
    case Rebuilding::OtherEdition:
      consolePrintf("Nodediff %s does not apply to nodelist file %s\n\r", visibleText(shown).c_str(),
                    visibleText(older.path).c_str());
      abortRun(exitFileError);
    case Rebuilding::Damaged:
      consolePrintf("Nodediff %s is damaged: %s\n\r", visibleText(shown).c_str(), reason.c_str());
      abortRun(exitFileError);
    case Rebuilding::Rebuilt:
      break;
  }
  newer.bytes = std::move(rebuilt);
  newer.form = EditionForm::Nodediff;
  readFirstLine(newer);
  if (!rebuiltSound(newer.crc, older.crc.stated, reason)) {
    consolePrintf("Nodediff %s is damaged: %s\n\r", visibleText(shown).c_str(), reason.c_str());
    abortRun(exitFileError);
  }
}

// A nodediff from a damaged edition, or to one, breaks every node that
// holds the good one; one to an edition that states no CRC, where the
// older states one, lets a damaged list through unchecked.
void refuseNodediffBases(const RunOptions& options, const Edition& newer, const Edition& older) {
  if (!options.report.wants(nodediffOutput)) return;
  for (const Edition* edition : {&older, &newer}) {
    if (edition->crc.passes()) continue;
    consolePrintf("Nodediff not written: nodelist %s fails its CRC check\n\r", visibleText(edition->path).c_str());
    abortRun(exitFileError);
  }
  if (!older.crc.stated || newer.crc.stated) return;
  consolePrintf("Nodediff not written: nodelist %s states no CRC\n\r", visibleText(newer.path).c_str());
  abortRun(exitFileError);
}

// With "/C" (for cron), an edition that fails its CRC check, a truncated
// download, ends the run before anything is written.
void refuseFailedCrc(const RunOptions& options, const Edition& edition) {
  if (!options.refuseFailedCrc || edition.crc.passes()) return;
  consolePrintf("Nodelist file %s %s\n\r", visibleText(edition.name).c_str(), crcFailure(edition.crc).c_str());
  abortRun(exitFileError);
}

// Both editions, the older first, read and unpacked; a nodediff applied; the
// CRCs they state checked and the dates they state read.
void probeNodelists(RunState& run) {
  const RunOptions& options = run.options;
  probeNodelist(run.older, options.olderPath, options.olderBaseName);
  if (isNodediff(run.older.bytes)) {
    consolePrintf("Nodediff %s cannot be the older nodelist file\n\r", visibleText(run.older.path).c_str());
    abortRun(exitFileError);
  }
  readFirstLine(run.older);
  refuseFailedCrc(options, run.older);
  probeNodelist(run.newer, options.newerPath, options.newerBaseName);
  if (isNodediff(run.newer.bytes))
    rebuildNewerFromNodediff(run.newer, run.older);
  else
    readFirstLine(run.newer);
  refuseFailedCrc(options, run.newer);
}

// The final names of the outputs are told once, here: a link put in their
// place later is replaced, never followed. Where a folder cannot
// be had, the file's creation says so later, as ever.
void tellTargets(RunState& run) {
  for (size_t k = 0; k < outputCount; ++k) {
    OutputRequest& output = run.options.report.outputs[k];
    if (output.wanted && !output.toStandardOutput && resolveTarget(run.targets[k], resolvePath(output.path)))
      output.target = &run.targets[k];
  }
}

// The dates both editions state decide where they differ: a copy's file
// time is the day it was copied. Otherwise the file times do.
bool newerDatedEarlier(const Edition& newer, const Edition& older) {
  if (newer.stated.stated && older.stated.stated && !sameStatedDay(newer.stated, older.stated))
    return statedEarlier(newer.stated, older.stated);
  return newer.date < older.date;
}

void confirmDates(RunState& run) {
  if (!newerDatedEarlier(run.newer, run.older)) return;
  const std::string question = "Warning! Newer nodelist file " + visibleText(run.options.newerBaseName) +
                               " has earlier date than\r\n"
                               "         older nodelist file " +
                               visibleText(run.options.olderBaseName) +
                               "\r\n"
                               "         Do you wish to continue?(y/n)\r\n";
  int key = consoleAsk(question);
  if (key != 'Y' && key != 'y') abortRun(exitRefused);
}

[[noreturn]] void finishRun(const RunState& run) {
  consolePrintf("ZELKA successfully completed\n\n\r");
  consolePrintf("Total runtime: %.2f seconds\r\n", monotonicSeconds() - run.startSeconds);
  throw RunEnd{exitCompleted};
}

// No output may take the place of a file of the source, read or not (an
// edition left out as an output's place, a file of the work tree), unless
// it is a history's own output of its kind: last week's, kept there.
void refuseSourceFiles(const RunOptions& options, const HistorySource& source) {
  for (size_t k = 0; k < outputCount; ++k) {
    const OutputRequest& output = options.report.outputs[k];
    if (!output.wanted || output.toStandardOutput) continue;
    const std::string real = resolvePath(output.path);
    const std::string file = sourceFileAt(source, real);
    if (file.empty() || isHistoryOutput(static_cast<OutputIndex>(k), fileHead(real, 1000))) continue;
    // A database ZELKA wrote before its header carried the id.
    if (k == databaseOutput && databaseOwner(real) == DatabaseOwner::Zelka) continue;
    tellWouldOverwrite(static_cast<OutputIndex>(k), output.path, "%s, a file of the history's source", file);
    abortRun(exitRefused);
  }
}

// A database may be another program's store: an existing one is replaced
// only where it is empty or ZELKA's, wherever it stands.
void refuseOthersDatabase(const RunOptions& options) {
  const OutputRequest& database = options.report.outputs[databaseOutput];
  if (!database.wanted || database.toStandardOutput) return;
  if (databaseOwner(resolvePath(database.path)) != DatabaseOwner::Other) return;
  consolePrintf("Database file %s is not ZELKA's: not replaced\n\r", visibleText(database.path).c_str());
  abortRun(exitRefused);
}

// "/T": every edition of the source, in date order, and what each node did.
// The run ends here, as a comparison's does at its end.
[[noreturn]] void runHistory(RunState& run) {
  const RunOptions& options = run.options;
  refuseOthersDatabase(options);
  const std::string& typed = options.historySource;
  HistorySource source;
  std::string reason;
  switch (openHistorySource(source, typed, reason)) {
    case SourceOpening::NotOfKind: {
      // A bundle is how a repository travels; it must be cloned to be read.
      const std::string head = typed.empty() ? std::string() : fileHead(resolvePath(typed), 16);
      if (head.starts_with("# v2 git bundle") || head.starts_with("# v3 git bundle")) {
        consolePrintf("History source %s is a git bundle: clone it first\n\r", visibleText(typed).c_str());
        abortRun(exitFileError);
      }
      consolePrintf("History source %s is neither a folder nor a git repository\n\r", visibleText(typed).c_str());
      abortRun(exitFileError);
    }
    case SourceOpening::Failed:
      consolePrintf("Cannot open %s %s: %s\n\r", source.kind->word, visibleText(typed).c_str(),
                    visibleText(reason).c_str());
      abortRun(exitFileError);
    case SourceOpening::Opened:
      break;
  }
  refuseSourceFiles(options, source);
  consolePrintf("ZELKA started\n\r");
  run.startSeconds = monotonicSeconds();
  // The outputs are no editions of it, nor are the files made aside for them.
  std::vector<std::string> leftOut;
  for (const OutputRequest& output : options.report.outputs)
    if (output.wanted && !output.toStandardOutput) leftOut.push_back(placeOf(output.path));
  const History history =
      scanHistory(source, leftOut, {options.report.range, options.refuseFailedCrc, options.report.hooks.betweenPasses});
  if (history.editions.empty()) {
    consolePrintf("No matching entries in %s\r\n", visibleText(typed).c_str());
    abortRun(exitRefused);
  }
  // Nor may an output take the place of a file read (a link to one).
  for (size_t k = 0; k < outputCount; ++k) {
    const OutputRequest& output = options.report.outputs[k];
    struct stat status {};
    if (!output.wanted || output.toStandardOutput || !statPath(output.path, status)) continue;
    for (size_t i = 0; i < history.filesRead.size(); ++i) {
      if (history.filesRead[i].device != status.st_dev || history.filesRead[i].inode != status.st_ino) continue;
      tellWouldOverwrite(static_cast<OutputIndex>(k), output.path, "nodelist file %s", history.filesReadShown[i]);
      abortRun(exitRefused);
    }
  }
  writeHistory(history, options.report.outputs, options.report.hooks.unnamedFiles);
  consoleClearEol();
  finishRun(run);
}

void runSequence(RunState& run, int argc, const char* const* argv) {
  RunOptions& options = run.options;
  consolePrintf("%s - nodelist comparison utility, /h for help\n\r", programVersion);

  options.programDirectory = findProgramDirectory();
  setProgramDirectory(options.programDirectory);
  checkProgramDirectory(options.programDirectory);

  parseCommandLine(options, argc, argv);
  validateOptions(options);
  checkFreeSpace(options);
  tellTargets(run);
  if (options.given("/T")) runHistory(run);  // never returns

  probeNodelists(run);
  confirmDates(run);

  consolePrintf("ZELKA started\n\r");
  run.startSeconds = monotonicSeconds();

  loadEditions(run.newer, run.older, options.report.range, run.address, run.filter);
  refuseNodediffBases(options, run.newer, run.older);

  writeReport(options.report, run.newer, run.older);
  consoleClearEol();
  finishRun(run);
}

}  // namespace

void checkProgramDirectory(const std::string& realProgramDirectory) {
  uint64_t freeBytes = 0;
  if (freeSpaceBytes(realProgramDirectory, freeBytes)) return;
  consolePrintf("Invalid drive specified, program aborted\n\r");
  abortRun(exitRefused);
}

std::string freeSpaceFolder(const RunOptions& options) {
  const OutputRequest& report = options.report.outputs[reportOutput];
  if (report.toStandardOutput) return options.programDirectory;
  const size_t separator = report.path.find_last_of("\\/");
  if (separator == std::string::npos) return ".";
  return separator == 0 ? report.path.substr(0, 1) : report.path.substr(0, separator);
}

void checkFreeBytes(const std::string& folder, uint64_t freeBytes) {
  if (freeBytes >= minimumFreeBytes) return;
  consolePrintf("Not enough free space in %s, program aborted\n\r", visibleText(folder).c_str());
  abortRun(exitRefused);
}

void checkFreeSpace(const RunOptions& options) {
  const std::string folder = freeSpaceFolder(options);
  uint64_t freeBytes = 0;
  // A folder that cannot be asked is the report's to fail on when it is
  // opened, with the system's reason.
  if (freeSpaceBytes(resolvePath(folder), freeBytes)) checkFreeBytes(folder, freeBytes);
}

int runZelka(int argc, const char* const* argv, const ReportHooks& hooks) {
  if (answerStandardOption(argc, argv)) return exitCompleted;
  try {
    RunState run;
    run.options.report.hooks = hooks;
    try {
      runSequence(run, argc, argv);
    } catch (const std::bad_alloc&) {
      abortOutOfMemory();
    }
  } catch (const RunEnd& end) {
    return end.code;
  } catch (const std::bad_alloc&) {
    // Even the working records could not be had.
    try {
      abortOutOfMemory();
    } catch (const RunEnd& end) {
      return end.code;
    }
  }
  return exitCompleted;
}
