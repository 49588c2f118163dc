// Paths: backslashes, letter case and the program directory.
#include <filesystem>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/files.h"
#include "test_support.h"

namespace {

// Needs a file system that tells letter case apart, since several names here differ in nothing
// else.
TEST(Paths, ComponentsAreFoundWithoutRegardToLetterCase) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Fido/Lists");
  writeFile(dir / "Fido/Lists/Nodelist.051", "x");
  // Neither name is AB itself, so both match equally; 'A' sorts before 'a', which makes Ab the
  // answer whatever order the folder is read in.
  writeFile(dir / "Ab", "first in byte order");
  writeFile(dir / "aB", "second");
  writeFile(dir / "exact", "lower");
  writeFile(dir / "EXACT", "upper");
  // The link's target does not exist. A lookup that followed links would take LINK for missing and
  // settle on link instead.
  symlink("nowhere", (dir / "LINK").c_str());
  writeFile(dir / "link", "not the dangling one");
  const struct {
    std::string stored, real;
  } cases[] = {
      {dir.path + "/FIDO/LISTS/NODELIST.051", dir / "Fido/Lists/Nodelist.051"},
      {dir.path + "\\FIDO\\LISTS\\NODELIST.051", dir / "Fido/Lists/Nodelist.051"},
      {dir.path + "/AB", dir / "Ab"},
      {dir.path + "/EXACT", dir / "EXACT"},
      {dir.path + "/LINK", dir / "LINK"},
      {dir.path + "/FIDO/NEW.RES", dir / "Fido/NEW.RES"},
      {dir.path + "/NO/SUCH/FILE", dir / "NO/SUCH/FILE"},
      {dir.path + "/FIDO/", dir / "Fido/"},
  };
  // Folders that exist get their real spelling even when the last name is new, as in Fido/NEW.RES.
  // From the first name not found, the rest stays as given, and a closing slash is kept.
  for (const auto& c : cases) EXPECT_EQ(resolvePath(c.stored), c.real) << c.stored;
  // The path goes in unresolved, so regularFileExists has to do the same lookup itself.
  EXPECT_TRUE(regularFileExists(dir.path + "\\fido\\LISTS\\nodelist.051"));
  EXPECT_FALSE(regularFileExists(dir.path + "/FIDO"));
  // LINK is found by its exact name and leads nowhere; the regular file link must not stand in for
  // it.
  EXPECT_FALSE(regularFileExists(dir.path + "/LINK"));
}

// The two nodelist.044 files differ in case alone, so each exact spelling must reach its own file.
TEST(Paths, ANameIsFoundAsTypedThenUpperCasedThenInAnyCase) {
  TempDir dir;
  writeFile(dir / "nodelist.044", "the one typed");
  writeFile(dir / "NODELIST.044", "another file");
  writeFile(dir / "Weekly.Nl", "x");
  std::filesystem::create_directories(dir / "Out");
  const struct {
    std::string typed, real;
  } cases[] = {
      {"/nodelist.044", "/nodelist.044"},
      {"/NODELIST.044", "/NODELIST.044"},
      {"/Nodelist.044", "/NODELIST.044"},  // not as typed: upper-cased first
      {"/weekly.nl", "/Weekly.Nl"},
      {"/out/z1.res", "/Out/z1.res"},  // a new file takes its name as typed
  };
  for (const auto& c : cases) EXPECT_EQ(resolvePath(dir.path + c.typed), dir.path + c.real) << c.typed;
}

TEST(Paths, RelativePathsStartAtTheCurrentDirectory) {
  TempDir dir;
  writeFile(dir / "List.nl", "x");
  char previous[4096];
  // ASSERT stops the test here, because without the old directory there would be no way back.
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  // The answer stays relative, with no "./" put in front. These checks are EXPECT, as a failed
  // ASSERT would return before the directory is restored.
  EXPECT_EQ(resolvePath("LIST.NL"), "List.nl");
  EXPECT_EQ(resolvePath(".\\LIST.NL"), "./List.nl");
  EXPECT_EQ(resolvePath("REPORT.RES"), "REPORT.RES");
  // The current directory belongs to the whole process, so later tests would inherit it.
  ASSERT_EQ(chdir(previous), 0);
}

TEST(Paths, TheProgramDirectoryIsTakenAsItIs) {
  TempDir dir;
  // A backslash in a folder's name would otherwise separate two names.
  std::filesystem::create_directories(dir / "Fido\\Bin");
  // The part after the program directory is still matched in any letter case, hence a lower-case
  // file for an upper-case request.
  writeFile(dir / "Fido\\Bin/nodelist.051", "x");
  const std::string folder = dir / "Fido\\Bin";
  setProgramDirectory(folder);
  EXPECT_EQ(resolvePath(folder + "/NODELIST.051"), folder + "/nodelist.051");
  EXPECT_EQ(resolvePath(folder + "\\ZELKA.RES"), folder + "/ZELKA.RES");
  // Only the directory followed by a separator counts; anything else is
  // found from the root.
  EXPECT_EQ(resolvePath(folder + "X"), dir / "Fido/BinX");
  // The setting outlives the test; this value begins none of the paths used in the other tests.
  setProgramDirectory("\x01");
}

// Single dots and doubled slashes are dropped, but ".." stays: if the folder before it is a link,
// cutting both out would name another place.
TEST(Paths, AnOpenedPathIsMadeAbsolute) {
  char current[4096];
  ASSERT_NE(getcwd(current, sizeof current), nullptr);
  const std::string here = current;
  const struct {
    std::string path, absolute;
  } cases[] = {
      {"/home/fido/in/NODELIST.Z05", "/home/fido/in/NODELIST.Z05"},
      {"in/list", here + "/in/list"},
      {"./in/./list", here + "/in/list"},
      {"../in//list", here + "/../in/list"},
      {"/", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(absolutePath(c.path), c.absolute) << c.path;
}

// The whole folder name has to match: /usr/bin/sub and /home/fido/bin show that neither its
// beginning nor its end is enough.
TEST(Paths, InstalledProgramsStandInTheSystemsBinFolders) {
  const struct {
    std::string folder;
    bool installed;
  } cases[] = {
      {"/usr/bin", true},       {"/usr/local/bin", true}, {"/bin", true},           {"/usr/sbin", true},
      {"/usr/local/sbin", true}, {"/sbin", true},          {"/usr/bin/sub", false}, {"/usr", false},
      {"/home/fido/bin", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(holdsInstalledPrograms(c.folder), c.installed) << c.folder;
}

TEST(Paths, FreeSpaceIsAskedOfTheFileSystem) {
  // Starts at zero so that the check below proves the call stored a figure; the root file system
  // must have some space free.
  uint64_t bytes = 0;
  EXPECT_TRUE(freeSpaceBytes("/", bytes));
  EXPECT_GT(bytes, 0u);
  EXPECT_FALSE(freeSpaceBytes("/no/such/folder", bytes));
}

}  // namespace
