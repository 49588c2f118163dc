// The report stream: text with CR LF line ends, written in large blocks.
// A failed write or close ends the run; a report is never left half written
// behind a completion message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ReportFile {
  std::string path;  // as stored, for messages
  int fd = -1;
  std::string buffer;
  ~ReportFile();  // on an aborted run: writes what it can and closes
};

// Creates the report, or cuts an existing file to length zero; false when it
// cannot be created.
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

// Flushes and closes; a failure ends the run.
void closeReport(ReportFile& report);
