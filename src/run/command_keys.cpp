#include "run/command_keys.h"

#include <algorithm>

#include "base/format.h"
#include "base/letter_case.h"
#include "base/numbers.h"
#include "console/console.h"
#include "console/fatal.h"
#include "platform/files.h"

namespace {

// A name without a folder stands in the program directory, where nodelists
// are looked for.
std::string placedName(const RunOptions& options, const std::string& name) {
  return name.find_first_of("\\/") != std::string::npos ? name : options.programDirectory + "/" + name;
}

void setNodelistName(const RunOptions& options, const std::string& name, std::string& path, std::string& baseName) {
  path = placedName(options, name);
  baseName = upperCased(baseNameOf(path));
}

// A number key's value; one that would wrap ends the run.
int32_t rangeNumber(const KeyArgument& argument) {
  if (!numberFits(argument.rest)) {
    consolePrintf("Invalid number in key %s\n\r", visibleText(argument.typed).c_str());
    abortRun(exitRefused);
  }
  return readNumber(argument.rest);
}

// A switch's new state: on after "+", off after "-" (the later wins),
// else as it was.
bool switched(std::string_view argument, bool was) {
  bool on = was;
  if (argument.find('+') != std::string_view::npos) on = true;
  if (argument.find('-') != std::string_view::npos) on = false;
  return on;
}

void takeNewer(RunOptions& options, const CommandKey&, const KeyArgument& argument) {
  setNodelistName(options, argument.rest, options.newerPath, options.newerBaseName);
}

void takeOlder(RunOptions& options, const CommandKey&, const KeyArgument& argument) {
  setNodelistName(options, argument.rest, options.olderPath, options.olderBaseName);
}

void takeZone(RunOptions& options, const CommandKey&, const KeyArgument& argument) {
  options.report.range.zone = rangeNumber(argument);
}

void takeRegion(RunOptions& options, const CommandKey&, const KeyArgument& argument) {
  options.report.range.region = rangeNumber(argument);
}

void takeNet(RunOptions& options, const CommandKey&, const KeyArgument& argument) {
  options.report.range.net = rangeNumber(argument);
}

// The report's path is settled by the checks, which know its default.
void takeReportName(RunOptions& options, const CommandKey&, const KeyArgument& argument) {
  options.reportName = argument.rest;
}

// An output's file, or standard output for "-" or nothing.
void takeOutput(RunOptions& options, const CommandKey& key, const KeyArgument& argument) {
  OutputRequest& output = options.report.outputs[key.output];
  output.wanted = true;
  output.toStandardOutput = argument.rest.empty() || argument.rest == "-";
  output.path = output.toStandardOutput ? std::string() : argument.rest;
}

void takeNodeNumbersOnly(RunOptions& options, const CommandKey&, const KeyArgument&) {
  options.report.nodeNumbersOnly = true;
}

void takeBrief(RunOptions& options, const CommandKey&, const KeyArgument&) { options.report.briefReport = true; }

void takeDetailed(RunOptions& options, const CommandKey&, const KeyArgument&) { options.report.detailedReport = true; }

void takeExplained(RunOptions& options, const CommandKey&, const KeyArgument&) {
  for (const Section& section : reportSections())
    if (section.explained) options.report.setScans(section.kind, true);
}

void takeCrcRefusal(RunOptions& options, const CommandKey&, const KeyArgument&) { options.refuseFailedCrc = true; }

// A bare name is found as a nodelist's is; "/T" alone names nothing.
void takeHistorySource(RunOptions& options, const CommandKey&, const KeyArgument& argument) {
  options.historySource = argument.rest.empty() ? argument.rest : placedName(options, argument.rest);
}

void takeHelp(RunOptions&, const CommandKey&, const KeyArgument&) {
  showUsage();
  throw RunEnd{exitCompleted};
}

void takeSwitch(RunOptions& options, const CommandKey& key, const KeyArgument& argument) {
  const DifferenceKind kind = key.section->kind;
  options.report.setScans(kind, switched(argument.upper, options.report.scans(kind)));
}

std::vector<CommandKey> makeCommandKeys() {
  using enum KeyMatch;
  std::vector<CommandKey> keys = {
      {"/1", "<file>", "nodelist 1 (treated as newer) filename", 10, 40, Start, true, takeNewer, outputCount, nullptr,
       KeyMode::Comparison, true},
      {"/2", "<file>", "nodelist 2 (treated as older) filename", 20, 50, Start, true, takeOlder, outputCount, nullptr,
       KeyMode::Comparison, true},
      {"/Z",
       "<num>",
       "zone number",
       30,
       60,
       Start,
       false,
       takeZone,
       outputCount,
       nullptr,
       KeyMode::Either,
       false,
       {},
       [](const RunOptions& options) { return options.report.range.zone != 0; }},
      {"/R", "<num>", "region number", 40, 70, Start, false, takeRegion},
      {"/N", "<num>", "net number", 50, 80, Start, false, takeNet},
      {outputKind(reportOutput).key, "<file>", "name of file with report, default is ZELKA.RES", 60, 90, Start, true,
       takeReportName},
      {"/X", "", "put only node numbers into report file", 70, 10, Anywhere, false, takeNodeNumbersOnly},
      {"/B", "", "produce brief report of changes in node lines", 80, 20, Anywhere, false, takeBrief},
      {"/D", "", "produce detailed report of changes in node lines", 90, 30, Anywhere, false, takeDetailed},
      {outputKind(jsonOutput).key, "<file>", "also write the comparison as JSON to file (- for stdout)", 100, 110,
       Start, true, takeOutput, jsonOutput},
      {"/E", "", "explain: nets, internet changes, reassigned numbers, faults", 110, 120, Whole, false, takeExplained},
      {outputKind(nodediffOutput).key, "<file>", "also write the nodediff from nodelist 2 to 1 to file", 125, 135,
       Start, true, takeOutput, nodediffOutput, nullptr, KeyMode::Comparison},
      {outputKind(pageOutput).key, "<file>", "also write the comparison as a web page (- for stdout)", 120, 130, Start,
       true, takeOutput, pageOutput},
      {"/C", "", "refuse an edition that fails its CRC check", 130, 160, Whole, false, takeCrcRefusal},
      {"/T",
       "<src>",
       "history of every edition in a folder or git repository",
       140,
       150,
       Start,
       true,
       takeHistorySource,
       outputCount,
       nullptr,
       KeyMode::History,
       true,
       {"/Z"}},
      {outputKind(databaseOutput).key, "<file>", "also write the history as an SQLite database to file", 150, 140,
       Start, true, takeOutput, databaseOutput, nullptr, KeyMode::History},
      {"/H", "", "this help screen", 160, 0, Anywhere, false, takeHelp},
  };
  // The switches, tested between /F and /J.
  int rank = 1000;
  for (const Section& section : reportSections()) {
    if (!section.switchName) continue;
    keys.push_back({section.switchName, "[+/-]",
                    std::string(section.switchUsage) + " on/off, default " + (section.onByDefault ? "on" : "off"),
                    rank++, 100, Start, false, takeSwitch, outputCount, &section});
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [](const CommandKey& a, const CommandKey& b) { return a.shownRank < b.shownRank; });
  return keys;
}

}  // namespace

const std::vector<CommandKey>& commandKeys() {
  static const std::vector<CommandKey> keys = makeCommandKeys();
  return keys;
}

const CommandKey* commandKey(std::string_view letters) {
  for (const CommandKey& key : commandKeys())
    if (letters == key.letters) return &key;
  return nullptr;
}

std::string modeKeys(KeyMode mode) {
  std::string named;
  for (const CommandKey& key : commandKeys()) {
    if (key.mode != mode || !key.choosesMode) continue;
    if (!named.empty()) named += " and ";
    named += key.letters;
  }
  return named;
}

namespace {

// The rows in the order an argument is tested against them.
std::vector<const CommandKey*> keysInTestOrder() {
  std::vector<const CommandKey*> keys;
  for (const CommandKey& key : commandKeys()) keys.push_back(&key);
  std::stable_sort(keys.begin(), keys.end(),
                   [](const CommandKey* a, const CommandKey* b) { return a->testRank < b->testRank; });
  return keys;
}

bool matches(const CommandKey& key, std::string_view argument) {
  switch (key.match) {
    case KeyMatch::Anywhere:
      return argument.find(key.letters) != std::string_view::npos;
    case KeyMatch::Start:
      return argument.starts_with(key.letters);
    case KeyMatch::Whole:
      return argument == key.letters;
  }
  return false;
}

}  // namespace

void showUsage() {
  std::string text = "Usage: ZELKA [keys] [switches]\n\n\r";
  bool firstKey = true;
  bool switches = false;
  for (const CommandKey& key : commandKeys()) {
    if (key.section && !switches) {
      text += "Switches:\n\r";
      switches = true;
    }
    text += firstKey ? "Keys:  " : "       ";
    firstKey = false;
    const std::string shown = std::string(key.letters) + key.value;
    text += shown + std::string(std::max<size_t>(10, shown.size() + 2) - shown.size(), ' ') + "- " + key.usage + "\n\r";
  }
  if (!switches) text += "Switches:\n\r";
  text +=
      "Mandatory keys:\r\n"
      "       /1<file>, /2<file>, one of: /Z<num>, /R<num>, /N<num>; or /T<src>, /Z<num>\r\n";
  consoleWrite(text);
}

void parseCommandLine(RunOptions& options, int argc, const char* const* argv) {
  static const std::vector<const CommandKey*> keys = keysInTestOrder();
  for (int i = 1; i < argc; ++i) {
    KeyArgument argument{argv[i], upperCased(argv[i]), {}};
    // File names are full of slashes, so an argument that names a file is
    // decided by its own key alone.
    const bool namesFile = std::any_of(keys.begin(), keys.end(), [&](const CommandKey* key) {
      return key->namesFile && matches(*key, argument.upper);
    });
    const CommandKey* taken = nullptr;
    for (const CommandKey* key : keys) {
      if (key->match == KeyMatch::Anywhere && namesFile) continue;
      if (!matches(*key, argument.upper)) continue;
      taken = key;
      break;
    }
    if (!taken) {
      options.ignored.emplace_back(argv[i]);
      continue;
    }
    // A file name is kept as typed: it is looked up so first.
    const size_t length = std::string_view(taken->letters).size();
    if (taken->match != KeyMatch::Anywhere)
      argument.rest = taken->namesFile ? std::string(argv[i]).substr(length) : argument.upper.substr(length);
    options.keysGiven.push_back(taken->letters);
    taken->take(options, *taken, argument);
  }
}
