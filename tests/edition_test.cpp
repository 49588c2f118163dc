// Editions: each file read whole at the probe.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nodelist/edition.h"
#include "test_support.h"

namespace {

// Checks readEditionFile on real files in a temporary folder: a regular file comes back byte for
// byte with its time of last write, and what cannot be used comes back as NotOpened or TooLarge.
TEST(Edition, AFileIsReadWholeWithItsTimeOfLastWrite) {
  TempDir dir;
  std::string text = nodelistText({";A head", "Zone,1,Z", std::string(200000, 'x')});
  // A reader that took the text for a C string would stop at this byte.
  text[3] = '\0';
  writeFile(dir / "LIST", text);
  setFileTime(dir / "LIST", 1'000'000'000);
  std::string bytes;
  time_t modified = 0;
  ASSERT_EQ(readEditionFile(dir / "LIST", bytes, modified), FileRead::Read);
  EXPECT_EQ(bytes, text);
  EXPECT_EQ(modified, 1'000'000'000);
  writeFile(dir / "EMPTY", "");
  // `bytes` still holds the long text here, so reading an empty file must clear it.
  ASSERT_EQ(readEditionFile(dir / "EMPTY", bytes, modified), FileRead::Read);
  EXPECT_EQ(bytes, "");
}

TEST(Edition, ANodelistThatIsNoRegularFileCannotBeOpened) {
  TempDir dir;
  // Opening a FIFO for reading normally waits for a writer, and this one has none, so a reader
  // that simply opened it would hang the test.
  ASSERT_EQ(mkfifo((dir / "FIFO").c_str(), 0600), 0);
  std::string bytes;
  time_t modified = 0;
  EXPECT_EQ(readEditionFile(dir / "FIFO", bytes, modified), FileRead::NotOpened);
  EXPECT_EQ(readEditionFile(dir.path, bytes, modified), FileRead::NotOpened);
  EXPECT_EQ(readEditionFile(dir / "MISSING", bytes, modified), FileRead::NotOpened);
}

TEST(Edition, AFileOverTheLargestEditionIsRefusedUnread) {
  TempDir dir;
  writeFile(dir / "HUGE", "");
  ASSERT_EQ(truncate((dir / "HUGE").c_str(), static_cast<off_t>(largestEdition + 1)), 0);  // sparse: no disk taken
  std::string bytes;
  time_t modified = 0;
  EXPECT_EQ(readEditionFile(dir / "HUGE", bytes, modified), FileRead::TooLarge);
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
