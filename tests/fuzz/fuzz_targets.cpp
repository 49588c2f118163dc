#include "fuzz/fuzz_targets.h"

#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "console/console.h"
#include "nodelist/loader.h"
#include "nodelist/nodelist_file.h"
#include "report/fields.h"
#include "run/fatal.h"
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
  const SearchRange ranges[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 5}, {0, 0, -1}, {1, 2, 3}};
  for (const SearchRange& range : ranges) {
    NodeList list;
    CurrentAddress address;
    RangeFilter filter;
    try {
      loadNodelist(list, path, range, address, filter);
    } catch (const RunEnd&) {
      continue;
    }
    NodelistFile file;
    if (!openNodelist(file, path)) continue;
    // Lines seen in place index as lines read as text would.
    {
      const size_t limit = file.length >= 256 ? lineReadLimit : (file.length == 0 ? 0 : file.length - 1);
      CurrentAddress textAddress;
      RangeFilter textFilter;
      size_t k = 0;
      char buffer[lineBufferSize];
      for (uint64_t position = 0; position < file.length && limit > 0;) {
        uint64_t next = position;
        const size_t count = readTextLine(file, position, limit, buffer, next);
        if (count == 0) break;
        if (classifyLine(std::string_view(buffer, count), range, textAddress, textFilter) == 0) {
          if (k >= list.entries.size() || list.entries[k].lineOffset != position ||
              list.entries[k].node != textAddress.node || list.entries[k].hub != textAddress.hub)
            __builtin_trap();
          ++k;
        }
        position = next;
      }
      if (k != list.entries.size()) __builtin_trap();
    }
    for (const NodeEntry& entry : list.entries) {
      char line[lineBufferSize];
      uint64_t next = 0;
      readTextLine(file, entry.lineOffset, lineReadLimit, line, next);
      LineFields fields = splitLine(line, entry);
      const NodeEntry* first = findNodeEntry(list, entry.zone, entry.region, entry.net, entry.node);
      if (!first || first > &entry) __builtin_trap();  // the first of an address comes first
      findHubChange(list, entry);
    }
    closeNodelist(file);
  }
  close(fd);
}

void fuzzFieldSplit(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  size_t half = bytes.find('\n');
  std::string older(bytes.substr(0, half == std::string_view::npos ? bytes.size() : half + 1));
  std::string newer(half == std::string_view::npos ? std::string_view() : bytes.substr(half + 1));
  FieldsList oldFields, newFields;
  splitChangedLines(oldFields, newFields, older.c_str(), newer.c_str(), NodeEntry{}, NodeEntry{});
  const LineFields& f = oldFields.back();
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
