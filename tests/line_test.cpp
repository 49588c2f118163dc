// Splitting a changed line into the fields of the detailed report.
#include <gtest/gtest.h>

#include "nodelist/line.h"

namespace {

// Splits one line at a time with splitLine and checks the pieces: a status read from the line's
// start, four text fields, and flags that take all the rest, commas included. The number after the
// first comma is passed over, and the address comes back as the caller gave it. The first test
// runs a table of ordinary and broken lines against one address; the second splits two versions of
// one entry, each with its own address.
TEST(FieldSplit, CutsTheLineAtItsCommas) {
  const struct {
    const char* what;
    // A std::string rather than a C string, since the NUL row gives its length, 19, to carry bytes
    // past the NUL. The split must stop there and leave the flags at 300.
    std::string line;
    NodeStatus status;
    std::string name, site, sysop, phone, flags;
  } cases[] = {
      {"a hub", "Hub,100,Some_BBS,Some_City,John_Doe,1-555-123,300,CM,XA\n", Hub, "Some_BBS", "Some_City", "John_Doe",
       "1-555-123", "300,CM,XA"},
      {"a plain node", ",5,Name,City,Sysop,Phone,300,MO\n", None, "Name", "City", "Sysop", "Phone", "300,MO"},
      {"a down node", "Down,7,Name,City,Sysop,Phone,300,MO\n", Down, "Name", "City", "Sysop", "Phone", "300,MO"},
      {"a held node", "Hold,7,N,C,S,P,300\n", Hold, "N", "C", "S", "P", "300"},
      {"a private node", "Pvt,7,N,C,S,-Unpublished-,300\n", Pvt, "N", "C", "S", "-Unpublished-", "300"},
      {"a host line has no status of its own", "Host,123,Name,City,Sysop,Phone,300,CM\n", None, "Name", "City", "Sysop",
       "Phone", "300,CM"},
      {"zone and region lines neither", "Zone,2,N,C,S,P,300\n", None, "N", "C", "S", "P", "300"},
      {"an empty field", ",8,Name,,Sysop,Phone,300\n", None, "Name", "", "Sysop", "Phone", "300"},
      {"a keyword not at the start", ",8,Pvt_BBS,C,S,P,300\n", None, "Pvt_BBS", "C", "S", "P", "300"},
      {"a keyword in capitals", "PVT,8,N,C,S,P,300\n", None, "N", "C", "S", "P", "300"},
      {"a keyword with more letters", "Hubby,8,N,C,S,P,300\n", Hub, "N", "C", "S", "P", "300"},
      {"no line feed", ",8,N,C,S,P,300,CM", None, "N", "C", "S", "P", "300,CM"},
      {"ending right after the sixth comma", ",8,N,C,S,P,\n", None, "N", "C", "S", "P", ""},
      {"the same without a line feed", ",8,N,C,S,P,", None, "N", "C", "S", "P", ""},
      {"five commas: no flags", ",1,A,B,C,D\n", None, "A", "B", "C", "D", ""},
      {"three commas", ",1,A,B\n", None, "A", "B", "", "", ""},
      {"no comma at all", "Down\n", Down, "", "", "", "", ""},
      {"an empty line", "", None, "", "", "", "", ""},
      {"a NUL byte ends the line", std::string(",1,A,B,C,D,300\0,XX\n", 19), None, "A", "B", "C", "D", "300"},
      {"blanks and case stay as they are", ",1, My BBS ,city,SYSOP,Ph,300\n", None, " My BBS ", "city", "SYSOP", "Ph",
       "300"},
  };
  // Differs from the numbers inside the rows, such as 100 in the hub row, so a split that took the
  // address from the line would fail the last check.
  const NodeAddress address{1, 2, 3, 4};
  for (const auto& c : cases) {
    LineFields fields = splitLine(c.line, address);
    EXPECT_EQ(fields.status, c.status) << c.what;
    EXPECT_EQ(fields.name, c.name) << c.what;
    EXPECT_EQ(fields.site, c.site) << c.what;
    EXPECT_EQ(fields.sysop, c.sysop) << c.what;
    EXPECT_EQ(fields.phone, c.phone) << c.what;
    EXPECT_EQ(fields.flags, c.flags) << c.what;
    EXPECT_EQ(fields.address, address) << c.what;
  }
}

TEST(FieldSplit, EachLineTakesTheNumbersOfItsOwnEntry) {
  const LineFields older = splitLine("Pvt,2,A,B,C,D,300\n", NodeAddress{0, 7, 5, 2});
  // The same node 2, but in region 0 instead of 7: nothing of the first split may show up in this
  // one.
  const LineFields newer = splitLine(",2,X,B,C,D,300\n", NodeAddress{0, 0, 5, 2});
  EXPECT_EQ(older.name, "A");
  EXPECT_EQ(newer.name, "X");
  EXPECT_EQ(older.status, Pvt);
  EXPECT_EQ(older.address.region, 7);
  EXPECT_EQ(newer.address.region, 0);
  EXPECT_EQ(newer.status, None);
}

}  // namespace
