// The command line's keys and switches, one row each: the usage text is
// printed from the rows, each argument is matched against them in their
// test order, and the checks of what a key needs read them. A new key is
// one row here (and its line in the manual page, which a test holds
// against the rows).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "documents/output.h"
#include "report/sections.h"
#include "run/run_options.h"

// How an argument is matched to a key's letters, upper-cased alike.
enum class KeyMatch {
  Anywhere,  // anywhere in an argument that names no file ("/Z1/X")
  Start,     // at the argument's start, the rest its value
  Whole,     // the whole argument
};

// The run a key belongs to: a comparison's (/1, /2), a history's (/T), or
// either.
enum class KeyMode { Either, Comparison, History };

// One argument, as the rows' actions read it.
struct KeyArgument {
  const char* typed;  // as typed
  std::string upper;  // upper-cased
  std::string rest;   // after the key's letters: as typed for a file name, else upper-cased
};

struct CommandKey {
  const char* letters;  // "/1", "/SNEW": upper case
  // The usage text's line: what follows the letters ("<file>", "[+/-]"),
  // and what it does.
  const char* value;
  std::string usage;
  int shownRank;  // its place in the usage text, a switch's after every key's
  int testRank;   // its place in the order an argument is tested, ties in the rows' order
  KeyMatch match;
  // Its rest is a file's name, kept as typed: an argument that begins with
  // such a key is decided by that key alone.
  bool namesFile = false;
  // What it sets; `key` is this row.
  void (*take)(RunOptions& options, const CommandKey& key, const KeyArgument& argument) = nullptr;
  OutputIndex output = outputCount;  // the output it asks for; none
  const Section* section = nullptr;  // the section a switch turns on and off
  KeyMode mode = KeyMode::Either;
  bool choosesMode = false;          // the key that makes a run its mode's (/1, /2, /T)
  std::vector<const char*> needs{};  // keys that must be set with it
  // Whether the run has it; none: whether it was given. A number key is
  // set where its number is not 0.
  bool (*setBy)(const RunOptions& options) = nullptr;

  bool isSet(const RunOptions& options) const { return setBy ? setBy(options) : options.given(letters); }
};

// The rows, in the order of the usage text: the keys, then the sections'
// switches in the order of the report's table.
const std::vector<CommandKey>& commandKeys();

// The row with these letters; none.
const CommandKey* commandKey(std::string_view letters);

// The keys that choose a mode, as a message names them: "/1 and /2", "/T".
std::string modeKeys(KeyMode mode);

// Reads arguments 1 to argc - 1 into options. The usage key ends the run
// with code 0 (RunEnd).
void parseCommandLine(RunOptions& options, int argc, const char* const* argv);

// The usage text, in one console write.
void showUsage();
