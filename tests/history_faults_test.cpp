// The faults of a history's editions: each from the edition that brought
// it to the one that mended it, on four invented weeks worked out by hand.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>

#include <sqlite3.h>

#include "nodelist/edition_crc.h"
#include "test_support.h"

namespace {

const std::vector<std::string> firstLines = {"Zone,2,Zone_Two,Here,Ann_Coord,-Unpublished-,300,CM",
                                             "Host,5,Net_Five,There,Bob_Host,1-1-1,300,CM"};

std::vector<std::string> week(const char* head, std::vector<std::string> nodes) {
  std::vector<std::string> lines = firstLines;
  lines.insert(lines.end(), nodes.begin(), nodes.end());
  return withCrc(head, lines);
}

// Week 1: 5/1's phone is no phone. Week 2: 5/1 mends it, and 5/2 writes a
// ";" into its name, which makes its line a comment. Week 3 states a CRC
// its text fails, and 5/1's phone is wrong again: another fault. Week 4
// mends all three.
struct FaultWeeks {
  TempDir dir;
  std::string thirdCrc;  // what week 3's text gives
  FaultWeeks() {
    const std::vector<std::string> weeks[] = {
        week(";A Invented Nodelist -- Day number 001", {",1,One,City,Carl,1-1-x,300", ",2,Two,Town,Dora,1-1-3,300"}),
        week(";A Invented Nodelist -- Day number 008", {",1,One,City,Carl,1-1-2,300", ",2,Two;BBS,Town,Dora,1-1-3,300"}),
        {},
        week(";A Invented Nodelist -- Day number 022", {",1,One,City,Carl,1-1-2,300", ",2,Two,Town,Dora,1-1-3,300"}),
    };
    const std::vector<std::string> third = {firstLines[0], firstLines[1], ",1,One,City,Carl,1-1-2-,300",
                                            ",2,Two;BBS,Town,Dora,1-1-3,300"};
    std::string body;
    for (const std::string& line : third) body += line + "\r\n";
    char crc[8];
    std::snprintf(crc, sizeof crc, "%05u", static_cast<unsigned>(crc16(0, body)));
    thirdCrc = crc;
    const char* const names[] = {"NODELIST.001", "NODELIST.008", "NODELIST.015", "NODELIST.022"};
    for (int k = 0; k < 4; ++k) {
      std::vector<std::string> lines = k == 2 ? third : weeks[k];
      if (k == 2) lines.insert(lines.begin(), ";A Invented Nodelist -- Day number 015 : 00001");
      writeFile(dir / names[k], nodelistText(lines));
      setFileTime(dir / names[k], 1798790400 + k * 7 * 86400);
    }
  }
};

TEST(HistoryFaults, EachFaultFromTheEditionThatBroughtItToTheOneThatMendedIt) {
  FaultWeeks weeks;
  ProgramCall call;
  call.arguments = {"/T" + weeks.dir.path, "/Z2", "/F" + weeks.dir / "H.RES", "/J" + weeks.dir / "h.json"};
  call.directory = weeks.dir.path;
  const ProgramRun run = runProgram(call);
  ASSERT_EQ(run.code, 0) << run.console;
  const std::string report = readFile(weeks.dir / "H.RES");
  const std::string phone = "phone: phone \"1-1-x\" is neither -Unpublished- nor digits joined by dashes";
  EXPECT_NE(report.find("\r\n2027-01-01 NODELIST.001: 4 entries, +4 new, -0 gone, 0 changed, faults 1 (+1, -0, gone 0), "
                        "CRC ok\r\n"
                        "2027-01-08 NODELIST.008: 3 entries, +0 new, -1 gone, 1 changed, faults 1 (+1, -1, gone 0), CRC ok\r\n"
                        "2027-01-15 NODELIST.015: 3 entries, +0 new, -0 gone, 1 changed, faults 3 (+2, -0, gone 0), "
                        "CRC fails\r\n"
                        "2027-01-22 NODELIST.022: 4 entries, +0 new, -0 gone, +1 back, 1 changed, faults 0 (+0, -3, gone 0), "
                        "CRC ok\r\n"
                        "\r\n\xFE Faults over time:\r\n\r\n"
                        "2027-01-01 2:5/1 " +
                            phone +
                            "; mended 2027-01-08\r\n"
                            "2027-01-08 2:5/2 semicolon: a \";\" inside the line makes readers that take it for a comment, ZELKA among them, drop the line; mended "
                            "2027-01-22\r\n"
                            "2027-01-15 crc: fails its CRC check: " +
                            weeks.thirdCrc +
                            " computed, 00001 stated; mended 2027-01-22\r\n"
                            "2027-01-15 2:5/1 phone: phone \"1-1-2-\" is neither -Unpublished- nor digits joined by "
                            "dashes; mended 2027-01-22\r\n"
                            "\r\n\xFE Nodes"),
            std::string::npos)
      << report;
  const nlohmann::json json = nlohmann::json::parse(readFile(weeks.dir / "h.json"));
  EXPECT_EQ(json["editions"][2]["faults"], (nlohmann::json{{"count", 3}, {"new", 2}, {"mended", 0}, {"gone", 0}}));
  const nlohmann::json& faults = json["faults"];
  ASSERT_EQ(faults.size(), 4u);
  EXPECT_EQ(faults[0], (nlohmann::json{{"address", "2:5/1"},
                                       {"kind", "phone"},
                                       {"detail", "phone \"1-1-x\" is neither -Unpublished- nor digits joined by dashes"},
                                       {"first", "2027-01-01"},
                                       {"last", "2027-01-01"},
                                       {"mended", "2027-01-08"},
                                       {"gone", nullptr},
                                       {"line", ",1,One,City,Carl,1-1-x,300"}}));
  EXPECT_EQ(faults[1]["line"], ",2,Two;BBS,Town,Dora,1-1-3,300");
  EXPECT_EQ(faults[1]["last"], "2027-01-15");
  EXPECT_EQ(faults[2]["address"], nullptr);
  EXPECT_EQ(faults[2]["line"], nullptr);
  EXPECT_EQ(faults[2]["kind"], "crc");
  // The members stand after the nodes and the sysops, and the schema takes
  // the document.
  const std::vector<std::string> members = {"program", "source", "range",  "skipped", "shallow",
                                            "editions", "nets",  "nodes", "sysops",  "faults"};
  std::vector<std::string> found;
  const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(readFile(weeks.dir / "h.json"));
  for (const auto& [name, value] : ordered.items()) found.push_back(name);
  EXPECT_EQ(found, members);
}

}  // namespace

namespace {

// A fault whose node leaves is not mended: it went with its node, and one
// that comes back with its node is another. The same for a line that
// became a ";" line, whose fault is its own.
TEST(HistoryFaults, AFaultWhoseNodeLeavesIsGoneWithItNotMended) {
  TempDir dir;
  const std::vector<std::string> weeks[] = {
      week(";A Invented Nodelist -- Day number 001", {",1,One,City,Carl,1-1-x,300", ",2,Two,Town,Dora,1-1-3,300"}),
      week(";A Invented Nodelist -- Day number 008", {",2,Two,Town,Dora,1-1-3,300"}),
      week(";A Invented Nodelist -- Day number 015", {",1,One,City,Carl,1-1-x,300", ",2,Two,Town,Dora,1-1-3,300"}),
  };
  const char* const names[] = {"NODELIST.001", "NODELIST.008", "NODELIST.015"};
  for (int k = 0; k < 3; ++k) {
    writeFile(dir / names[k], nodelistText(weeks[k]));
    setFileTime(dir / names[k], 1798790400 + k * 7 * 86400);
  }
  ProgramCall call;
  call.arguments = {"/T" + dir.path, "/Z2", "/FH.RES", "/Jh.json", "/Wh.html", "/Q" + dir / "h.db"};
  call.directory = dir.path;
  const ProgramRun run = runProgram(call);
  ASSERT_EQ(run.code, 0) << run.console;
  const std::string report = readFile(dir / "H.RES");
  const std::string phone = "2:5/1 phone: phone \"1-1-x\" is neither -Unpublished- nor digits joined by dashes";
  EXPECT_NE(report.find("2027-01-08 NODELIST.008: 3 entries, +0 new, -1 gone, 0 changed, faults 0 (+0, -0, gone 1), "
                        "CRC ok\r\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("\xFE Faults over time:\r\n\r\n2027-01-01 " + phone +
                        "; gone with its node 2027-01-08\r\n2027-01-15 " + phone + "; still there\r\n"),
            std::string::npos)
      << report;
  const nlohmann::json json = nlohmann::json::parse(readFile(dir / "h.json"));
  EXPECT_EQ(json["editions"][1]["faults"], (nlohmann::json{{"count", 0}, {"new", 0}, {"mended", 0}, {"gone", 1}}));
  EXPECT_EQ(json["faults"][0]["mended"], nullptr);
  EXPECT_EQ(json["faults"][0]["gone"], "2027-01-08");
  EXPECT_EQ(json["faults"][1]["gone"], nullptr);
  EXPECT_NE(readFile(dir / "h.html").find("<td data-label=\"Ended\" class=\"date\">gone with its node 2027-01-08</td>"),
            std::string::npos);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dir / "h.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT coalesce(mended_edition, -1), coalesce(gone_edition, -1) FROM faults "
                               "ORDER BY first_edition",
                               -1, &statement, nullptr),
            SQLITE_OK);
  std::vector<std::pair<int, int>> ends;
  while (sqlite3_step(statement) == SQLITE_ROW)
    ends.push_back({sqlite3_column_int(statement, 0), sqlite3_column_int(statement, 1)});
  sqlite3_finalize(statement);
  sqlite3_close(db);
  EXPECT_EQ(ends, (std::vector<std::pair<int, int>>{{-1, 1}, {-1, -1}}));
}

}  // namespace
