#include "fuzz/fuzz_targets.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include "base/cp437.h"
#include "console/console.h"
#include "console/fatal.h"
#include "documents/json_writer.h"
#include "documents/web_page.h"
#include "history/history.h"
#include "history/history_source.h"
#include "nodelist/changed_line.h"
#include "nodelist/edition.h"
#include "nodelist/faults.h"
#include "nodelist/flags.h"
#include "nodelist/index.h"
#include "nodelist/loader.h"
#include "nodelist/nodediff.h"
#include "nodelist/nodediff_maker.h"
#include "nodelist/text_line.h"
#include "report/newer_lines.h"
#include "report/sections.h"
#include "run/command_keys.h"
#include "run/options.h"
#include "unpack/arc_archive.h"
#include "unpack/packed_edition.h"

namespace {

void quietConsole() {
  // Opened once per process: a fuzzer calls its target a great many times, and a new descriptor
  // for each call would soon use up the limit.
  static int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
  consoleStartWith(ConsoleBackend::Transcript, sink, 0);
}

}  // namespace

void fuzzNodelist(const uint8_t* data, size_t size) {
  quietConsole();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const SearchRange ranges[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 5}, {0, 0, -1}, {1, 2, 3}};
  for (const SearchRange& range : ranges) {
    NodeList list;
    CurrentAddress address;
    RangeFilter filter;
    loadNodelist(list, text, range, address, filter);
    buildIndex(list);
    const std::vector<uint32_t> firstOf = firstEntriesOf(list.entries);
    for (const NodeEntry& entry : list.entries) {
      char line[lineBufferSize];
      const std::string_view shown = lineAt(text, entry.lineOffset, line);
      splitLine(shown);
      // The summary's quick reading agrees with the full one.
      const FlagFacts facts = flagFacts(shown);
      bool internet = false, hostless = false;
      unsigned protocols = 0;
      for (const std::string_view flag : lineFlags(shown))
        if (sameFlag(flag, "INO4")) protocols |= 1u << ipv6Protocol;
      for (const Endpoint& endpoint : lineEndpoints(shown)) {
        (endpoint.host.empty() ? hostless : internet) = true;
        if (endpoint.host.empty()) continue;
        for (size_t k = 0; k < ipv6Protocol; ++k)
          if (endpoint.protocol == protocolNames[k]) protocols |= 1u << k;
        if (endpoint.host.find(':') != std::string::npos) protocols |= 1u << ipv6Protocol;
      }
      if (facts.internet != internet || facts.hostless != hostless || facts.protocols != protocols) __builtin_trap();
      // The whole line and the number the loader noted are those its offset
      // leads to.
      if (wholeLineOf(text, entry) != wholeLine(text, entry.lineOffset)) __builtin_trap();
      if (entry.lineNumber != 1 + std::count(text.begin(), text.begin() + entry.lineOffset, '\n')) __builtin_trap();
      // What the fault checks note for the summary is what it reads apart.
      const std::string_view stored = storedLine(text, entry.lineOffset);
      LineFacts noted;
      lineFaults(stored, 0, &noted);
      const LineFacts apart = factsOf(stored);
      if (noted.status != apart.status || noted.flags.cm != apart.flags.cm ||
          noted.flags.internet != apart.flags.internet || noted.flags.hostless != apart.flags.hostless)
        __builtin_trap();
      const NodeEntry* first = findNodeEntry(list, entry.address);
      if (!first || first > &entry) __builtin_trap();  // the first of an address comes first
      if (&list.entries[firstOf[static_cast<size_t>(&entry - list.entries.data())]] != first) __builtin_trap();
      hubChangeFrom(list, first, entry);
    }
  }
}

void fuzzUnpack(const uint8_t* data, size_t size) {
  const std::string_view packed(reinterpret_cast<const char*>(data), size);
  Unpacked member;
  std::string reason;
  const Unpacking result = unpackEditionHere(packed, "FUZZ.Z52", member, reason);
  if (result == Unpacking::Unpacked && (member.bytes.empty() || member.bytes.size() > largestEdition)) __builtin_trap();
  if (result == Unpacking::Bare && !member.bytes.empty()) __builtin_trap();
  if ((result == Unpacking::Failed || result == Unpacking::NoEdition) && reason.empty()) __builtin_trap();
}

void fuzzNodediff(const uint8_t* data, size_t size) {
  static const std::string older = ";A Small Nodelist : 00000\r\nZone,1,Z\r\nHost,2,N\r\n,1,A\r\n,2,B\r\n,3,C\r\n\x1a";
  const std::string script = ";A Small Nodelist : 00000\r\n" + std::string(reinterpret_cast<const char*>(data), size);
  isNodediff(script);
  std::string rebuilt;
  std::string reason;
  switch (rebuildFromNodediff(script, older, rebuilt, reason)) {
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
  // The input as a newer edition: the nodediff made from the older one
  // rebuilds it line for line, whatever its bytes; and the other way round.
  const std::string_view newer(reinterpret_cast<const char*>(data), size);
  for (const auto& [from, to] : {std::pair<std::string_view, std::string_view>{older, newer}, {newer, older}}) {
    std::string made;
    if (nodediffLines(from).empty()) continue;  // a nodediff names its older edition by its first line
    // Only the CRC the rebuilt edition states may fail it.
    if (!makeNodediff(from, false, to, made, reason) && reason.find("CRC") == std::string::npos) __builtin_trap();
  }
}

void fuzzFieldSplit(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  size_t half = bytes.find('\n');
  std::string older(bytes.substr(0, half == std::string_view::npos ? bytes.size() : half + 1));
  std::string newer(half == std::string_view::npos ? std::string_view() : bytes.substr(half + 1));
  const LineFields f = splitLine(older);
  splitLine(newer);
  // The fields are parts of the line, one after the other, and the text
  // from a field on is that field and what follows it.
  size_t sum = 0;
  for (size_t k = 0; k < f.count; ++k) {
    const FieldNumber number = static_cast<FieldNumber>(k);
    if (f.field(number).data() < f.text.data() ||
        f.field(number).data() + f.field(number).size() > f.text.data() + f.text.size())
      __builtin_trap();
    if (!f.from(number).starts_with(f.field(number))) __builtin_trap();
    sum += f.field(number).size();
  }
  if (sum > older.size()) __builtin_trap();
}

void fuzzOutputs(const uint8_t* data, size_t size) {
  quietConsole();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t split = bytes.find('\f');
  const SearchRange ranges[] = {{1, 0, 0}, {0, 0, 2}};
  for (const SearchRange& range : ranges) {
    Edition newer, older;
    newer.bytes = bytes.substr(0, split);
    older.bytes = split == std::string_view::npos
                      ? ";A Small Nodelist : 00000\r\nZone,1,Z\r\nHost,2,N\r\n,1,A,B,C,1-2-3,300,CM\r\n\x1a"
                      : bytes.substr(split + 1);
    // Names as a file system may hold them: not UTF-8, with control bytes.
    newer.name = newer.path = newer.openedPath = "/srv/n\xe9w\x1b]0;/NEW.NL";
    older.name = older.path = older.openedPath = "/srv/\xff\xfe/old\r\n.nl";
    newer.crc = checkEditionCrc(newer.bytes);
    older.crc = checkEditionCrc(older.bytes);
    CurrentAddress address;
    RangeFilter filter;
    try {
      loadEditions(newer, older, range, address, filter);
    } catch (const RunEnd&) {
      continue;  // no entries, or none in range
    }
    const ListComparison comparison = compareLists(newer.list, older.list);
    std::vector<SectionRecords> records(reportSections().size());
    NewerLines newerLines;
    const ScanInput input{newer, older, comparison, true, records.data(), nullptr, &newerLines};
    JsonReport json;
    beginJsonReport(json, newer, older, range);
    WebPage page;
    beginWebPage(page, newer, older, range);
    // Every row in the table's order, so that what a row reads was found.
    std::vector<PageSectionHead> heads;
    for (const Section& section : reportSections()) {
      const SectionRecords& found = records[indexOf(section.kind)] = section.scan(input);
      if (section.jsonMember) {
        beginJsonMember(json, section.jsonMember);
        section.writeJson(json, found);
      }
      heads.push_back({section.pageId ? section.pageId : "", section.title ? section.title : "", recordCount(found)});
    }
    writePageContents(page, std::move(heads));
    for (const Section& section : reportSections()) {
      beginPageSection(page);
      section.writePage(page, records[indexOf(section.kind)]);
      endPageSection(page);
    }
    // Neither output is opened: each holds its text in memory.
    endJsonReport(json);
    endWebPage(page);
    const std::string& document = json.output.buffer;
    if (!isValidUtf8(document) || !isValidUtf8(page.output.buffer)) __builtin_trap();
    if (!nlohmann::json::accept(document)) __builtin_trap();
  }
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
  // The last argument needs no NUL behind it: "/Z2", NUL, "/N5" gives two arguments after the
  // program's name, and empty input gives one empty argument.
  arguments.push_back(current);
  std::vector<const char*> argv;
  // The pointers are taken only once the list is complete, since a later push_back could move the
  // strings and leave them dangling.
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  RunOptions options;
  options.programDirectory = "/NONEXISTENT/ZELKA";
  try {
    parseCommandLine(options, static_cast<int>(argv.size()), argv.data());
    validateOptions(options);
  } catch (const RunEnd&) {
  }
}

void fuzzHistory(const uint8_t* data, size_t size) {
  quietConsole();
  namespace fs = std::filesystem;
  // One folder for the process, its source emptied for each input.
  static const struct Folder {
    std::string path = (fs::temp_directory_path() / "zelka-fuzz-history-XXXXXX").string();
    Folder() {
      if (!mkdtemp(path.data())) __builtin_trap();
    }
    ~Folder() { fs::remove_all(path); }
  } made;
  const std::string& folder = made.path;
  const std::string source = folder + "/source";
  fs::remove_all(source);
  fs::create_directories(source + "/old");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  size_t item = 0;
  for (size_t start = 0; start <= bytes.size() && item < 16; ++item) {
    const size_t end = std::min(bytes.find('\f', start), bytes.size());
    // Names as a file system may hold them, some in a subfolder.
    const std::string path =
        source + (item % 3 == 2 ? "/old/" : "/") + "N\x1b[" + std::to_string(item) + ".Z0" + std::to_string(item % 10);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) __builtin_trap();
    std::fwrite(bytes.data() + start, 1, end - start, file);
    std::fclose(file);
    // A week apart, but for every fourth, which shares its time.
    const time_t time = 1'000'000'000 + static_cast<time_t>(item / 4 * 4 + item % 4 % 3) * 604'800;
    const timespec times[2] = {{time, 0}, {time, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    start = end + 1;
  }
  HistorySource history;
  std::string reason;
  if (openHistorySource(history, source, reason) != SourceOpening::Opened) __builtin_trap();
  std::array<OutputRequest, outputCount> outputs;
  const char* const names[outputCount] = {"/h.res", "/h.json", "/h.html", "/h.db"};
  for (size_t k = 0; k < outputCount; ++k) {
    if (!names[k]) continue;  // a comparison's only: the nodediff
    outputs[k].wanted = true;
    outputs[k].path = folder + names[k];
  }
  for (const SearchRange& range : {SearchRange{1, 0, 0}, SearchRange{2, 0, 0}}) {
    try {
      const History found = scanHistory(history, {}, {range, false, nullptr});
      if (found.editions.empty()) continue;
      writeHistory(found, outputs, true);
    } catch (const RunEnd&) {
      __builtin_trap();  // nothing changes while it is read, and the folder takes the outputs
    }
    std::ifstream json(outputs[jsonOutput].path, std::ios::binary), page(outputs[pageOutput].path, std::ios::binary);
    const std::string document((std::istreambuf_iterator<char>(json)), std::istreambuf_iterator<char>());
    const std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    if (!isValidUtf8(document) || !isValidUtf8(text) || !nlohmann::json::accept(document)) __builtin_trap();
  }
}

void fuzzArc(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<ArcMember> members;
  std::string reason, unpacked;
  // As a whole archive: its members listed, each unpacked.
  if (listArcMembers(bytes, members, reason))
    for (const ArcMember& member : members) {
      if (!unpackArcMember(bytes, member, unpacked, reason) && reason.empty()) __builtin_trap();
      if (unpacked.size() > largestEdition) __builtin_trap();
    }
  // As one member's packed bytes, under the method its first byte picks.
  if (size == 0) return;
  static const int methods[] = {2, 3, 4, 8, 9};
  std::string archive = "\x1a";
  archive += static_cast<char>(methods[data[0] % 5]);
  archive += std::string("NODELIST.008\0", 13);
  const uint32_t stored = static_cast<uint32_t>(size - 1);
  for (int k = 0; k < 4; ++k) archive += static_cast<char>((stored >> (8 * k)) & 0xFF);
  archive += std::string(10, '\0');  // date, time, CRC and unpacked size
  archive += bytes.substr(1);
  archive += std::string("\x1a\0", 2);
  members.clear();
  if (!listArcMembers(archive, members, reason) || members.size() != 1) __builtin_trap();
  if (!unpackArcMember(archive, members[0], unpacked, reason) && reason.empty()) __builtin_trap();
  if (!unpackArcMember(archive, members[0], unpacked, reason, 4096) && reason.empty()) __builtin_trap();
  if (unpacked.size() > 4096) __builtin_trap();
}
