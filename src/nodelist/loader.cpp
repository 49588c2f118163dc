#include "nodelist/loader.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "console/console.h"
#include "nodelist/nodelist_file.h"
#include "platform/processors.h"
#include "run/fatal.h"

namespace {

// The background load notes its state before every so many lines.
constexpr size_t checkpointLines = 1024;

// The kind of the last line and where the next one starts are set anew for
// every line: they are no part of the state.
bool sameState(const LoadCheckpoint& checkpoint, const CurrentAddress& address, const RangeFilter& filter) {
  const CurrentAddress& a = checkpoint.address;
  return a.zone == address.zone && a.region == address.region && a.net == address.net && a.node == address.node &&
         a.hub == address.hub && checkpoint.filter == filter;
}

enum class LoadEnd { EndOfText, ReadFailed, Agreed, Cancelled };

struct LineLoad {
  NodeList& list;
  const SearchRange& range;
  CurrentAddress& address;
  RangeFilter& filter;
  bool showProgress = false;
  bool reserve = true;  // room for a whole file's entries
  std::vector<LoadCheckpoint>* noteCheckpoints = nullptr;
  // Stops before the first noted line whose state is the state here.
  const std::vector<LoadCheckpoint>* agreeWith = nullptr;
  size_t agreedAt = 0;  // that checkpoint
  const std::atomic<bool>* cancelled = nullptr;
};

LoadEnd loadLines(NodelistFile& file, LineLoad& load) {
  // A read takes at most 254 characters; a file shorter than 256 bytes, at
  // most its length less one.
  const uint64_t length = file.length;
  const size_t limit = length >= 256 ? lineReadLimit : (length == 0 ? 0 : static_cast<size_t>(length - 1));
  // Room for the shortest plausible lines; pages that are not used cost
  // nothing.
  if (load.reserve) reserveNodeEntries(load.list, static_cast<size_t>(length / 24 + 64));

  char lineBuffer[lineBufferSize];
  uint64_t position = 0;
  CurrentAddress& address = load.address;
  for (size_t line = 0;; ++line) {
    if (line % checkpointLines == 0) {
      const size_t c = line / checkpointLines;
      if (load.cancelled && load.cancelled->load(std::memory_order_relaxed)) return LoadEnd::Cancelled;
      if (load.noteCheckpoints) load.noteCheckpoints->push_back({position, load.list.entries.size(), address, load.filter});
      if (load.agreeWith && c < load.agreeWith->size() && (*load.agreeWith)[c].offset == position &&
          sameState((*load.agreeWith)[c], address, load.filter)) {
        load.agreedAt = c;
        return LoadEnd::Agreed;
      }
    }
    address.lineOffset = position;
    int skip;
    // Most lines are seen where they are; the rest are read as text.
    PlainLine plain;
    if (seePlainLine(file, position, limit, plain)) {
      position = plain.next;
      skip = classifyLineFacts(plain.text, {plain.semicolon, plain.comma, true}, load.range, address, load.filter);
    } else {
      uint64_t next = position;
      size_t count = limit == 0 ? 0 : readTextLine(file, position, limit, lineBuffer, next);
      if (count == 0) return file.readFailed ? LoadEnd::ReadFailed : LoadEnd::EndOfText;
      position = next;
      skip = classifyLine(std::string_view(lineBuffer, count), load.range, address, load.filter);
    }
    if (skip == 0) {
      NodeEntry entry;
      entry.zone = address.zone;
      entry.region = address.region;
      entry.net = address.net;
      entry.node = address.node;
      entry.hub = address.hub;
      entry.lineOffset = address.lineOffset;
      const NodeEntry& added = appendNodeEntry(load.list, entry);
      if (load.showProgress) showEntryProgress(added);
    }
    if (position >= length) return LoadEnd::EndOfText;
  }
}

void endIfEmpty(const NodeList& list, const std::string& path) {
  if (!list.entries.empty()) return;
  consolePrintf("No matching entries in file %s\r\n", path.c_str());
  abortRun(5);
}

void loadInBackground(BackgroundLoad& load, std::string path, SearchRange range, int starterProcessor) {
  avoidProcessor(starterProcessor);
  try {
    NodelistFile file;
    if (!openNodelist(file, path)) return;
    NodelistFileCloser closer{file};
    LineLoad lines{load.list, range, load.address, load.filter};
    lines.noteCheckpoints = &load.checkpoints;
    lines.cancelled = &load.cancelled;
    if (loadLines(file, lines) != LoadEnd::EndOfText) return;
    prepareIndex(load.list);
    load.loaded = true;
  } catch (...) {
    // Out of memory, say: the main thread loads the file itself and meets
    // the trouble in the open.
  }
}

}  // namespace

LoadSharing loadSharing;

void showEntryProgress(const NodeEntry& entry) {
  consoleNodeProgress(static_cast<uint32_t>(entry.zone), static_cast<uint32_t>(entry.region),
                      static_cast<uint32_t>(entry.net), static_cast<uint32_t>(entry.node));
}

void loadNodelist(NodeList& list, const std::string& path, const SearchRange& range, CurrentAddress& address,
                  RangeFilter& filter) {
  NodelistFile file;
  if (!openNodelist(file, path)) abortOpenError(path);
  NodelistFileCloser closer{file};
  LineLoad lines{list, range, address, filter};
  lines.showProgress = true;
  if (loadLines(file, lines) == LoadEnd::ReadFailed) abortReadError(path);
  closeNodelist(file);
  endIfEmpty(list, path);
}

BackgroundLoad::~BackgroundLoad() {
  cancelled = true;
  if (thread.joinable()) thread.join();
}

void startBackgroundLoad(BackgroundLoad& load, const std::string& path, const SearchRange& range) {
  NodelistFile file;
  if (!openNodelist(file, path)) return;  // the main thread meets it in its turn
  const uint64_t length = file.length;
  closeNodelist(file);
  if (length < loadSharing.fewestBytes || usableProcessors() < 2) return;
  try {
    load.thread = std::thread(loadInBackground, std::ref(load), path, range, currentProcessor());
  } catch (const std::system_error&) {
  }
}

void finishBackgroundLoad(BackgroundLoad& load, NodeList& list, const std::string& path, const SearchRange& range,
                          CurrentAddress& address, RangeFilter& filter) {
  if (load.thread.joinable()) load.thread.join();
  if (load.loaded) {
    // The head again, with the true state, until it agrees with the state
    // the background load noted at the same line.
    NodelistFile file;
    NodeList head;
    CurrentAddress headAddress = address;
    RangeFilter headFilter = filter;
    LineLoad lines{head, range, headAddress, headFilter};
    lines.reserve = false;
    lines.agreeWith = &load.checkpoints;
    LoadEnd end = LoadEnd::ReadFailed;
    if (openNodelist(file, path)) {
      NodelistFileCloser closer{file};
      end = loadLines(file, lines);
    }
    if (end == LoadEnd::Agreed) {
      const LoadCheckpoint& agreed = load.checkpoints[lines.agreedAt];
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
      list = std::move(head);  // never agreed: the whole file was read here
      address = headAddress;
      filter = headFilter;
    }
    if (end == LoadEnd::Agreed || end == LoadEnd::EndOfText) {
      // Each counter replaces the one before: the last one is what shows.
      if (!list.entries.empty()) showEntryProgress(list.entries.back());
      endIfEmpty(list, path);
      return;
    }
  }
  // Not loaded in the background, or the file changed since: in turn, as
  // always, with every message in its place.
  loadNodelist(list, path, range, address, filter);
}
