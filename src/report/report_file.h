// The report stream: text with CR LF line ends, written in large blocks.
// A failed write or close ends the run. The text is written aside and takes
// the report's name only when it is complete: a run that fails leaves the
// previous report as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/replaced_file.h"

struct ReportFile {
  std::string path;   // as stored, for messages
  ReplacedFile file;  // none for a part's text
  std::string buffer;
  ~ReportFile();  // on an aborted run: drops the new text; one written in place keeps what it can
};

// Begins the report at a path as typed; false when it cannot be created, or
// an existing file cannot be written.
bool createReport(ReportFile& report, const std::string& path);

// Every "\n" is stored as CR LF; every other byte as it is.
void reportWrite(ReportFile& report, std::string_view text);
void reportPrintf(ReportFile& report, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A number in unsigned decimal, as "%u" writes it; quicker than the
// formatted write for the report's many node numbers.
void reportNumber(ReportFile& report, uint32_t number);

// Moves the text of `part`, a report without a file whose text is already
// in its stored form, to the end of the report.
void reportAppend(ReportFile& report, ReportFile& part);

// Writes out what is buffered; a failure ends the run.
void reportFlush(ReportFile& report);

// Flushes, closes, and puts the report in place; a failure ends the run.
void closeReport(ReportFile& report);
