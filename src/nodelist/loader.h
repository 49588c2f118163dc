// The loader: one nodelist file into its index.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "nodelist/classifier.h"
#include "nodelist/index.h"
#include "run/options.h"

// The progress counter of an entry: its range prefix and "Node %u\r".
void showEntryProgress(const NodeEntry& entry);

// Indexes every line of the nodelist at `path` that lies in the range, with
// a progress counter for each. Ends the run when the file cannot be opened
// or read, or when no line lies in the range.
void loadNodelist(NodeList& list, const std::string& path, const SearchRange& range, CurrentAddress& address,
                  RangeFilter& filter);

// The classifier's state before a line: what the lines before it left in
// CurrentAddress and RangeFilter.
struct LoadCheckpoint {
  uint64_t offset = 0;     // where the line starts
  size_t entryCount = 0;   // entries before it
  CurrentAddress address;
  RangeFilter filter;
};

// The second nodelist of a run, loaded on a thread of its own while the
// main thread loads the first. Its classifier starts from the state a run
// starts with, not from the one the first list leaves, which is not known
// yet; so it notes its state every so many lines, and the main thread reads
// the head of the file again with the true state until the two agree.
struct BackgroundLoad {
  NodeList list;
  std::vector<LoadCheckpoint> checkpoints;
  CurrentAddress address;  // the state at the end
  RangeFilter filter;
  bool loaded = false;  // false: the file could not be opened or read, or memory ran out
  std::atomic<bool> cancelled{false};
  std::thread thread;
  ~BackgroundLoad();
};

// Files smaller than this are loaded in turn: a thread would not pay.
struct LoadSharing {
  uint64_t fewestBytes = 1 << 20;
};
extern LoadSharing loadSharing;

// Starts loading the nodelist at `path` in the background, if it pays: a
// large file, a second processor, and a thread to be had.
void startBackgroundLoad(BackgroundLoad& load, const std::string& path, const SearchRange& range);

// Leaves in `list`, `address` and `filter` what loadNodelist would, with the
// same console and the same ends of the run.
void finishBackgroundLoad(BackgroundLoad& load, NodeList& list, const std::string& path, const SearchRange& range,
                          CurrentAddress& address, RangeFilter& filter);
