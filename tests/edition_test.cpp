// Editions: read through a source opened once, from a file or from memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/console.h"
#include "nodelist/edition.h"
#include "nodelist/text_line.h"
#include "test_support.h"

namespace {

// Every line read at every offset, as the loader and the scans read them.
std::vector<std::string> everyRead(const EditionSource& source, ReadPattern pattern) {
  EditionReader reader(source, pattern);
  std::vector<std::string> reads;
  char buffer[lineBufferSize];
  for (uint64_t offset = 0; offset <= source.length + 1; ++offset) {
    uint64_t next = 0;
    const size_t count = readTextLine(reader, offset, lineLimitOf(source.length), buffer, next);
    reads.push_back(std::string(buffer, count) + "@" + std::to_string(next));
  }
  return reads;
}

TEST(Edition, TextInMemoryReadsAsItsFileReadsWithEveryPattern) {
  std::string text = nodelistText({";A head", "Zone,1,Z", ",1,Alpha\r", std::string(300, 'x'), ",2,Nul#byte", ""});
  text[text.find('#')] = '\0';
  text += "\r\n,3,After_the_end";
  TempDir dir;
  writeFile(dir / "LIST", text);
  EditionSource file;
  ASSERT_TRUE(openEditionFile(file, dir / "LIST"));
  EditionSource memory;
  setEditionBytes(memory, dir / "LIST", EditionBytes(text.begin(), text.end()), file.modified);
  EXPECT_EQ(memory.length, file.length);
  const std::vector<std::string> expected = everyRead(file, ReadPattern::FewLines);
  for (ReadPattern pattern : {ReadPattern::WholeFile, ReadPattern::FewLines, ReadPattern::Blocks}) {
    EXPECT_EQ(everyRead(file, pattern), expected);
    EXPECT_EQ(everyRead(memory, pattern), expected);
  }
}

TEST(Edition, ANodelistThatIsNoRegularFileCannotBeOpened) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "FIFO").c_str(), 0600), 0);
  EditionSource source;
  EXPECT_FALSE(openEditionFile(source, dir / "FIFO"));
  EXPECT_FALSE(openEditionFile(source, dir.path));
  EXPECT_FALSE(openEditionFile(source, dir / "MISSING"));
  EXPECT_EQ(source.fd, -1);
}

TEST(EditionDeathTest, AFileThatShrinksUnderItsWindowIsAReadError) {
  TempDir dir;
  std::string lines;
  while (lines.size() < 100000) lines += ",1,Node,City,Sysop,Phone,300\r\n";
  writeFile(dir / "LIST", lines);
  EXPECT_EXIT(
      {
        consoleStartWith(ConsoleBackend::Transcript, STDERR_FILENO, 0);
        EditionSource source;
        openEditionFile(source, dir / "LIST");
        EditionReader reader(source, ReadPattern::WholeFile);
        char buffer[lineBufferSize];
        uint64_t next = 0;
        readTextLine(reader, 0, lineReadLimit, buffer, next);
        if (truncate((dir / "LIST").c_str(), 10) != 0) _exit(1);
        readTextLine(reader, 50000, lineReadLimit, buffer, next);
        _exit(0);
      },
      testing::ExitedWithCode(3), "^Error reading file \"" + dir / "LIST" + "\"\nERROR! Aborting ZELKA\n\n$");
}

}  // namespace
