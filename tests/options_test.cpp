// Reading the command line into the run's options.
#include <gtest/gtest.h>

#include "base/numbers.h"
#include "run/options.h"

namespace {

// The argument list holds pointers into the strings of `arguments`, a copy that lives until this
// function returns. The program directory is set before parsing, since names without a folder are
// joined to it.
RunOptions parsed(std::vector<std::string> arguments) {
  RunOptions options;
  options.programDirectory = "/opt/Zelka";
  std::vector<const char*> argv = {"zelka"};
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  parseCommandLine(options, static_cast<int>(argv.size()), argv.data());
  return options;
}

TEST(CommandLine, NodelistNamesAreKeptAsTypedAndJoinedToTheProgramDirectory) {
  // A name holding a slash of either kind keeps its path as typed; any other is joined to the
  // program directory. A colon does not separate, so c:nodelist is joined too. The base name is
  // what follows the last slash, in capitals. A bare /1 still counts as supplied, with an empty
  // base name.
  const struct {
    std::string argument;
    std::string path, baseName;
  } cases[] = {
      {"/1nodelist.051", "/opt/Zelka/nodelist.051", "NODELIST.051"},
      {"/1fido\\nodelist.051", "fido\\nodelist.051", "NODELIST.051"},
      {"/1/home/fido/nodelist.051", "/home/fido/nodelist.051", "NODELIST.051"},
      {"/1c:nodelist", "/opt/Zelka/c:nodelist", "C:NODELIST"},
      {"/1", "/opt/Zelka/", ""},
      {"/1a/b\\c", "a/b\\c", "C"},
  };
  for (const auto& c : cases) {
    RunOptions options = parsed({c.argument});
    EXPECT_EQ(options.newerPath, c.path) << c.argument;
    EXPECT_EQ(options.newerBaseName, c.baseName) << c.argument;
    EXPECT_TRUE(options.newerSupplied) << c.argument;
    EXPECT_FALSE(options.olderSupplied) << c.argument;
  }
}

TEST(CommandLine, KeysAreMatchedInTheirTableOrder) {
  // Keys match in either case. Numbers may carry a sign and end at the first other character, so
  // /z2:5 gives zone 2.
  RunOptions options = parsed({"/x/b", "/B", "/z2:5", "/r+7", "/N-1", "/fout.res", "/2/tmp/old/hub"});
  EXPECT_TRUE(options.report.nodeNumbersOnly);
  EXPECT_TRUE(options.report.briefReport);
  EXPECT_FALSE(options.report.detailedReport);
  EXPECT_EQ(options.report.range.zone, 2);
  EXPECT_EQ(options.report.range.region, 7);
  EXPECT_EQ(options.report.range.net, -1);
  EXPECT_EQ(options.reportName, "out.res");
  EXPECT_TRUE(options.reportSupplied);
  EXPECT_EQ(options.olderPath, "/tmp/old/hub");

  // One argument sets one key: /b/x sets /X alone, although /b stands first in it. A key need not
  // start its argument, as x/d shows.
  RunOptions onlyFirst = parsed({"/b/x", "x/d"});
  EXPECT_TRUE(onlyFirst.report.nodeNumbersOnly);
  EXPECT_FALSE(onlyFirst.report.briefReport);
  EXPECT_TRUE(onlyFirst.report.detailedReport);

  // Arguments without a known key pass silently and leave the defaults: zone 0, new nodes scanned.
  RunOptions ignored = parsed({"-z2", "nodelist.051", "/Q", "/SNEWS"});
  EXPECT_EQ(ignored.report.range.zone, 0);
  EXPECT_FALSE(ignored.newerSupplied);
  EXPECT_TRUE(ignored.report.scans(DifferenceKind::NewNode));
}

TEST(CommandLine, SwitchesFollowTheirSigns) {
  const struct {
    std::vector<std::string> arguments;
    // A minus beats a plus within one argument, in either order. Across arguments the later sign
    // counts, but a key without a sign leaves the earlier setting alone.
    bool scanNew;
  } cases[] = {
      {{"/SNEW"}, true},         {{"/SNEW-"}, false},          {{"/SNEW+-"}, false},
      {{"/SNEW-+"}, false},      {{"/SNEW-", "/SNEW+"}, true}, {{"/snew-", "/SNEW"}, false},
      {{"/SNEWER-"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.arguments).report.scans(DifferenceKind::NewNode), c.scanNew) << c.arguments.back();
  RunOptions all = parsed({"/SEXC-", "/SHUB-", "/SLIN-"});
  EXPECT_TRUE(all.report.scans(DifferenceKind::NewNode));
  EXPECT_FALSE(all.report.scans(DifferenceKind::ExcommunicatedNode));
  EXPECT_FALSE(all.report.scans(DifferenceKind::HubChange));
  EXPECT_FALSE(all.report.scans(DifferenceKind::LineChange));
}

TEST(Numbers, ReadLikeTheStandardDecimalReadAndWrapAt32Bits) {
  // Reading skips leading blanks, takes one sign at most and stops at the first non-digit; no
  // digits give 0. Larger values wrap rather than saturate: 4294967297 is 2^32 + 1 and gives 1.
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"2", 2},          {"  \t2", 2},     {"+2", 2},         {"-2", -2},
      {"002", 2},        {"2:5/3", 2},     {"", 0},           {"abc", 0},
      {"- 2", 0},        {"++2", 0},       {"2147483647", 2147483647},
      {"2147483648", -2147483647 - 1},     {"4294967297", 1}, {"99999999999999999999", 1661992959},
  };
  for (const auto& c : cases) EXPECT_EQ(readNumber(c.text), c.value) << c.text;
}

TEST(Numbers, FitWhereTheirDigitsStayWithinThe32BitSignedRange) {
  // This tells apart what readNumber would wrap: 4294967317 would read as 21. Leading zeros do not
  // count against the range, and text without digits fits.
  const struct {
    const char* text;
    bool fits;
  } cases[] = {
      {"2147483647", true},  {"-2147483648", true}, {"2147483648", false}, {"-2147483649", false},
      {"4294967317", false}, {"0002147483647", true}, {"", true},         {"abc", true},
      {"99999999999999999999", false},
  };
  for (const auto& c : cases) EXPECT_EQ(numberFits(c.text), c.fits) << c.text;
}

}  // namespace
