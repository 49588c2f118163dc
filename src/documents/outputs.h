// The run's documents together, the comparison's and the history's alike:
// the report, the JSON, the web page and a history's database, each an
// output of its kind
// (documents/output.h), opened as the command line asks, finished and put
// in place together. Every refusal to overwrite a file is worded here.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "documents/json_writer.h"
#include "documents/output.h"
#include "documents/report_file.h"
#include "documents/web_page.h"

struct Documents {
  ReportFile report;
  JsonReport json;
  WebPage page;
  Output database;  // a history's: SQLite writes it by its name aside
  Output nodediff;  // a comparison's: the week's nodediff
};

// Where SQLite finds an output's file made aside: its name in the held
// folder, reached through that folder's descriptor.
std::string asidePath(const Output& output);

// Each document's output, by its kind's index.
std::array<Output*, outputCount> outputsOf(Documents& documents);

// The outputs asked for, opened, but those made when they are written (a
// database); one that cannot be ends the run.
void openOutputs(Documents& documents, const std::array<OutputRequest, outputCount>& requests, bool unnamedFiles);

// One output asked for, opened now; where it cannot be, the run ends.
void openOutputAsked(Output& output, OutputIndex index, const OutputRequest& request, bool unnamedFiles);

// The outputs asked for, finished, what goes to standard output written,
// then put in place: none takes the name of a kept file (a nodelist read),
// whatever became of the names meanwhile.
void finishOutputs(Documents& documents, const std::array<OutputRequest, outputCount>& requests,
                   const std::vector<FileIdentity>& kept, const std::vector<std::string>& keptPaths);

// "Report file PATH would overwrite nodelist file FILE" on the console: an
// output of kind `index` whose target is a file the run keeps. `what` says
// what the file is, its name standing for "%s": "nodelist file %s", "%s, a
// file of the history's source", "JSON file %s".
void tellWouldOverwrite(OutputIndex index, const std::string& path, const char* what, const std::string& file);
