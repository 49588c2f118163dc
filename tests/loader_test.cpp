// The loader, the text-mode line reads and the index.
#include <algorithm>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "console/console.h"
#include "console/fatal.h"
#include "nodelist/loader.h"
#include "nodelist/text_line.h"
#include "test_support.h"

namespace {

// Runs the loader over nodelist texts built in memory and checks what it indexes, what it prints
// and how it ends a run. load() takes one text through loadNodelist and reads each entry back at
// its offset; loadPair() takes two through loadEditions, where the second edition goes on from the
// address the first one left. Both send the console to a transcript and turn a thrown RunEnd into
// an exit code, so the tests compare plain values.
struct LoadResult {
  int code = 0;  // the exit code where the load ended the run
  NodeList list;
  std::vector<std::string> readBack;  // each entry's line read back at its offset
  std::string console;
};

// The default range searches zone 1. A RunEnd out of loadNodelist skips the reading back, so
// readBack stays empty. The console is finished and closed on either way out, and its transcript
// is copied while dir is still in scope.
LoadResult load(const std::string& bytes, SearchRange range = {1, 0, 0}) {
  TempDir dir;
  writeFile(dir / "LIST", bytes);
  int consoleFd = open((dir / "console").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  consoleStartWith(ConsoleBackend::Transcript, consoleFd, 0);
  LoadResult result;
  CurrentAddress address;
  RangeFilter filter;
  try {
    loadNodelist(result.list, bytes, range, address, filter);
    for (const NodeEntry& entry : result.list.entries) {
      char buffer[lineBufferSize];
      size_t next = 0;
      readTextLine(bytes, entry.lineOffset, lineReadLimit, buffer, next);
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
  const std::string text =
      nodelistText({";A comment", "Zone,1,Z_One,City,Sysop,Phone,300", ",5,Alpha,City,Sysop,Phone,300,CM", ";S another",
                    ",3,Beta,City,Sysop,Phone,300"});
  LoadResult result = load(text);
  ASSERT_EQ(result.code, 0);
  // The first entry is at 12: ten characters of ";A comment" plus CR and LF. Offsets count the
  // stored bytes, while the lines read back end in a bare line feed, with the CR dropped.
  EXPECT_EQ(offsets(result.list), (std::vector<uint64_t>{12, text.find(",5,Alpha"), text.find(",3,Beta")}));
  EXPECT_EQ(result.readBack,
            (std::vector<std::string>{"Zone,1,Z_One,City,Sysop,Phone,300\n", ",5,Alpha,City,Sysop,Phone,300,CM\n",
                                      ",3,Beta,City,Sysop,Phone,300\n"}));
  EXPECT_EQ(result.console, "Zone 1, Node 3\n");
}

TEST(Loader, LongLinesAreReadInPiecesOf254Characters) {
  const std::string head = ",1,";
  // With its line feed this is exactly 254 characters, one whole piece; the CR does not count.
  const std::string line253 = head + std::string(250, 'a');
  // Three characters and 251 fill the piece, so the line feed is left to a piece of its own.
  const std::string line254 = ",2," + std::string(251, 'b');
  // The cut falls after 3 characters and 251 of the c's. The other 9 c's, ",77," and 33 d's make a
  // second piece of 46.
  const std::string line300 = ",3," + std::string(260, 'c') + ",77," + std::string(33, 'd');
  LoadResult result = load(nodelistText({"Zone,1,Z", line253, line254, line300, ",4,End"}));
  ASSERT_EQ(result.code, 0);
  // The piece of the 254-character line holding only its line feed has no
  // comma and is skipped; the tail of the 300-character line is a line of
  // its own and reads its number after its first comma.
  std::vector<int32_t> nodes;
  for (const NodeEntry& e : result.list.entries) nodes.push_back(e.address.node);
  EXPECT_EQ(nodes, (std::vector<int32_t>{0, 1, 2, 3, 77, 4}));
  // The lines before it take 8 + 2, 253 + 2 and 254 + 2 bytes, so this line starts at 521, its
  // tail at 775 and the last line at 823.
  const uint64_t start300 = 10 + 255 + 256;
  EXPECT_EQ(offsets(result.list), (std::vector<uint64_t>{0, 10, 10 + 255, start300, start300 + 254, start300 + 302}));
  EXPECT_EQ(result.readBack[1], line253 + "\n");
  EXPECT_EQ(result.readBack[2], line254);
  EXPECT_EQ(result.readBack[3], line300.substr(0, 254));
  EXPECT_EQ(result.readBack[4], line300.substr(254) + "\n");
}

// A text of n bytes is read in pieces of at most n - 1 characters where that is below 254. For
// ",5" the limit is one: the piece "," gives an entry whose missing number reads as 0, and "5" has
// no comma and gives none.
TEST(Loader, SmallFilesReadAtMostTheirLengthLessOneCharacter) {
  const struct {
    const char* what;
    // The binary row passes its length because it starts with a NUL. Its first and last lines
    // begin with one and read as empty, so only the 9 of the middle line is indexed.
    std::string bytes;
    std::vector<int32_t> nodes;
  } cases[] = {
      {"empty", "", {}},
      {"one byte", ",", {}},
      {"two bytes: two pieces of one", ",5", {0}},
      {"ten bytes: the line feed is a piece of its own", ",1,ABCDEF\n", {1}},
      {"a carriage return does not count", ",1,ABC\r\n", {1}},
      {"no line end at all", ",7,Name," + std::string(300, 'x'), {7}},
      {"a Ctrl-Z in the middle ends the text", ",1,A\r\n\x1a,2,B\r\n", {1}},
      {"a file of comments only", ";A one\r\n;S two\r\n\x1a", {}},
      {"binary bytes", std::string("\x00\xff,\x1b\r\r\n\x80,9\n\x00,3", 15), {9}},
  };
  for (const auto& c : cases) {
    LoadResult result = load(c.bytes, {0, 0, 7});
    std::vector<int32_t> nodes;
    for (const NodeEntry& e : result.list.entries) nodes.push_back(e.address.node);
    EXPECT_EQ(result.code, 0) << c.what;
    EXPECT_EQ(nodes, c.nodes) << c.what;
  }
}

// Each entry carries its whole line, as the scans that read whole lines
// take it, and its line's number, however the line is stored: the loader's
// quick reckoning from its read must agree with a reading of the text.
TEST(Loader, EachEntryKnowsItsWholeLineAndItsNumber) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;  // each entry's whole line
  } cases[] = {
      {"CR LF and LF", ",1,A,B\r\n,2,C,D\n", {",1,A,B", ",2,C,D"}},
      {"comments between", ",1,A\r\n;S x\r\n;S y\n,2,B\r\n", {",1,A", ",2,B"}},
      {"a CR inside the line", ",1,A\rB\r\n,2,C\n", {",1,A\rB", ",2,C"}},
      {"two CRs before the line feed", ",1,A\r\r\n", {",1,A\r"}},
      {"a CR alone at the end", ",1,A\r", {",1,A\r"}},
      {"a Ctrl-Z inside the line", ",1,A\x1a,2,B\r\n", {",1,A"}},
      {"no line end", ",1,A,B", {",1,A,B"}},
      {"a NUL inside the line", std::string(",1,A\0B\r\n", 8), {std::string(",1,A\0B", 6)}},
      {"a line read in two pieces",
       ",1," + std::string(260, 'x') + ",7,y\r\n",
       {",1," + std::string(260, 'x') + ",7,y", std::string(9, 'x') + ",7,y"}},
  };
  for (const auto& c : cases) {
    const std::string bytes = std::string(";A comment for a long enough text") + std::string(300, ' ') + "\r\n" + c.bytes;
    LoadResult result = load(bytes, {0, 0, 0});
    ASSERT_EQ(result.code, 0) << c.what;
    std::vector<std::string> lines;
    for (const NodeEntry& e : result.list.entries) {
      lines.emplace_back(wholeLineOf(bytes, e));
      // For the tail of a line read in two pieces, both ways must give the text from the cut on:
      // nine x's and ",7,y".
      EXPECT_EQ(wholeLineOf(bytes, e), wholeLine(bytes, e.lineOffset)) << c.what;
      EXPECT_EQ(e.lineNumber, 1 + std::count(bytes.begin(), bytes.begin() + e.lineOffset, '\n')) << c.what;
    }
    EXPECT_EQ(lines, c.lines) << c.what;
  }
}

// Two editions loaded as a run loads them.
struct PairLoad {
  int code = 0;
  NodeList second;
  std::string console;
};

// Name and path differ so that the console shows which one a message uses: progress and the CRC
// warning print the name, the messages that end the run print the path. The CRC result is handed
// in ready made, and the default one gives no warning.
PairLoad loadPair(const std::string& first, const std::string& second, SearchRange range, CrcCheck firstCrc = {}) {
  TempDir dir;
  const int consoleFd = startConsoleTranscript(dir);
  PairLoad result;
  try {
    Edition newer, older;
    newer.bytes = first;
    older.bytes = second;
    newer.name = "FIRST";
    older.name = "SECOND";
    newer.path = "DIR/FIRST";
    older.path = "DIR/SECOND";
    newer.crc = firstCrc;
    CurrentAddress address;
    RangeFilter filter;
    loadEditions(newer, older, range, address, filter);
    result.second = std::move(older.list);
  } catch (const RunEnd& end) {
    result.code = end.code;
  }
  result.console = consoleTranscript(dir, consoleFd);
  return result;
}

// The head holds everything up to the number, its comma included: "," with a count of 3 gives
// nodes 1 to 3.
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

TEST(Loader, TheSecondEditionGoesOnFromWhereTheFirstLeftTheRange) {
  // The first edition ends in zone 2, outside a search of zone 1: the
  // second edition's lines before its first Zone line are skipped, then its
  // zone 1 is indexed. Its own found flags start afresh.
  const std::string first =
      nodelistText(joined({{"Zone,1,Z"}, numberedLines(",", 3), {"Zone,2,Z"}, numberedLines(",", 2)}));
  const std::string second = nodelistText(joined({numberedLines(",", 4), {"Zone,1,Z"}, numberedLines(",", 2)}));
  const PairLoad zone = loadPair(first, second, {1, 0, 0});
  ASSERT_EQ(zone.code, 0);
  ASSERT_EQ(zone.second.entries.size(), 3u);
  EXPECT_EQ(zone.second.entries[0].address, (NodeAddress{1, 0, 0, 0}));
  EXPECT_EQ(zone.console, "Processing FIRST\nProcessing SECOND\n");
  // A search of zone 2: the head of the second edition lies in it, as the
  // first edition left it.
  const PairLoad all = loadPair(first, second, {2, 0, 0});
  ASSERT_EQ(all.code, 0);
  // Just the four lines ahead of "Zone,1", which takes the rest out of the range.
  EXPECT_EQ(all.second.entries.size(), 4u);
}

TEST(Loader, AnEmptyListEndsTheRunNamingTheFile) {
  const struct {
    const char* what;
    std::string first;
    std::string second;
    std::string console;
    int code;
  } cases[] = {
      {"the first", nodelistText({"Zone,9,Z", ",1,A"}), nodelistText({"Zone,1,Z", ",1,A"}),
       "Processing FIRST\nNo matching entries in file DIR/FIRST\nERROR! Aborting ZELKA\n\n", 5},
      {"the second", nodelistText({"Zone,1,Z", ",1,A"}), nodelistText({"Zone,9,Z", ",1,A"}),
       "Processing FIRST\nProcessing SECOND\nNo matching entries in file DIR/SECOND\nERROR! Aborting ZELKA\n\n", 5},
      // No nodelist at all: a README given by mistake, or an empty file.
      {"a first without a nodelist entry", "A README,\r\nwith lines, and commas,1\r\n",
       nodelistText({"Zone,1,Z", ",1,A"}),
       "Processing FIRST\nNodelist file DIR/FIRST holds no nodelist entries\nERROR! Aborting ZELKA\n\n", 3},
      // A read takes at most 254 characters: the second piece of this one
      // long line begins as an entry would, and is no evidence of one.
      {"a one-line JSON", "{\"program\":\"" + std::string(241, 'x') + "\",105,1,2]}\n",
       nodelistText({"Zone,1,Z", ",1,A"}),
       "Processing FIRST\nNodelist file DIR/FIRST holds no nodelist entries\nERROR! Aborting ZELKA\n\n", 3},
      {"an empty second", nodelistText({"Zone,1,Z", ",1,A"}), "",
       "Processing FIRST\nProcessing SECOND\nNodelist file DIR/SECOND holds no nodelist entries\nERROR! Aborting "
       "ZELKA\n\n",
       3},
  };
  for (const auto& c : cases) {
    const PairLoad result = loadPair(c.first, c.second, {1, 0, 0});
    EXPECT_EQ(result.code, c.code) << c.what;
    EXPECT_EQ(result.console, c.console) << c.what;
  }
}

TEST(Loader, AFailedCrcCheckIsWarnedOfOnceTheEditionsProgressIsDone) {
  CrcCheck failed;
  failed.stated = true;
  // Both values have fewer than five digits, so the warning also shows the padding with zeros, to
  // 00123 and 00045.
  failed.statedValue = 123;
  failed.computed = 45;
  const PairLoad result =
      loadPair(nodelistText({"Zone,1,Z", ",1,A"}), nodelistText({"Zone,1,Z", ",1,A"}), {1, 0, 0}, failed);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.console,
            "Processing FIRST\nWarning! Nodelist file FIRST fails its CRC check: 00045 computed, 00123 stated\n"
            "Processing SECOND\n");
}

}  // namespace
