// Nodelist lines read as text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodelist/text_line.h"

namespace {

// Each case holds the arguments of one read, offset and limit, and the two results expected of it.
struct LineCase {
  const char* what;
  std::string text;
  size_t offset;
  size_t limit;
  std::string read;  // what the read yields
  size_t next;       // where the next read starts
};

TEST(TextLine, ReadsAsATextModeReadOfTheFileWould) {
  // The explicit length keeps the NUL; built from the bare literal, the string would stop after
  // "a".
  const std::string nul("a\0b\r\n", 5);
  const LineCase cases[] = {
      {"CR LF becomes LF", "ab\r\ncd", 0, 254, "ab\n", 4},
      {"a bare LF", "ab\ncd", 0, 254, "ab\n", 3},
      {"a CR alone is dropped", "a\rb\r\n", 0, 254, "ab\n", 5},
      {"a CR before CR LF is dropped", "ab\r\r\nc", 0, 254, "ab\n", 5},
      {"Ctrl-Z ends the text", "ab\x1a\r\n", 0, 254, "ab", 2},
      {"nothing after Ctrl-Z",
       "\x1a"
       "ab\r\n",
       0, 254, "", 0},
      {"the last line without an end", "ab\r\ncd", 4, 254, "cd", 6},
      {"other control bytes are ordinary", "a\tb\x01\r\n", 0, 254, "a\tb\x01\n", 6},
      {"a NUL is a byte like others", nul, 0, 254, std::string("a\0b\n", 4), 5},
      {"the limit cuts a long line", "abcdef\r\n", 0, 4, "abcd", 4},
      {"the line end fits the limit", "abc\r\n", 0, 4, "abc\n", 5},
      {"the line end past the limit", "abcd\r\n", 0, 4, "abcd", 4},
      {"a CR at the limit is left", "abcd\r\nx", 4, 4, "\n", 6},
      {"at the end of the text", "ab", 2, 254, "", 2},
  };
  for (const LineCase& c : cases) {
    // The buffer is new for each case, so a terminator left by an earlier read cannot make the
    // check below pass.
    char buffer[lineBufferSize];
    size_t next = 0;
    const size_t count = readTextLine(c.text, c.offset, c.limit, buffer, next);
    EXPECT_EQ(std::string(buffer, count), c.read) << c.what;
    // The terminator stands just past the count, so a read that fills its limit needs one byte
    // more in the buffer.
    EXPECT_EQ(buffer[count], '\0') << c.what;
    EXPECT_EQ(next, c.next) << c.what;
  }
}

// The rules, one byte at a time: what every read must yield, however it is
// made.
std::string readByRules(const std::string& text, size_t offset, size_t limit, size_t& next) {
  std::string read;
  size_t at = offset;
  // The limit counts characters kept, not bytes passed. Ctrl-Z is not consumed, so next stays on
  // it and a read from there is empty again.
  while (read.size() < limit && at < text.size() && text[at] != '\x1a') {
    const char c = text[at++];
    // A dropped CR still moves the position: "a\rb\r\n" yields three characters, yet next is 5.
    if (c == '\r') continue;
    read += c;
    if (c == '\n') break;
  }
  next = at;
  return read;
}

TEST(TextLine, EveryReadOfRandomTextKeepsTheRules) {
  // Pieces that make lines plain or not: line ends of every kind, control
  // bytes, NUL, and lengths about the limit.
  const std::vector<std::string> pieces = {",8,",
                                           "\r\n",
                                           "\n",
                                           "\r",
                                           "\r\r\n",
                                           std::string(1, '\0'),
                                           "\x01",
                                           "\x1a",
                                           std::string(120, 'a'),
                                           std::string(250, 'b'),
                                           std::string(31, 'c'),
                                           "\n,1," + std::string(250, 'e') + "\r\n",
                                           "\n,1," + std::string(251, 'e') + "\n"};
  // A fixed seed gives the same texts on every run, so the round and offset in a failure message
  // are enough to repeat it.
  unsigned seed = 2024;
  // Unsigned overflow wraps by definition. The shift takes the upper bits, as the low bits of such
  // a generator repeat quickly.
  auto random = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 200; ++round) {
    std::string text;
    // Every fifth round makes a short text, often below 254 bytes, where the length rather than
    // the cap sets the limit.
    const size_t size = round % 5 == 0 ? random() % 300 : 2000 + random() % 6000;
    while (text.size() < size) text += pieces[random() % pieces.size()];
    // At limit 254 the last two pieces lie on either side of the edge: ",1," with 250 letters and
    // LF is exactly 254, while 251 letters leave the LF to the next read.
    const size_t limit = lineLimitOf(text.size());
    // Starts at every byte, so also inside lines, between CR and LF, and at the very end of the
    // text.
    for (size_t offset = 0; offset <= text.size(); ++offset) {
      char buffer[lineBufferSize];
      size_t next = 0, expectedNext = 0;
      const size_t count = readTextLine(text, offset, limit, buffer, next);
      ASSERT_EQ(std::string(buffer, count), readByRules(text, offset, limit, expectedNext))
          << "round " << round << ", offset " << offset;
      ASSERT_EQ(next, expectedNext) << "round " << round << ", offset " << offset;
    }
  }
}

TEST(TextLine, TheReportsLineEndsAtItsFirstNul) {
  // The first line takes 12 bytes with its NUL and CR LF, so the second starts at 12.
  const std::string text("Zone,1,A\0B\r\n,2,C", 16);
  char buffer[lineBufferSize];
  EXPECT_EQ(lineAt(text, 0, buffer), "Zone,1,A");
  EXPECT_EQ(lineAt(text, 12, buffer), ",2,C");
  // storedLine keeps what lineAt cuts off: the NUL, the byte after it and the line end.
  EXPECT_EQ(storedLine(text, 0), std::string_view(text).substr(0, 12));
  EXPECT_EQ(storedLine(text, 12), ",2,C");
}

TEST(TextLine, AReadTakesAtMost254CharactersOrTheLengthLessOne) {
  // An empty text must give 0, where an unsigned length less one would wrap to a huge number.
  EXPECT_EQ(lineLimitOf(0), 0u);
  EXPECT_EQ(lineLimitOf(1), 0u);
  EXPECT_EQ(lineLimitOf(100), 99u);
  EXPECT_EQ(lineLimitOf(255), 254u);
  // Lengths 255 and 256 share one limit: the first reaches 254 by the subtraction, the second by
  // the cap.
  EXPECT_EQ(lineLimitOf(256), 254u);
  EXPECT_EQ(lineLimitOf(1'000'000), 254u);
}

}  // namespace
