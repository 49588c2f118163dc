// A scan in parts. The entries of a list are cut into runs of consecutive
// entries; helper threads work on the parts at once, each into an output of
// its own, and the outputs go to the report in file order, as one pass over
// the entries would have written them. A part that a helper cannot finish
// (a line it cannot read) is finished by the main thread, so that an error
// ends the run at the same entry, with the same report behind it.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "nodelist/nodelist_file.h"
#include "report/fields.h"
#include "report/report_file.h"

struct ScanOutput {
  ReportFile text;  // no file behind it: only its buffer, CR LF in place
  FieldsList oldFields;
  FieldsList newFields;
  bool reported = false;
};

// The nodelists one thread reads from.
struct ScanFiles {
  NodelistFile first;
  NodelistFile second;
  ~ScanFiles() {
    closeNodelist(first);
    closeNodelist(second);
  }
};

// Works on entry k. Returns the file whose line could not be read, or null;
// a helper's failed entry leaves nothing in the output.
using ScanEntryWork = std::function<const NodelistFile*(size_t k, ScanOutput& out, ScanFiles& files)>;

struct PartedScan {
  size_t count = 0;
  ScanEntryWork entry;
  // Opens a helper's files; false when they cannot be had.
  std::function<bool(ScanFiles& files)> openFiles;
  // On the main thread, in file order, once the output of the entries up to
  // k is taken: for each entry the main thread worked on, and for the last
  // of each run of entries a helper worked on.
  std::function<void(size_t k)> entryDone;
};

// How scans are cut into parts and shared out. Tests cut small lists into
// tiny parts so that helpers work on them too.
struct ScanSharing {
  size_t partEntries = 4096;
  size_t mostHelpers = 8;
  size_t fewestParts = 4;  // fewer parts are worked on by the main thread alone
};
extern ScanSharing scanSharing;

// Runs the scan and hands each part's output, in file order, to `take`.
// `mainFiles` are the files the scan opened on the main thread; a line that
// cannot be read there ends the run with the read error.
void runPartedScan(const PartedScan& scan, ScanFiles& mainFiles, const std::function<void(ScanOutput& out)>& take);
