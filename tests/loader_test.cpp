// The loader, the text-mode line reads and the index.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "console/console.h"
#include "console/fatal.h"
#include "nodelist/loader.h"
#include "nodelist/plain_loader.h"
#include "nodelist/text_line.h"
#include "test_support.h"

namespace {

struct LoadResult {
  int code = 0;  // the exit code when the load ended the run
  NodeList list;
  std::vector<std::string> readBack;  // each entry's line read back at its offset
  std::string console;
};

LoadResult load(const std::string& bytes, SearchRange range = {1, 0, 0}) {
  TempDir dir;
  writeFile(dir / "LIST", bytes);
  int consoleFd = open((dir / "console").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  consoleStartWith(ConsoleBackend::Transcript, consoleFd, 0);
  LoadResult result;
  CurrentAddress address;
  RangeFilter filter;
  try {
    EditionSource source;
    EXPECT_TRUE(openEditionFile(source, dir / "LIST"));
    loadNodelist(result.list, source, range, address, filter);
    EditionReader reader(source, ReadPattern::FewLines);
    for (const NodeEntry& entry : result.list.entries) {
      char buffer[lineBufferSize];
      uint64_t next = 0;
      readTextLine(reader, entry.lineOffset, lineReadLimit, buffer, next);
      result.readBack.emplace_back(buffer);
    }
  } catch (const RunEnd& end) {
    result.code = end.code;
  }
  consoleFinish();
  close(consoleFd);
  result.console = readFile(dir / "console");
  return result;
}

std::vector<uint64_t> offsets(const NodeList& list) {
  std::vector<uint64_t> out;
  for (const NodeEntry& e : list.entries) out.push_back(e.lineOffset);
  return out;
}

TEST(Loader, EntriesKeepFileOrderAndReadBackExactlyAtTheirOffsets) {
  const std::string text = nodelistText({";A comment", "Zone,1,Z_One,City,Sysop,Phone,300",
                                         ",5,Alpha,City,Sysop,Phone,300,CM", ";S another", ",3,Beta,City,Sysop,Phone,300"});
  LoadResult result = load(text);
  ASSERT_EQ(result.code, 0);
  EXPECT_EQ(offsets(result.list), (std::vector<uint64_t>{12, text.find(",5,Alpha"), text.find(",3,Beta")}));
  EXPECT_EQ(result.readBack, (std::vector<std::string>{"Zone,1,Z_One,City,Sysop,Phone,300\n",
                                                       ",5,Alpha,City,Sysop,Phone,300,CM\n",
                                                       ",3,Beta,City,Sysop,Phone,300\n"}));
  EXPECT_EQ(result.console, "Zone 1, Node 3\n");
}

TEST(Loader, LongLinesAreReadInPiecesOf254Characters) {
  const std::string head = ",1,";
  const std::string line253 = head + std::string(250, 'a');
  const std::string line254 = ",2," + std::string(251, 'b');
  const std::string line300 = ",3," + std::string(260, 'c') + ",77," + std::string(33, 'd');
  LoadResult result = load(nodelistText({"Zone,1,Z", line253, line254, line300, ",4,End"}));
  ASSERT_EQ(result.code, 0);
  // The piece of the 254-character line holding only its line feed has no
  // comma and is skipped; the tail of the 300-character line is a line of
  // its own and reads its number after its first comma.
  std::vector<int32_t> nodes;
  for (const NodeEntry& e : result.list.entries) nodes.push_back(e.node);
  EXPECT_EQ(nodes, (std::vector<int32_t>{0, 1, 2, 3, 77, 4}));
  const uint64_t start300 = 10 + 255 + 256;
  EXPECT_EQ(offsets(result.list), (std::vector<uint64_t>{0, 10, 10 + 255, start300, start300 + 254, start300 + 302}));
  EXPECT_EQ(result.readBack[1], line253 + "\n");
  EXPECT_EQ(result.readBack[2], line254);
  EXPECT_EQ(result.readBack[3], line300.substr(0, 254));
  EXPECT_EQ(result.readBack[4], line300.substr(254) + "\n");
}

// The loader sees most lines in place; what it indexes must be what the
// plain loader, which reads every line as text, indexes.
std::vector<NodeEntry> loadAsText(const std::string& path, SearchRange range) {
  EditionSource source;
  EXPECT_TRUE(openEditionFile(source, path));
  NodeList list;
  CurrentAddress address;
  RangeFilter filter;
  EXPECT_TRUE(loadNodelistPlain(list, source, range, address, filter));
  return {list.entries.begin(), list.entries.end()};
}

TEST(Loader, LinesSeenInPlaceIndexAsLinesReadAsText) {
  // Pieces that make lines plain or not: line ends of every kind, control
  // bytes, NUL, semicolons, commas, keywords and lengths about the limit.
  std::vector<std::string> pieces = {
      "Zone,1,", "Region,2,", "Host,3,", "Hub,4,", "Pvt,5,", "Down,6,", "Hold,7,", ",8,", ",9", "Name", ";",
      ",", "\r\n", "\n", "\r", "\r\r\n", std::string(1, '\0'), "\x01", "\t", " 12", "-3",
      std::string(120, 'a'), std::string(250, 'b'), std::string(31, 'c'), std::string(33, 'd')};
  // Whole lines of 251 to 256 characters, about the read limit.
  for (size_t length = 251; length <= 256; ++length) pieces.push_back("\n,1," + std::string(length - 3, 'e') + "\r\n");
  unsigned seed = 2024;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const size_t size = round % 5 == 0 ? next() % 300 : 2000 + next() % 6000;
    while (bytes.size() < size) bytes += pieces[next() % pieces.size()];
    if (round % 3 == 0) bytes += "\x1a,7,After_the_end\r\n";
    TempDir dir;
    writeFile(dir / "LIST", bytes);
    const SearchRange range = round % 2 == 0 ? SearchRange{1, 0, 0} : SearchRange{0, 0, 0};
    const std::vector<NodeEntry> expected = loadAsText(dir / "LIST", range);
    LoadResult result = load(bytes, range);
    if (expected.empty()) {
      EXPECT_EQ(result.code, 5) << "round " << round;
      continue;
    }
    ASSERT_EQ(result.code, 0) << "round " << round;
    ASSERT_EQ(result.list.entries.size(), expected.size()) << "round " << round;
    for (size_t k = 0; k < expected.size(); ++k) {
      const NodeEntry& a = result.list.entries[k];
      const NodeEntry& b = expected[k];
      ASSERT_TRUE(a == b) << "round " << round << ", entry " << k;
    }
  }
}

TEST(Loader, SmallFilesReadAtMostTheirLengthLessOneCharacter) {
  const struct {
    const char* what;
    std::string bytes;
    int code;
    std::vector<int32_t> nodes;
  } cases[] = {
      {"empty", "", 5, {}},
      {"one byte", ",", 5, {}},
      {"two bytes: two pieces of one", ",5", 0, {0}},
      {"ten bytes: the line feed is a piece of its own", ",1,ABCDEF\n", 0, {1}},
      {"a carriage return does not count", ",1,ABC\r\n", 0, {1}},
      {"no line end at all", ",7,Name," + std::string(300, 'x'), 0, {7}},
      {"a Ctrl-Z in the middle ends the text", ",1,A\r\n\x1a,2,B\r\n", 0, {1}},
      {"a file of comments only", ";A one\r\n;S two\r\n\x1a", 5, {}},
      {"binary bytes", std::string("\x00\xff,\x1b\r\r\n\x80,9\n\x00,3", 15), 0, {9}},
  };
  for (const auto& c : cases) {
    LoadResult result = load(c.bytes, {0, 0, 7});
    if (c.code != 0) {
      EXPECT_EQ(result.code, c.code) << c.what;
      continue;
    }
    std::vector<int32_t> nodes;
    for (const NodeEntry& e : result.list.entries) nodes.push_back(e.node);
    EXPECT_EQ(result.code, 0) << c.what;
    EXPECT_EQ(nodes, c.nodes) << c.what;
  }
}

TEST(Loader, AnEmptyListEndsTheRunNamingTheFile) {
  LoadResult result = load(nodelistText({"Zone,2,Z", ",1,A"}), {1, 0, 0});
  EXPECT_EQ(result.code, 5);
  EXPECT_NE(result.console.find("No matching entries in file "), std::string::npos);
  EXPECT_NE(result.console.find("/LIST\nERROR! Aborting ZELKA\n\n"), std::string::npos);
}

// The second list of a run, loaded in the background and then mended at its
// head, against the same list loaded in turn after the first.
struct PairLoad {
  int code = 0;
  NodeList second;
  CurrentAddress address;
  RangeFilter filter;
  std::string console;
};

PairLoad loadPair(const std::string& first, const std::string& second, SearchRange range, bool inBackground) {
  TempDir dir;
  writeFile(dir / "FIRST", first);
  writeFile(dir / "SECOND", second);
  const int consoleFd = startConsoleTranscript(dir);
  const LoadSharing saved = loadSharing;
  loadSharing.fewestBytes = inBackground ? 0 : UINT64_MAX;
  PairLoad result;
  try {
    Edition newer, older;
    openEditionFile(newer.source, dir / "FIRST");
    openEditionFile(older.source, dir / "SECOND");
    newer.name = "FIRST";
    older.name = "SECOND";
    loadEditions(newer, older, range, result.address, result.filter);
    result.second = std::move(older.list);
  } catch (const RunEnd& end) {
    result.code = end.code;
  }
  loadSharing = saved;
  result.console = consoleTranscript(dir, consoleFd);
  return result;
}

std::vector<std::string> numberedLines(const std::string& head, int count) {
  std::vector<std::string> lines;
  for (int k = 1; k <= count; ++k) lines.push_back(head + std::to_string(k) + ",Node,City,Sysop,Phone,300,CM");
  return lines;
}

std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

TEST(BackgroundLoad, LeavesWhatALoadInTurnLeaves) {
  const std::vector<std::string> comments(30, ";A a comment before the first Zone line");
  // The first list ends in zone 2, region 20, net 200, outside a search of
  // zone 1 or region 10, and inside a search of net 200.
  const std::string first = nodelistText(joined({{"Zone,1,Z", "Region,10,R", "Host,100,N"}, numberedLines(",", 50),
                                                 {"Zone,2,Z", "Region,20,R", "Host,200,N"}, numberedLines(",", 50)}));
  const struct {
    const char* what;
    std::vector<std::string> second;
    SearchRange range;
  } cases[] = {
      {"comments, then a zone of 3000 nodes", joined({comments, {"Zone,1,Z", "Region,10,R", "Host,100,N"},
                                                      numberedLines(",", 3000)}),
       {1, 0, 0}},
      {"2000 nodes before the first Zone line, which the head keeps or skips by the first list's state",
       joined({numberedLines(",", 2000), {"Zone,1,Z", "Region,10,R", "Host,100,N"}, numberedLines(",", 2000)}),
       {1, 0, 0}},
      {"the same in a search of a region", joined({numberedLines("Hub,", 1500), {"Zone,1,Z", "Region,10,R"},
                                                   numberedLines(",", 1500), {"Host,101,N"}, numberedLines(",", 900)}),
       {0, 10, 0}},
      {"no Zone, Region or Host line at all: the states never agree",
       numberedLines(",", 5000), {0, 0, 200}},
      {"nothing in range", joined({comments, {"Zone,7,Z"}, numberedLines(",", 3000)}), {1, 0, 0}},
      {"an empty second file", {}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    const std::string second = c.second.empty() ? "" : nodelistText(c.second);
    const PairLoad inTurn = loadPair(first, second, c.range, false);
    const PairLoad background = loadPair(first, second, c.range, true);
    EXPECT_EQ(background.code, inTurn.code) << c.what;
    EXPECT_EQ(background.console, inTurn.console) << c.what;
    ASSERT_EQ(background.second.entries.size(), inTurn.second.entries.size()) << c.what;
    for (size_t k = 0; k < inTurn.second.entries.size(); ++k) {
      const NodeEntry& a = background.second.entries[k];
      const NodeEntry& b = inTurn.second.entries[k];
      ASSERT_TRUE(a == b) << c.what << ", entry " << k;
      // The index answers for the entries as they now are.
      EXPECT_EQ(findNodeEntry(background.second, a.zone, a.region, a.net, a.node)->lineOffset,
                findNodeEntry(inTurn.second, b.zone, b.region, b.net, b.node)->lineOffset)
          << c.what << ", entry " << k;
    }
    EXPECT_EQ(background.address.zone, inTurn.address.zone) << c.what;
    EXPECT_EQ(background.address.net, inTurn.address.net) << c.what;
    EXPECT_EQ(background.address.node, inTurn.address.node) << c.what;
    EXPECT_TRUE(background.filter == inTurn.filter) << c.what;
  }
}

TEST(BackgroundLoad, AFirstListThatEndsTheRunStopsTheBackgroundLoad) {
  const std::string second = nodelistText(joined({{"Zone,1,Z"}, numberedLines(",", 20000)}));
  const PairLoad result = loadPair(nodelistText({"Zone,9,Z", ",1,A"}), second, {1, 0, 0}, true);
  EXPECT_EQ(result.code, 5);
  EXPECT_EQ(result.console, "Processing FIRST\nNo matching entries in file DIR/FIRST\nERROR! Aborting ZELKA\n\n");
}

}  // namespace
