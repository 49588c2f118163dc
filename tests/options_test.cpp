// Reading the command line into the run's options.
#include <gtest/gtest.h>

#include "base/numbers.h"
#include "run/command_keys.h"
#include "run/options.h"

#include <fstream>
#include <cctype>
#include <sstream>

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
    EXPECT_TRUE(options.given("/1")) << c.argument;
    EXPECT_FALSE(options.given("/2")) << c.argument;
  }
}

TEST(CommandLine, KeysAreMatchedInTheirTableOrder) {
  RunOptions options = parsed({"/x/b", "/B", "/z2:5", "/r+7", "/N-1", "/fout.res", "/2/tmp/old/hub"});
  EXPECT_TRUE(options.report.nodeNumbersOnly);
  EXPECT_TRUE(options.report.briefReport);
  EXPECT_FALSE(options.report.detailedReport);
  EXPECT_EQ(options.report.range.zone, 2);
  EXPECT_EQ(options.report.range.region, 7);
  EXPECT_EQ(options.report.range.net, -1);
  EXPECT_EQ(options.reportName, "out.res");
  EXPECT_TRUE(options.given("/F"));
  EXPECT_EQ(options.olderPath, "/tmp/old/hub");

  RunOptions onlyFirst = parsed({"/b/x", "x/d"});
  EXPECT_TRUE(onlyFirst.report.nodeNumbersOnly);
  EXPECT_FALSE(onlyFirst.report.briefReport);
  EXPECT_TRUE(onlyFirst.report.detailedReport);

  RunOptions ignored = parsed({"-z2", "nodelist.051", "/Q", "/SNEWS"});
  EXPECT_EQ(ignored.report.range.zone, 0);
  EXPECT_FALSE(ignored.given("/1"));
  EXPECT_TRUE(ignored.report.scans(DifferenceKind::NewNode));
}

TEST(CommandLine, SwitchesFollowTheirSigns) {
  const struct {
    std::vector<std::string> arguments;
    bool scanNew;
  } cases[] = {
      {{"/SNEW"}, true},     {{"/SNEW-"}, false},          {{"/SNEW+-"}, false},
      {{"/SNEW-+"}, false},  {{"/SNEW-", "/SNEW+"}, true}, {{"/snew-", "/SNEW"}, false},
      {{"/SNEWER-"}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parsed(c.arguments).report.scans(DifferenceKind::NewNode), c.scanNew) << c.arguments.back();
  RunOptions all = parsed({"/SEXC-", "/SHUB-", "/SLIN-"});
  EXPECT_TRUE(all.report.scans(DifferenceKind::NewNode));
  EXPECT_FALSE(all.report.scans(DifferenceKind::ExcommunicatedNode));
  EXPECT_FALSE(all.report.scans(DifferenceKind::HubChange));
  EXPECT_FALSE(all.report.scans(DifferenceKind::LineChange));
}

// The manual page's lines between one section heading and the next.
std::vector<std::string> manualSection(const std::string& heading) {
  std::ifstream file(std::string(ZELKA_SOURCE_DIR) + "/doc/zelka.1");
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with(".SH "))
      inside = line == ".SH " + heading;
    else if (inside)
      lines.push_back(line);
  }
  return lines;
}

// Every key letter a line names: a "/" and the capitals and digits after
// it ("/1", "/SNEW").
std::vector<std::string> keyLetters(const std::string& line) {
  std::vector<std::string> found;
  for (size_t at = line.find('/'); at != std::string::npos; at = line.find('/', at + 1)) {
    size_t end = at + 1;
    while (end < line.size() && (std::isupper(static_cast<unsigned char>(line[end])) ||
                                 std::isdigit(static_cast<unsigned char>(line[end]))))
      ++end;
    if (end > at + 1) found.push_back(line.substr(at, end - at));
  }
  return found;
}

TEST(CommandLine, TheManualPageNamesTheKeysOfTheTableInItsOrder) {
  const std::vector<CommandKey>& keys = commandKeys();
  // The options: each entry's head names its keys in the table's order, in
  // bold and italic where the key takes a value.
  std::vector<std::string> entries;
  const std::vector<std::string> options = manualSection("KEYS");
  ASSERT_FALSE(options.empty());
  for (size_t i = 0; i + 1 < options.size(); ++i) {
    if (options[i] != ".TP") continue;
    const std::string& head = options[i + 1];
    for (const std::string& letters : keyLetters(head)) {
      entries.push_back(letters);
      const CommandKey* key = commandKey(letters);
      ASSERT_NE(key, nullptr) << head;
      const bool takesValue = *key->value && !key->section;
      EXPECT_EQ(head.starts_with(".BI "), takesValue) << head;
    }
  }
  std::vector<std::string> rows;
  for (const CommandKey& key : keys) rows.push_back(key.letters);
  EXPECT_EQ(entries, rows);
  // The synopsis names every key.
  std::string synopsis;
  for (const std::string& line : manualSection("SYNOPSIS")) synopsis += line + "\n";
  for (const CommandKey& key : keys) {
    const std::vector<std::string> named = keyLetters(synopsis);
    EXPECT_NE(std::find(named.begin(), named.end(), key.letters), named.end()) << key.letters;
  }
  for (const std::string& letters : keyLetters(synopsis)) EXPECT_NE(commandKey(letters), nullptr) << letters;
}

TEST(Numbers, ReadLikeTheStandardDecimalReadAndWrapAt32Bits) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"2", 2},
      {"  \t2", 2},
      {"+2", 2},
      {"-2", -2},
      {"002", 2},
      {"2:5/3", 2},
      {"", 0},
      {"abc", 0},
      {"- 2", 0},
      {"++2", 0},
      {"2147483647", 2147483647},
      {"2147483648", -2147483647 - 1},
      {"4294967297", 1},
      {"99999999999999999999", 1661992959},
  };
  for (const auto& c : cases) EXPECT_EQ(readNumber(c.text), c.value) << c.text;
}

TEST(Numbers, FitWhereTheirDigitsStayWithinThe32BitSignedRange) {
  const struct {
    const char* text;
    bool fits;
  } cases[] = {
      {"2147483647", true},
      {"-2147483648", true},
      {"2147483648", false},
      {"-2147483649", false},
      {"4294967317", false},
      {"0002147483647", true},
      {"", true},
      {"abc", true},
      {"99999999999999999999", false},
  };
  for (const auto& c : cases) EXPECT_EQ(numberFits(c.text), c.fits) << c.text;
}

}  // namespace
