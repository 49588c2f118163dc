#include "fuzz/fuzz_targets.h"

#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "console/console.h"
#include "console/fatal.h"
#include "nodelist/loader.h"
#include "nodelist/nodediff.h"
#include "nodelist/packed_edition.h"
#include "nodelist/plain_loader.h"
#include "nodelist/text_line.h"
#include "report/fields.h"
#include "run/options.h"

namespace {

void quietConsole() {
  static int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
  consoleStartWith(ConsoleBackend::Transcript, sink, 0);
}

}  // namespace

void fuzzNodelist(const uint8_t* data, size_t size) {
  quietConsole();
  int fd = memfd_create("nodelist", MFD_CLOEXEC);
  if (fd < 0) return;
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  EditionSource source;
  if (!openEditionFile(source, path)) {
    close(fd);
    return;
  }
  const SearchRange ranges[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 5}, {0, 0, -1}, {1, 2, 3}};
  for (const SearchRange& range : ranges) {
    NodeList list;
    CurrentAddress address;
    RangeFilter filter;
    try {
      loadNodelist(list, source, range, address, filter);
    } catch (const RunEnd&) {
      continue;
    }
    // The fast paths index what the plain loader indexes.
    NodeList plain;
    CurrentAddress plainAddress;
    RangeFilter plainFilter;
    if (!loadNodelistPlain(plain, source, range, plainAddress, plainFilter) || plain.entries != list.entries ||
        !(plainFilter == filter))
      __builtin_trap();
    EditionReader reader(source, ReadPattern::FewLines);
    for (const NodeEntry& entry : list.entries) {
      char line[lineBufferSize];
      uint64_t next = 0;
      readTextLine(reader, entry.lineOffset, lineReadLimit, line, next);
      LineFields fields = splitLine(line, entry);
      const NodeEntry* first = findNodeEntry(list, entry.zone, entry.region, entry.net, entry.node);
      if (!first || first > &entry) __builtin_trap();  // the first of an address comes first
      findHubChange(list, entry);
    }
  }
  close(fd);
}

void fuzzUnpack(const uint8_t* data, size_t size) {
  int fd = memfd_create("packed", MFD_CLOEXEC);
  if (fd < 0) return;
  for (size_t done = 0; done < size;) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  EditionSource source;
  if (openEditionFile(source, "/proc/self/fd/" + std::to_string(fd), "FUZZ.Z52")) {
    std::string reason;
    const Unpacking result = unpackEdition(source, reason);
    if (result == Unpacking::Unpacked &&
        (!source.inMemory || source.bytes.empty() || source.bytes.size() > largestUnpackedEdition))
      __builtin_trap();
    if (result == Unpacking::Bare && source.inMemory) __builtin_trap();
    if (result == Unpacking::Failed && reason.empty()) __builtin_trap();
  }
  close(fd);
}

void fuzzNodediff(const uint8_t* data, size_t size) {
  static const std::string older = ";A Small Nodelist : 00000\r\nZone,1,Z\r\nHost,2,N\r\n,1,A\r\n,2,B\r\n,3,C\r\n\x1a";
  const std::string script = ";A Small Nodelist : 00000\r\n" + std::string(reinterpret_cast<const char*>(data), size);
  EditionSource diff, old;
  setEditionBytes(diff, "DIFF", EditionBytes(script.begin(), script.end()), 0);
  setEditionBytes(old, "OLD", EditionBytes(older.begin(), older.end()), 0);
  isNodediff(diff);
  EditionBytes rebuilt;
  std::string reason;
  switch (rebuildFromNodediff(diff, old, rebuilt, reason)) {
    case Rebuilding::Rebuilt:
      // Lines with CR LF and a final Ctrl-Z, nothing else.
      if (rebuilt.empty() || rebuilt.back() != '\x1a') __builtin_trap();
      if (rebuilt.size() > 1 && (rebuilt.size() < 3 || rebuilt[rebuilt.size() - 2] != '\n')) __builtin_trap();
      break;
    case Rebuilding::Damaged:
      if (reason.empty()) __builtin_trap();
      break;
    case Rebuilding::OtherEdition:
      __builtin_trap();  // the first lines are the same
  }
}

void fuzzFieldSplit(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  size_t half = bytes.find('\n');
  std::string older(bytes.substr(0, half == std::string_view::npos ? bytes.size() : half + 1));
  std::string newer(half == std::string_view::npos ? std::string_view() : bytes.substr(half + 1));
  const LineFields f = splitLine(older.c_str(), NodeEntry{});
  splitLine(newer.c_str(), NodeEntry{});
  if (f.name.size() + f.site.size() + f.sysop.size() + f.phone.size() + f.flags.size() > older.size())
    __builtin_trap();  // the fields are parts of the line
}

void fuzzCommandLine(const uint8_t* data, size_t size) {
  quietConsole();
  std::vector<std::string> arguments = {"zelka"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  arguments.push_back(current);
  std::vector<const char*> argv;
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  RunOptions options;
  options.programDirectory = "/NONEXISTENT/ZELKA";
  try {
    parseCommandLine(options, static_cast<int>(argv.size()), argv.data());
    validateOptions(options);
  } catch (const RunEnd&) {
  }
}
