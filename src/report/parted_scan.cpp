#include "report/parted_scan.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "console/fatal.h"
#include "platform/workers.h"
#include "report/read_back.h"

namespace {

struct Part {
  size_t begin = 0;
  size_t end = 0;
  std::vector<Difference> found;
  WrittenPart written;
  size_t failedAt = 0;  // the first entry not worked on; `end` when all were
  bool done = false;
};

struct Shared {
  const PartedScan& scan;
  const DifferenceSink& sink;
  std::vector<Part> parts;
  std::mutex mutex;
  std::condition_variable changed;
  size_t nextClaim = 0;
  size_t taken = 0;      // parts handed to `take`
  size_t lookahead = 0;  // parts a helper may be ahead of the main thread
  bool stop = false;
};

// A scan that reads most lines reads them through mapped windows on the
// main thread, and in blocks of their own on helpers, which would otherwise
// share and unmap each other's windows; a scan that reads a few reads small
// blocks everywhere.
ScanReaders readersFor(const PartedScan& scan, bool onHelper) {
  const ReadPattern pattern = !scan.readsMostLines ? ReadPattern::FewLines
                              : onHelper           ? ReadPattern::Blocks
                                                   : ReadPattern::WholeFile;
  return {EditionReader(*scan.first, pattern), EditionReader(scan.second ? *scan.second : *scan.first, pattern)};
}

// Frees what a part holds. Assigning an empty part would not: a string
// assigned a short one keeps its own storage.
void release(WrittenPart& written) {
  std::destroy_at(&written);
  std::construct_at(&written);
}

// Works on the part until an entry fails, and renders what it found; the
// failed entry and those after it are left to the main thread.
void workOn(const Shared& shared, Part& part, ScanReaders& readers) {
  size_t k = part.begin;
  try {
    for (; k < part.end; ++k) shared.scan.entry(k, readers, part.found);
  } catch (...) {
    // A line that cannot be read, or memory that ran out: the main thread
    // does the rest, and meets the trouble again there.
  }
  part.failedAt = k;
  try {
    shared.sink.render(part.found, part.written);
    part.found.clear();
  } catch (...) {
    // The records may be half used: the main thread does the whole part.
    part.found.clear();
    release(part.written);
    part.failedAt = part.begin;
  }
}

void helper(Shared& shared) {
  try {
    ScanReaders readers = readersFor(shared.scan, true);
    for (;;) {
      size_t p;
      {
        std::unique_lock<std::mutex> lock(shared.mutex);
        shared.changed.wait(lock, [&] {
          return shared.stop || shared.nextClaim >= shared.parts.size() ||
                 shared.nextClaim < shared.taken + shared.lookahead;
        });
        if (shared.stop || shared.nextClaim >= shared.parts.size()) return;
        p = shared.nextClaim++;
      }
      workOn(shared, shared.parts[p], readers);
      {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.parts[p].done = true;
      }
      shared.changed.notify_all();
    }
  } catch (...) {
    // No reader to be had: the main thread works on what no helper takes.
  }
}

// Stops the helpers and waits for them when the scan ends, also by an
// error.
struct Helpers {
  Shared& shared;
  TaskGroup tasks;
  ~Helpers() {
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      shared.stop = true;
    }
    shared.changed.notify_all();
    waitForTasks(tasks);
  }
};

// Renders what the part holds unrendered, and hands it on.
void takePart(Part& part, const DifferenceSink& sink) {
  if (!part.found.empty()) sink.render(part.found, part.written);
  part.found.clear();
  sink.take(part.written);
}

}  // namespace

ScanSharing scanSharing;

void runPartedScan(const PartedScan& scan, const DifferenceSink& sink) {
  Shared shared{scan, sink, {}, {}, {}, 0, 0, 0, false};
  const size_t partEntries = std::max<size_t>(1, scanSharing.partEntries);
  const size_t partCount = (scan.count + partEntries - 1) / partEntries;
  shared.parts = std::vector<Part>(partCount);
  for (size_t p = 0; p < partCount; ++p) {
    shared.parts[p].begin = p * partEntries;
    shared.parts[p].end = std::min(scan.count, (p + 1) * partEntries);
  }
  // Helpers pay only when there are parts enough to share.
  const size_t helperCount =
      partCount < scanSharing.fewestParts ? 0 : std::min(keptThreadCount(), scanSharing.mostHelpers);
  shared.lookahead = 2 * helperCount + 2;

  ScanReaders mainReaders = readersFor(scan, false);
  // Without helpers the main thread works on every part.
  Helpers helpers{shared, {}};
  startTasks(helpers.tasks, helperCount, [&shared](size_t) { helper(shared); });

  for (size_t p = 0; p < partCount; ++p) {
    Part& part = shared.parts[p];
    bool mine = false;
    {
      std::unique_lock<std::mutex> lock(shared.mutex);
      if (shared.nextClaim == p) {
        mine = true;  // no helper has it: worked on here
        ++shared.nextClaim;
      } else {
        shared.changed.wait(lock, [&] { return part.done; });
      }
    }
    if (mine) part.failedAt = part.begin;
    // What a helper finished goes out as it is; the rest is worked on here,
    // where a line that cannot be read ends the run.
    takePart(part, sink);
    // One counter for the entries a helper did: on the console each counter
    // replaces the one before.
    if (part.failedAt > part.begin) scan.entryDone(part.failedAt - 1);
    for (size_t k = part.failedAt; k < part.end; ++k) {
      try {
        scan.entry(k, mainReaders, part.found);
      } catch (const LineReadError& failed) {
        takePart(part, sink);
        abortReadError(failed.source->path);
      }
      takePart(part, sink);
      scan.entryDone(k);
    }
    std::vector<Difference>().swap(part.found);
    release(part.written);
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      shared.taken = p + 1;
    }
    shared.changed.notify_all();
  }
  // Lines read from an edition written to meanwhile may not be the lines
  // that were indexed.
  for (const EditionSource* source : {scan.first, scan.second})
    if (source && editionChanged(*source)) abortReadError(source->path);
}
