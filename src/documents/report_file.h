// The report stream: an output (documents/output.h) whose text has CR LF line
// ends, written in large blocks. A failed write ends the run. The text is
// written aside and takes the report's name only when it is complete: a
// run that fails leaves the previous report as it was.
#pragma once

#include <string_view>

#include "base/node_address.h"
#include "documents/output.h"

using ReportFile = Output;

// Every "\n" is stored as CR LF; every other byte as it is.
void reportWrite(ReportFile& report, std::string_view text);
void reportPrintf(ReportFile& report, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A node's name, "Zone 1, Net 2, Node 3", as the console shows it.
void reportNodeName(ReportFile& report, const NodeAddress& address, bool withNode = true);

// Writes out what is buffered; a failure ends the run.
void reportFlush(ReportFile& report);
