#include "report/parted_scan.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/processors.h"
#include "run/fatal.h"
#include "run/workers.h"

namespace {

struct Part {
  size_t begin = 0;
  size_t end = 0;
  ScanOutput out;
  size_t failedAt = 0;  // the first entry not worked on; `end` when all were
  bool done = false;
};

struct Shared {
  const PartedScan& scan;
  std::vector<Part> parts;
  std::mutex mutex;
  std::condition_variable changed;
  size_t nextClaim = 0;
  size_t taken = 0;    // parts handed to `take`
  size_t lookahead = 0;  // parts a helper may be ahead of the main thread
  bool stop = false;
};

// Frees what a part's output held once it is taken.
void releaseOutput(ScanOutput& out) {
  std::string().swap(out.text.buffer);
  out.oldFields.clear();
  out.newFields.clear();
}

// Works on the part until an entry fails; what the failed entry had begun
// is taken back out.
void workOn(const PartedScan& scan, Part& part, ScanFiles& files) {
  size_t k = part.begin;
  try {
    for (; k < part.end; ++k) {
      const size_t textMark = part.out.text.buffer.size();
      const size_t fieldsMark = part.out.oldFields.size();
      if (scan.entry(k, part.out, files)) {
        part.out.text.buffer.resize(textMark);
        part.out.oldFields.resize(fieldsMark);
        part.out.newFields.resize(fieldsMark);
        break;
      }
    }
  } catch (...) {
    // Out of memory, say: the main thread does the rest, and fails in the
    // open if it fails again.
  }
  part.failedAt = k;
}

void helper(Shared& shared) {
  ScanFiles files;
  bool opened = false;
  try {
    opened = shared.scan.openFiles(files);
  } catch (...) {
  }
  if (!opened) return;  // the main thread works on what no helper takes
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
    workOn(shared.scan, shared.parts[p], files);
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      shared.parts[p].done = true;
    }
    shared.changed.notify_all();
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

}  // namespace

ScanSharing scanSharing;

void runPartedScan(const PartedScan& scan, ScanFiles& mainFiles, const std::function<void(ScanOutput& out)>& take) {
  Shared shared{scan, {}, {}, {}, 0, 0, 0, false};
  const size_t partEntries = std::max<size_t>(1, scanSharing.partEntries);
  const size_t partCount = (scan.count + partEntries - 1) / partEntries;
  shared.parts = std::vector<Part>(partCount);
  for (size_t p = 0; p < partCount; ++p) {
    shared.parts[p].begin = p * partEntries;
    shared.parts[p].end = std::min(scan.count, (p + 1) * partEntries);
  }
  // Helpers pay only when there are parts enough to share.
  const size_t hardware = std::max<size_t>(1, usableProcessors());
  const size_t helperCount =
      partCount < scanSharing.fewestParts || hardware < 2 ? 0 : std::min(hardware, scanSharing.mostHelpers);
  shared.lookahead = 2 * helperCount + 2;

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
    take(part.out);
    releaseOutput(part.out);
    // One counter for the entries a helper did: on the console each counter
    // replaces the one before.
    if (part.failedAt > part.begin) scan.entryDone(part.failedAt - 1);
    for (size_t k = part.failedAt; k < part.end; ++k) {
      const NodelistFile* failed = scan.entry(k, part.out, mainFiles);
      take(part.out);
      if (failed) abortReadError(failed->path);
      scan.entryDone(k);
    }
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      shared.taken = p + 1;
    }
    shared.changed.notify_all();
  }
}
