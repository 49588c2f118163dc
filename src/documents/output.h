// The run's outputs, the report, the JSON, the web page and a history's
// database, handled alike: asked for on the command line, their targets
// told when the run checks them, written aside in blocks (or spooled to a
// scratch file, for standard output and for a target that cannot be
// replaced by a rename), finished, looked at and put in place together
// (documents/outputs.cpp). What differs between them is one row each
// (`OutputKind`).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/replaced_file.h"

enum OutputIndex : size_t { reportOutput, jsonOutput, pageOutput, databaseOutput, nodediffOutput, outputCount };

// What the command line asks of an output.
struct OutputRequest {
  bool wanted = false;
  bool toStandardOutput = false;
  std::string path;  // as typed; empty for standard output
  // Where it goes, told when the run checked its path; none: told when it
  // is opened.
  const ReplacedTarget* target = nullptr;
};

// An output's kind: its key, its words, and how its text goes out.
struct OutputKind {
  const char* key;         // the command line's: "/F", "/J"
  const char* what;        // as its refusals name it: "Report file", "JSON file", "Web page"
  const char* shortName;   // as a later output's refusal names it: "report", "JSON"
  size_t block;            // its text goes out in blocks of this size
  bool endsAtFailedWrite;  // a failed write ends the run at once, not when the output is finished
  bool named;              // its library writes it by name: made aside under a name, never without one
  bool openedLate;         // made when it is written, not with the others: a killed run leaves nothing
  bool standardOutput;     // "-" sends it to standard output
  // What a history's earlier output of this kind begins with, found at
  // `signatureAt` (none: anywhere in its first 1000 bytes), so that last
  // week's output kept in the history's source may be replaced.
  std::string_view signature;
  std::optional<size_t> signatureAt;
};

// The kinds, by their index.
extern const std::array<OutputKind, outputCount> outputKinds;

inline const OutputKind& outputKind(OutputIndex index) { return outputKinds[index]; }

// Whether a file's first bytes are a history's own output of this kind.
bool isHistoryOutput(OutputIndex index, std::string_view head);

struct Output {
  const OutputKind* kind = nullptr;  // none: held whole in `buffer`, written nowhere (tests, fuzzing)
  std::string path;                  // as messages show it: as typed, "-" for standard output
  bool toStandardOutput = false;
  ReplacedFile file;
  std::string buffer;            // text not yet written out
  bool writeFailed = false;      // reported when the output is finished
  bool failedInScratch = false;  // the failed write was its scratch file's
  int writeError = 0;            // the system's reason for the first failed write
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();  // on an aborted run: drops the new text, the target as it was
};

// Opens an output as asked, or standard output; false, with errno, when its
// file cannot be created. `unnamedAllowed` as for openReplaced.
bool openOutput(Output& output, OutputIndex index, const OutputRequest& request, bool unnamedAllowed);

// Writes out what the buffer holds.
void flushOutput(Output& output);

// A failed write's reason as messages give it: the system's, and where a
// spooled text was made.
std::string writeFailureReason(const Output& output, int error);

// Flushes the buffer once it holds a block.
inline void flushWhenFull(Output& output) {
  if (output.kind && output.buffer.size() >= output.kind->block) flushOutput(output);
}

// The output's end: written out whole (standard output now), its data on
// the disk, ready to take its name. False when any of it could not be
// written, with the system's error number in `error`.
bool finishOutput(Output& output, int& error);
