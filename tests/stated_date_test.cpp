// The date and day number an edition's first line states, and what a run
// does with them.
#include <gtest/gtest.h>

#include "nodelist/stated_date.h"
#include "platform/clock.h"
#include "test_support.h"

namespace {

TEST(StatedDate, AFirstLineStatesItInOneOfThreeForms) {
  const struct {
    const char* line;
    const char* iso;  // nullptr: states none
    int dayNumber;
  } cases[] = {
      {";A FidoNet Nodelist for Friday, January 3, 1997 -- Day number 003 : 02616\r\n", "1997-01-03", 3},
      {";A tqwnet Nodelist for Friday, August 21, 2026 -- Day number 233 : 18117", "2026-08-21", 233},
      // no network name, several blanks, no weekday, no CRC, any case, a short month
      {";A  Nodelist for Friday, August 30, 2019 -- Day number 242 : 49780", "2019-08-30", 242},
      {";A My Net Nodelist for aug 30, 2019 -- day NUMBER 242", "2019-08-30", 242},
      {";S SEPTEMBER  9 ,2019 --  Day number 252", "2019-09-09", 252},
      // the weekday is not looked at
      {";A Nodelist for Monday, December 27, 1996 -- Day number 362 : 21696", "1996-12-27", 362},
      {";A Nodelist for Friday, 3 January 1997 -- Day number 3", "1997-01-03", 3},
      {";A FidoNet Nodelist, Day number 366 : Thursday, December 31, 1992", "1992-12-31", 366},
      {";A Day number 60 : Feb 29, 2024 : 12345", "2024-02-29", 60},
      // not a date: no year, a day that does not exist, a day number out of range
      {";A Nodelist for Friday, August 21 -- Day number 233 : 18117", nullptr, 0},
      {";A Nodelist for February 30, 2026 -- Day number 61", nullptr, 0},
      {";A Nodelist for February 29, 2026 -- Day number 60", nullptr, 0},
      {";A Nodelist for August 21, 2026 -- Day number 0", nullptr, 0},
      {";A Nodelist for August 21, 2026 -- Day number 367", nullptr, 0},
      {";A Nodelist for August 21, 2026 -- Day number 0233", nullptr, 0},
      {";A Nodelist for August 21, 26 -- Day number 233", nullptr, 0},
      {";A Nodelist for Augustus 21, 2026 -- Day number 233", nullptr, 0},
      {";A Nodelist for August 21, 2026 - Day number 233", nullptr, 0},
      // only a comment states one, in the first line, up to a NUL
      {"Zone,2,Europe,August_21,_2026_--_Day_number_233,-Unpublished-,300,CM", nullptr, 0},
      {";A Nodelist\r\n;A for August 21, 2026 -- Day number 233", nullptr, 0},
      {";A Nodelist for August 21, 2026 -- Day\0 number 233", nullptr, 0},
      {"", nullptr, 0},
  };
  for (const auto& c : cases) {
    const std::string line = c.line;
    const StatedDate date = statedDate(line);
    EXPECT_EQ(date.stated, c.iso != nullptr) << c.line;
    if (!c.iso || !date.stated) continue;
    EXPECT_EQ(isoStatedDate(date), c.iso) << c.line;
    EXPECT_EQ(date.dayNumber, c.dayNumber) << c.line;
  }
  const std::string withNul(";A Nodelist for August 21, 2026 -- Day\0 number 233", 51);
  EXPECT_FALSE(statedDate(withNul).stated);
}

TEST(StatedDate, AYearNoEditionCanHaveOrADateFarIntoTheLineStatesNone) {
  const int next = currentYear() + 1;
  const std::string padding(statedDateReach - 10, 'x');
  const struct {
    std::string line;
    bool stated;
  } cases[] = {
      {";A Nodelist for January 3, 0000 -- Day number 3", false},
      {";A Nodelist for December 31, 9999 -- Day number 365", false},
      {";A Nodelist for December 30, 1983 -- Day number 364", false},
      {";A Nodelist for June 1, 1984 -- Day number 153", true},
      {";A Nodelist for January 1, " + std::to_string(next) + " -- Day number 1", true},
      {";A Nodelist for January 1, " + std::to_string(next + 1) + " -- Day number 1", false},
      // within the first 1,000 bytes of the line, however long it is
      {";A Nodelist for June 1, 1984 -- Day number 153 " + std::string(100000, 'a'), true},
      {";" + padding + " June 1, 1984 -- Day number 153", false},
  };
  for (const auto& c : cases) EXPECT_EQ(statedDate(c.line).stated, c.stated) << c.line.substr(0, 80);
}

TEST(StatedDate, IsShownWithTheWeekdayOfTheDate) {
  EXPECT_EQ(longStatedDate(statedDate(";A Nodelist for Monday, December 27, 1996 -- Day number 362")),
            "Friday, December 27, 1996");
  EXPECT_EQ(longStatedDate(statedDate(";A for 29 feb 2000 -- Day number 60")), "Tuesday, February 29, 2000");
  EXPECT_EQ(longStatedDate(statedDate(";A for Dec 9, 2026 -- Day number 343")), "Wednesday, December 9, 2026");
}

const std::vector<std::string> body = {
    "Zone,2,Europe,Somewhere,Some_Sysop,-Unpublished-,300,CM",
    "Host,240,Net_240,Town,Host_Sysop,-Unpublished-,300",
    ",1,Node_One,Town,One_Sysop,-Unpublished-,300",
};

std::vector<std::string> edition(const std::string& firstLine, std::vector<std::string> lines = body) {
  lines.insert(lines.begin(), firstLine);
  return lines;
}

const std::string question =
    "Warning! Newer nodelist file NEW.NL has earlier date than\n"
    "         older nodelist file OLD.NL\n"
    "         Do you wish to continue?(y/n)\n";

// Where both editions state a date and the dates differ, they decide; else
// the file times do, as ever.
TEST(StatedDate, DecidesTheDateCheckWhereBothStateOneAndTheyDiffer) {
  const std::string aug14 = ";A Net Nodelist for Friday, August 14, 2026 -- Day number 226 : 00000";
  const std::string aug21 = ";A Net Nodelist for Friday, August 21, 2026 -- Day number 233 : 00000";
  const std::string none = ";A Net Nodelist";
  const time_t earlier = 1'000'000'000, later = 1'000'086'400;
  const struct {
    std::string newer, older;
    time_t newerTime, olderTime;
    bool asks;
  } cases[] = {
      {aug14, aug21, later, earlier, true},   // copied in the wrong order: the files' times lie
      {aug21, aug14, earlier, later, false},  // the stated dates are right
      {aug21, aug21, earlier, later, true},   // the same day: the files decide
      {aug14, none, later, earlier, false},   // one states none: the files decide
      {none, aug21, earlier, later, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeEditionPair(dir, edition(c.newer), edition(c.older), c.newerTime, c.olderTime);
    const ProgramRun run =
        runProgram({.arguments = {"/1NEW.NL", "/2OLD.NL", "/Z2", "/B"}, .directory = dir.path, .programDirectory = "", .input = "n"});
    EXPECT_EQ(run.console.find(question) != std::string::npos, c.asks) << c.newer << " / " << c.older;
    EXPECT_EQ(run.code, c.asks ? 5 : 0) << c.newer << " / " << c.older;
  }
}

// The JSON gives each edition's stated date and day number, the page's
// header shows them, and the explained summary begins with them.
TEST(StatedDate, IsReportedInEveryOutput) {
  std::vector<std::string> newer = edition(";A Net Nodelist for Friday, August 21, 2026 -- Day number 233 : 00000");
  newer.push_back(",2,Node_Two,Town,Two_Sysop,-Unpublished-,300");
  const EditionPair pair(newer, edition(";A Net Nodelist for Friday, August 14, 2026"));
  const ProgramRun run = pair.run({"/Z2", "/E", "/B", "/JOUT.JSON", "/WOUT.HTM"});
  ASSERT_EQ(run.code, 0) << run.console;
  const std::string report = readFile(pair.dir / "ZELKA.RES");
  EXPECT_NE(report.find(crlf("\xFE Summary by net for nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
                             "Nodelist NEW.NL states Friday, August 21, 2026, day number 233\n"
                             "Zone 2, Net 240: Entries 3 (+1), ")),
            std::string::npos)
      << report;
  const std::string json = readFile(pair.dir / "OUT.JSON");
  EXPECT_NE(json.find(R"("stated_date":"2026-08-21","day_number":233,"source")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("stated_date":null,"day_number":null,"source")"), std::string::npos) << json;
  const std::string page = readFile(pair.dir / "OUT.HTM");
  EXPECT_NE(page.find(", states Friday, August 21, 2026, day number 233, bare"), std::string::npos);
  EXPECT_EQ(page.find("states Friday, August 14"), std::string::npos);
}

}  // namespace
