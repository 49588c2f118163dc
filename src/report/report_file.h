// The report stream: text with CR LF line ends, written in large blocks.
// A failed write or close ends the run. The text is written aside and takes
// the report's name only when it is complete: a run that fails leaves the
// previous report as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/node_address.h"
#include "platform/replaced_file.h"

struct ReportFile {
  std::string path;  // as typed, for messages; "-" for standard output
  ReplacedFile file;
  std::string buffer;
  bool toStandardOutput = false;  // held whole, written at the end
  ~ReportFile();                  // on an aborted run: drops the new text; one written in place keeps what it can
};

// Begins the report at a path as typed, or for standard output where the
// path is empty (held whole until it is finished); false when it cannot be
// created, or an existing file cannot be written. `target`: where it goes, as told when
// the run checked the path; none, told now. `unnamedAllowed` as for
// openReplaced.
bool createReport(ReportFile& report, const std::string& path, bool unnamedAllowed = true,
                  const ReplacedTarget* target = nullptr);

// Every "\n" is stored as CR LF; every other byte as it is.
void reportWrite(ReportFile& report, std::string_view text);
void reportPrintf(ReportFile& report, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A node's name, "Zone 1, Net 2, Node 3", as the console shows it.
void reportNodeName(ReportFile& report, const NodeAddress& address, bool withNode = true);

// Writes out what is buffered; a failure ends the run.
void reportFlush(ReportFile& report);

// Flushes the report and makes it ready to take its name, its data on the
// disk; a failure ends the run.
void finishReport(ReportFile& report);
