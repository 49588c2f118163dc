// The faults of a history's editions: each from the edition that brought
// it to the one that mended it, on four invented weeks worked out by hand.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>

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
  EXPECT_NE(report.find("\r\n2027-01-01 NODELIST.001: 4 entries, +4 new, -0 gone, 0 changed, faults 1 (+1, -0), "
                        "CRC ok\r\n"
                        "2027-01-08 NODELIST.008: 3 entries, +0 new, -1 gone, 1 changed, faults 1 (+1, -1), CRC ok\r\n"
                        "2027-01-15 NODELIST.015: 3 entries, +0 new, -0 gone, 1 changed, faults 3 (+2, -0), "
                        "CRC fails\r\n"
                        "2027-01-22 NODELIST.022: 4 entries, +0 new, -0 gone, +1 back, 1 changed, faults 0 (+0, -3), "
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
  EXPECT_EQ(json["editions"][2]["faults"], (nlohmann::json{{"count", 3}, {"new", 2}, {"mended", 0}}));
  const nlohmann::json& faults = json["faults"];
  ASSERT_EQ(faults.size(), 4u);
  EXPECT_EQ(faults[0], (nlohmann::json{{"address", "2:5/1"},
                                       {"kind", "phone"},
                                       {"detail", "phone \"1-1-x\" is neither -Unpublished- nor digits joined by dashes"},
                                       {"first", "2027-01-01"},
                                       {"last", "2027-01-01"},
                                       {"mended", "2027-01-08"},
                                       {"line", ",1,One,City,Carl,1-1-x,300"}}));
  EXPECT_EQ(faults[1]["line"], ",2,Two;BBS,Town,Dora,1-1-3,300");
  EXPECT_EQ(faults[1]["last"], "2027-01-15");
  EXPECT_EQ(faults[2]["address"], nullptr);
  EXPECT_EQ(faults[2]["line"], nullptr);
  EXPECT_EQ(faults[2]["kind"], "crc");
  // The members stand after the nodes, and the schema takes the document.
  const std::vector<std::string> members = {"program", "source", "range", "skipped", "shallow",
                                            "editions", "nets",  "nodes", "faults"};
  std::vector<std::string> found;
  const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(readFile(weeks.dir / "h.json"));
  for (const auto& [name, value] : ordered.items()) found.push_back(name);
  EXPECT_EQ(found, members);
}

}  // namespace
