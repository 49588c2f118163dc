// Who ran what: the history's sysops and their addresses, through the real
// program, in the report, the JSON, the page and the database, on four
// invented weeks worked out by hand.
#include <sqlite3.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_support.h"

namespace {

// Net 5 of zone 2 over four Fridays. 5/1 is Ann Smith's, written
// "ann smith" in the second week; Dan Four runs it in the third, and Ann
// again in the fourth. Carl Two leaves 5/2 in the second week, comes back
// in the third and renames it in the fourth. 5/3 names no sysop.
const std::vector<std::string> weeks[] = {
    {"Zone,2,Zone_Two,Here,Ann_Smith,-Unpublished-,300,CM", "Host,5,Net_Five,There,Bob_Host,1-1-1,300,CM",
     ",1,One_BBS,City,Ann_Smith,1-1-2,300,CM", ",2,Two_BBS,Town,Carl_Two,1-1-3,300",
     ",3,Three_BBS,Village,,1-1-4,300"},
    {"Zone,2,Zone_Two,Here,Ann_Smith,-Unpublished-,300,CM", "Host,5,Net_Five,There,Bob_Host,1-1-1,300,CM",
     ",1,One_BBS,City,ann smith,1-1-2,300,CM", ",3,Three_BBS,Village,,1-1-4,300"},
    {"Zone,2,Zone_Two,Here,Ann_Smith,-Unpublished-,300,CM", "Host,5,Net_Five,There,Bob_Host,1-1-1,300,CM",
     ",1,One_II,City,Dan_Four,1-1-2,300,CM", ",2,Two_BBS,Town,Carl_Two,1-1-3,300", ",3,Three_BBS,Village,,1-1-4,300"},
    {"Zone,2,Zone_Two,Here,Ann_Smith,-Unpublished-,300,CM", "Host,5,Net_Five,There,Bob_Host,1-1-1,300,CM",
     ",1,One_BBS,City,Ann_Smith,1-1-2,300,CM", ",2,Two_Again,Town,Carl_Two,1-1-3,300",
     ",3,Three_BBS,Village,,1-1-4,300"},
};
const char* const heads[] = {";A Invented Nodelist for Friday, January 1, 2027 -- Day number 001",
                             ";A Invented Nodelist for Friday, January 8, 2027 -- Day number 008",
                             ";A Invented Nodelist for Friday, January 15, 2027 -- Day number 015",
                             ";A Invented Nodelist for Friday, January 22, 2027 -- Day number 022"};

struct SysopsRun {
  TempDir dir;
  ProgramRun run;
  SysopsRun() {
    const char* const names[] = {"NODELIST.001", "NODELIST.008", "NODELIST.015", "NODELIST.022"};
    std::filesystem::create_directory(dir / "weeks");
    for (int k = 0; k < 4; ++k) writeFile(dir / "weeks/" + names[k], nodelistText(withCrc(heads[k], weeks[k])));
    ProgramCall call;
    call.arguments = {"/T" + dir / "weeks", "/Z2",         "/F" + dir / "H.RES", "/J" + dir / "h.json",
                      "/W" + dir / "h.html", "/Q" + dir / "h.db"};
    call.directory = dir.path;
    run = runProgram(call);
  }
};

// The rows of a query on a database file.
std::vector<std::string> rowsOf(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::vector<std::string> rows = queryRows(db, sql);
  sqlite3_close(db);
  return rows;
}

// Ann Smith ran two addresses, 5/1 with Dan Four's week between; "ann
// smith" is she. Carl Two's 5/2 spans the week it was gone, with both its
// names. 5/3's empty sysop is nobody.
TEST(HistorySysops, EachSysopWithTheAddressesTheyRanAndWhen) {
  SysopsRun sysops;
  ASSERT_EQ(sysops.run.code, 0) << sysops.run.console;
  const std::string report = readFile(sysops.dir / "H.RES");
  const std::string expected = crlf(
      "\n\xFE Sysops and their nodes:\n"
      "\n"
      "Ann_Smith: 2 addresses, 2027-01-01 to 2027-01-22\n"
      "    2:2/0 2027-01-01 to 2027-01-22 Zone_Two\n"
      "    2:5/1 2027-01-01 to 2027-01-22 One_BBS\n"
      "\n"
      "Bob_Host: 1 address, 2027-01-01 to 2027-01-22\n"
      "    2:5/0 2027-01-01 to 2027-01-22 Net_Five\n"
      "\n"
      "Carl_Two: 1 address, 2027-01-01 to 2027-01-22\n"
      "    2:5/2 2027-01-01 to 2027-01-22 Two_BBS, Two_Again\n"
      "\n"
      "Dan_Four: 1 address, 2027-01-15 to 2027-01-15\n"
      "    2:5/1 2027-01-15 to 2027-01-15 One_II\n");
  ASSERT_GE(report.size(), expected.size());
  EXPECT_EQ(report.substr(report.size() - expected.size()), expected) << report;

  const std::string document = readFile(sysops.dir / "h.json");
  expectValidJson(document, "zelka-history.schema.json");
  const nlohmann::json json = nlohmann::json::parse(document);
  EXPECT_EQ(json["sysops"], nlohmann::json::parse(R"([
    {"name": "Ann_Smith", "addresses": [
      {"address": "2:2/0", "from": "2027-01-01", "to": "2027-01-22", "systems": ["Zone_Two"]},
      {"address": "2:5/1", "from": "2027-01-01", "to": "2027-01-22", "systems": ["One_BBS"]}]},
    {"name": "Bob_Host", "addresses": [
      {"address": "2:5/0", "from": "2027-01-01", "to": "2027-01-22", "systems": ["Net_Five"]}]},
    {"name": "Carl_Two", "addresses": [
      {"address": "2:5/2", "from": "2027-01-01", "to": "2027-01-22", "systems": ["Two_BBS", "Two_Again"]}]},
    {"name": "Dan_Four", "addresses": [
      {"address": "2:5/1", "from": "2027-01-15", "to": "2027-01-15", "systems": ["One_II"]}]}])"));

  // The database's view gives the same, each sysop's name as first seen.
  EXPECT_EQ(rowsOf(sysops.dir / "h.db", "SELECT * FROM sysop_addresses ORDER BY sysop, address"),
            (std::vector<std::string>{"Ann_Smith|2:2/0|2027-01-01|2027-01-22", "Ann_Smith|2:5/1|2027-01-01|2027-01-22",
                                      "Bob_Host|2:5/0|2027-01-01|2027-01-22", "Carl_Two|2:5/2|2027-01-01|2027-01-22",
                                      "Dan_Four|2:5/1|2027-01-15|2027-01-15"}));
  EXPECT_EQ(rowsOf(sysops.dir / "h.db", "PRAGMA user_version"), (std::vector<std::string>{"3"}));

  // On the page each address links to its node's rows where it has any:
  // the Zone line never changed, and has none.
  const std::string page = readFile(sysops.dir / "h.html");
  EXPECT_NE(page.find("<li><a href=\"#sysops\">Sysops</a> (4)</li>"), std::string::npos);
  const size_t section = page.find("<section id=\"sysops\">");
  ASSERT_NE(section, std::string::npos);
  const std::string shown = page.substr(section, page.find("</section>", section) - section);
  EXPECT_NE(shown.find("<a href=\"#n2-5-1\">2:5/1</a>"), std::string::npos) << shown;
  EXPECT_NE(shown.find("class=\"address\">2:2/0</td>"), std::string::npos) << shown;
  EXPECT_NE(page.find("<tr id=\"n2-5-1\">"), std::string::npos);
  EXPECT_EQ(page.find("id=\"n2-2-0\""), std::string::npos);
}

}  // namespace
