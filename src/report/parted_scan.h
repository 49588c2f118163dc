// A scan in parts. The entries of a list are cut into runs of consecutive
// entries; helper threads work on the parts at once, each into a record list
// of its own that the sink renders there, and the parts go to the sink in
// file order, as one pass over the entries would have yielded them. A part that a helper cannot finish (a
// line it cannot read) is finished by the main thread, so that an error ends
// the run at the same entry, with the same report behind it.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "nodelist/edition.h"
#include "report/differences.h"

// The readers of one thread: one for each edition the scan reads lines of.
struct ScanReaders {
  EditionReader first;
  EditionReader second;
};

// Works on entry k, appending what it finds to `found`. A line that cannot
// be read throws LineReadError; an entry appends its records only once it
// has read all it needs.
using ScanEntryWork = std::function<void(size_t k, ScanReaders& readers, std::vector<Difference>& found)>;

struct PartedScan {
  size_t count = 0;
  ScanEntryWork entry;
  // The editions read through ScanReaders::first and ::second (the first
  // again when there is no second), and whether the scan reads most of
  // their lines or only a few.
  const EditionSource* first = nullptr;
  const EditionSource* second = nullptr;
  bool readsMostLines = false;
  // On the main thread, in file order, once the records of the entries up
  // to k are taken: for each entry the main thread worked on, and for the
  // last of each run of entries a helper worked on.
  std::function<void(size_t k)> entryDone;
};

// How scans are cut into parts and shared out. Tests cut small lists into
// tiny parts so that helpers work on them too, or keep them off.
struct ScanSharing {
  size_t partEntries = 4096;
  size_t mostHelpers = SIZE_MAX;  // beyond the threads kept for the run
  size_t fewestParts = 4;         // fewer parts are worked on by the main thread alone
};
extern ScanSharing scanSharing;

// Runs the scan, its records rendered and taken by the sink in file order.
// A line that cannot be read on the main thread ends the run with the read
// error, what was found before it taken.
void runPartedScan(const PartedScan& scan, const DifferenceSink& sink);
