#include "nodelist/loader.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/fatal.h"
#include "nodelist/text_line.h"
#include "platform/processors.h"
#include "platform/workers.h"

namespace {

// The background load notes its state before every so many lines.
constexpr size_t checkpointLines = 1024;

// The classifier's state before a line: what the lines before it left in
// CurrentAddress and RangeFilter.
struct LoadCheckpoint {
  uint64_t offset = 0;    // where the line starts
  size_t entryCount = 0;  // entries before it
  CurrentAddress address;
  RangeFilter filter;
};

// The kind of the last line and where the next one starts are set anew for
// every line: they are no part of the state.
bool sameState(const LoadCheckpoint& checkpoint, const CurrentAddress& address, const RangeFilter& filter) {
  const CurrentAddress& a = checkpoint.address;
  return a.zone == address.zone && a.region == address.region && a.net == address.net && a.node == address.node &&
         a.hub == address.hub && checkpoint.filter == filter;
}

enum class LoadEnd { EndOfText, ReadFailed, Stopped };

// Called before every checkpointLines lines with the state there; true
// stops the load before that line.
using AtCheckpoint = std::function<bool(const LoadCheckpoint& here)>;

LoadEnd loadLines(EditionReader& reader, NodeList& list, const SearchRange& range, CurrentAddress& address,
                  RangeFilter& filter, bool showProgress, const AtCheckpoint& atCheckpoint) {
  const uint64_t length = reader.source.length;
  const size_t limit = lineLimitOf(length);
  char lineBuffer[lineBufferSize];
  uint64_t position = 0;
  for (size_t line = 0;; ++line) {
    if (atCheckpoint && line % checkpointLines == 0 && atCheckpoint({position, list.entries.size(), address, filter}))
      return LoadEnd::Stopped;
    address.lineOffset = position;
    int skip;
    // Most lines are seen where they are; the rest are read as text.
    PlainLine plain;
    if (seePlainLine(reader, position, limit, plain)) {
      position = plain.next;
      skip = classifyLineFacts(plain.text, {plain.semicolon, plain.comma, true}, range, address, filter);
    } else {
      uint64_t next = position;
      size_t count = limit == 0 ? 0 : readTextLine(reader, position, limit, lineBuffer, next);
      if (count == 0) return reader.readFailed ? LoadEnd::ReadFailed : LoadEnd::EndOfText;
      position = next;
      skip = classifyLine(std::string_view(lineBuffer, count), range, address, filter);
    }
    if (skip == 0) {
      const NodeEntry& added = appendNodeEntry(
          list, {address.zone, address.region, address.net, address.node, address.hub, address.lineOffset});
      if (showProgress) showEntryProgress(added);
    }
    if (position >= length) return LoadEnd::EndOfText;
  }
}

// Room for the shortest plausible lines; pages that are not used cost
// nothing.
void reserveFor(NodeList& list, const EditionSource& source) {
  reserveNodeEntries(list, static_cast<size_t>(source.length / 24 + 64));
}

void endIfEmpty(const NodeList& list, const std::string& path) {
  if (!list.entries.empty()) return;
  consolePrintf("No matching entries in file %s\r\n", path.c_str());
  abortRun(5);
}

// The second edition of a run, loaded on a thread of its own while the main
// thread loads the first. Its classifier starts from the state a run starts
// with, not from the one the first edition leaves, which is not known yet;
// so it notes its state every so many lines, and the main thread reads the
// head of the text again with the true state until the two agree.
struct BackgroundLoad {
  NodeList list;
  std::vector<LoadCheckpoint> checkpoints;
  CurrentAddress address;  // the state at the end
  RangeFilter filter;
  bool loaded = false;  // false: the text could not be read, or memory ran out
  std::atomic<bool> cancelled{false};
  std::thread thread;
  ~BackgroundLoad() {
    cancelled = true;
    if (thread.joinable()) thread.join();
  }
};

void loadInBackground(BackgroundLoad& load, const EditionSource& source, SearchRange range, int starterProcessor) {
  avoidProcessor(starterProcessor);
  try {
    EditionReader reader(source, ReadPattern::WholeFile);
    reserveFor(load.list, source);
    const auto note = [&load](const LoadCheckpoint& here) {
      if (load.cancelled.load(std::memory_order_relaxed)) return true;
      load.checkpoints.push_back(here);
      return false;
    };
    if (loadLines(reader, load.list, range, load.address, load.filter, false, note) != LoadEnd::EndOfText) return;
    prepareIndex(load.list);
    load.loaded = true;
  } catch (...) {
    // Out of memory, say: the main thread loads the edition itself and meets
    // the trouble there.
  }
}

// Starts loading the edition in the background, if it pays: a large text,
// threads to be had.
void startBackgroundLoad(BackgroundLoad& load, const EditionSource& source, const SearchRange& range) {
  if (source.length < loadSharing.fewestBytes || keptThreadCount() == 0) return;
  try {
    load.thread = std::thread(loadInBackground, std::ref(load), std::cref(source), range, currentProcessor());
  } catch (const std::system_error&) {
  }
}

// Leaves in `list`, `address` and `filter` what loadNodelist would, with the
// same console and the same ends of the run.
void finishBackgroundLoad(BackgroundLoad& load, NodeList& list, const EditionSource& source, const SearchRange& range,
                          CurrentAddress& address, RangeFilter& filter) {
  if (load.thread.joinable()) load.thread.join();
  if (load.loaded) {
    // The head again, with the true state, until it agrees with the state
    // the background load noted at the same line.
    NodeList head;
    CurrentAddress headAddress = address;
    RangeFilter headFilter = filter;
    size_t calls = 0, agreedAt = 0;
    const auto agree = [&](const LoadCheckpoint& here) {
      const size_t c = calls++;
      if (c >= load.checkpoints.size() || load.checkpoints[c].offset != here.offset ||
          !sameState(load.checkpoints[c], here.address, here.filter))
        return false;
      agreedAt = c;
      return true;
    };
    EditionReader reader(source, ReadPattern::WholeFile);
    const LoadEnd end = loadLines(reader, head, range, headAddress, headFilter, false, agree);
    if (end == LoadEnd::Stopped) {
      const LoadCheckpoint& agreed = load.checkpoints[agreedAt];
      auto& entries = load.list.entries;
      // Mostly the head differs only in lines that are no entries, such as
      // the comments before the first Zone line, and the index stands.
      const auto tail = entries.begin() + static_cast<std::ptrdiff_t>(agreed.entryCount);
      if (!std::equal(entries.begin(), tail, head.entries.begin(), head.entries.end())) {
        entries.insert(entries.erase(entries.begin(), tail), head.entries.begin(), head.entries.end());
        forgetIndex(load.list);
      }
      list = std::move(load.list);
      address = load.address;
      filter = load.filter;
    } else if (end == LoadEnd::EndOfText) {
      list = std::move(head);  // never agreed: the whole text was read here
      address = headAddress;
      filter = headFilter;
    }
    if (end != LoadEnd::ReadFailed && !editionChanged(source)) {
      // Each counter replaces the one before: the last one is what shows.
      if (!list.entries.empty()) showEntryProgress(list.entries.back());
      endIfEmpty(list, source.path);
      return;
    }
  }
  // Not loaded in the background, or the text changed since: in turn, as
  // always, with every message in its place.
  loadNodelist(list, source, range, address, filter);
}

void checkCrcOnce(Edition& edition) {
  if (edition.crcChecked) return;
  edition.crc = checkEditionCrc(edition.source);
  edition.crcChecked = true;
}

void warnOfFailedCrc(Edition& edition) {
  checkCrcOnce(edition);
  if (edition.crc.passes()) return;
  consolePrintf("Warning! Nodelist file %s fails its CRC check: %05u computed, %05u stated\n\r", edition.name.c_str(),
                static_cast<unsigned>(edition.crc.computed), static_cast<unsigned>(edition.crc.statedValue));
}

}  // namespace

LoadSharing loadSharing;

void showEntryProgress(const NodeEntry& entry) {
  consoleNodeProgress(static_cast<uint32_t>(entry.zone), static_cast<uint32_t>(entry.region),
                      static_cast<uint32_t>(entry.net), static_cast<uint32_t>(entry.node));
}

void loadNodelist(NodeList& list, const EditionSource& source, const SearchRange& range, CurrentAddress& address,
                  RangeFilter& filter) {
  EditionReader reader(source, ReadPattern::WholeFile);
  reserveFor(list, source);
  // An edition written to while it loaded may have lent the index lines of
  // two texts.
  if (loadLines(reader, list, range, address, filter, true, nullptr) == LoadEnd::ReadFailed || editionChanged(source))
    abortReadError(source.path);
  endIfEmpty(list, source.path);
}

void loadEditions(Edition& newer, Edition& older, const SearchRange& range, CurrentAddress& address,
                  RangeFilter& filter) {
  consolePrintf("Processing %s\r\n", newer.name.c_str());
  BackgroundLoad olderLoad;
  startBackgroundLoad(olderLoad, older.source, range);
  // The CRCs that the editions state are worked out on the kept threads
  // while the lists load.
  Edition* const editions[2] = {&newer, &older};
  TaskGroup checks;
  if (statesCrc(newer.source) || statesCrc(older.source))
    startTasks(checks, 2, [&editions](size_t k) { checkCrcOnce(*editions[k]); });
  loadNodelist(newer.list, newer.source, range, address, filter);
  consoleClearEol();
  waitForTasks(checks);
  warnOfFailedCrc(newer);
  filter.regionFound = false;
  filter.netFound = false;
  consolePrintf("Processing %s\r\n", older.name.c_str());
  finishBackgroundLoad(olderLoad, older.list, older.source, range, address, filter);
  consoleClearEol();
  warnOfFailedCrc(older);
}
