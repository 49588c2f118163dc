// Splitting a changed line into the fields of the detailed report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodelist/line.h"

namespace {

TEST(FieldSplit, CutsTheLineAtItsCommas) {
  const struct {
    const char* what;
    std::string line;
    NodeStatus status;
    std::string name, site, sysop, phone, flags;
  } cases[] = {
      {"a hub", "Hub,100,Some_BBS,Some_City,John_Doe,1-555-123,300,CM,XA\n", NodeStatus::Hub, "Some_BBS", "Some_City", "John_Doe",
       "1-555-123", "300,CM,XA"},
      {"a plain node", ",5,Name,City,Sysop,Phone,300,MO\n", NodeStatus::None, "Name", "City", "Sysop", "Phone", "300,MO"},
      {"a down node", "Down,7,Name,City,Sysop,Phone,300,MO\n", NodeStatus::Down, "Name", "City", "Sysop", "Phone", "300,MO"},
      {"a held node", "Hold,7,N,C,S,P,300\n", NodeStatus::Hold, "N", "C", "S", "P", "300"},
      {"a private node", "Pvt,7,N,C,S,-Unpublished-,300\n", NodeStatus::Pvt, "N", "C", "S", "-Unpublished-", "300"},
      {"a host line has no status of its own", "Host,123,Name,City,Sysop,Phone,300,CM\n", NodeStatus::None, "Name", "City", "Sysop",
       "Phone", "300,CM"},
      {"zone and region lines neither", "Zone,2,N,C,S,P,300\n", NodeStatus::None, "N", "C", "S", "P", "300"},
      {"an empty field", ",8,Name,,Sysop,Phone,300\n", NodeStatus::None, "Name", "", "Sysop", "Phone", "300"},
      {"a keyword not at the start", ",8,Pvt_BBS,C,S,P,300\n", NodeStatus::None, "Pvt_BBS", "C", "S", "P", "300"},
      {"a keyword in capitals", "PVT,8,N,C,S,P,300\n", NodeStatus::None, "N", "C", "S", "P", "300"},
      {"a keyword with more letters", "Hubby,8,N,C,S,P,300\n", NodeStatus::Hub, "N", "C", "S", "P", "300"},
      {"no line feed", ",8,N,C,S,P,300,CM", NodeStatus::None, "N", "C", "S", "P", "300,CM"},
      {"ending right after the sixth comma", ",8,N,C,S,P,\n", NodeStatus::None, "N", "C", "S", "P", ""},
      {"the same without a line feed", ",8,N,C,S,P,", NodeStatus::None, "N", "C", "S", "P", ""},
      {"five commas: no flags", ",1,A,B,C,D\n", NodeStatus::None, "A", "B", "C", "D", ""},
      {"three commas", ",1,A,B\n", NodeStatus::None, "A", "B", "", "", ""},
      {"no comma at all", "Down\n", NodeStatus::Down, "", "", "", "", ""},
      {"an empty line", "", NodeStatus::None, "", "", "", "", ""},
      {"a NUL byte ends the line", std::string(",1,A,B,C,D,300\0,XX\n", 19), NodeStatus::None, "A", "B", "C", "D", "300"},
      {"blanks and case stay as they are", ",1, My BBS ,city,SYSOP,Ph,300\n", NodeStatus::None, " My BBS ", "city", "SYSOP", "Ph",
       "300"},
  };
  for (const auto& c : cases) {
    const LineFields fields = splitLine(c.line);
    EXPECT_EQ(fields.status, c.status) << c.what;
    EXPECT_EQ(fields.field(systemField), c.name) << c.what;
    EXPECT_EQ(fields.field(locationField), c.site) << c.what;
    EXPECT_EQ(fields.field(sysopField), c.sysop) << c.what;
    EXPECT_EQ(fields.field(phoneField), c.phone) << c.what;
    EXPECT_EQ(fields.of(*reportedField("flags")), c.flags) << c.what;
  }
}

// The reports' "flags" begin at the baud rate; the history's at the first
// flag, with the baud rate its "speed". Each reader's compared fields name
// the same parts of a line.
TEST(FieldSplit, TheComparedFieldsOfTheReportsAndOfTheHistory) {
  const LineFields fields = splitLine(",7,Sys,Place,Op,1-2-3,33600,CM,IBN:x.example\r\n");
  std::vector<std::string> reports, history;
  for (const ComparedField& compared : comparedFields) {
    const std::string shown = std::string(compared.name) + "=" + std::string(fields.of(compared));
    if (compared.inReports) reports.push_back(shown);
    if (compared.inHistory) history.push_back(shown);
  }
  EXPECT_EQ(reports, (std::vector<std::string>{"name=Sys", "site=Place", "sysop=Op", "phone=1-2-3",
                                               "flags=33600,CM,IBN:x.example\r"}));
  EXPECT_EQ(history, (std::vector<std::string>{"name=Sys", "site=Place", "sysop=Op", "phone=1-2-3", "speed=33600",
                                               "flags=CM,IBN:x.example\r"}));
  // A line that ends at its baud rate has flags of neither kind; one that
  // ends after its comma has an empty one.
  EXPECT_EQ(splitLine(",7,S,P,O,1,300").from(firstFlagField), "");
  EXPECT_EQ(splitLine(",7,S,P,O,1,300").from(speedField), "300");
  EXPECT_EQ(splitLine(",7,S,P,O,1,300,").count, 8u);
  EXPECT_EQ(fieldAt(",7,S,P,O,1,300,CM", firstFlagField), "CM");
}

}  // namespace
