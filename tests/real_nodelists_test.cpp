// The real editions beside the project, read in place; skipped without them.
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <tuple>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "console/console.h"
#include "nodelist/loader.h"
#include "test_support.h"

namespace {

std::string edition(const char* name) {
  std::string folder = sharedNodelists();
  return folder.empty() ? std::string() : folder + "/" + name;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The line of an edition (without its line end) that begins with `start`,
// the first after `after`: the expected texts are read from the editions,
// which are not ours to copy.
std::string lineOf(const char* name, const std::string& start, const std::string& after = "") {
  const std::string text = readFile(edition(name));
  const size_t from = text.find("\n" + start, after.empty() ? 0 : text.find("\n" + after));
  const size_t begin = from + 1;
  return text.substr(begin, text.find("\r\n", begin) - begin);
}

// The flags of a line: everything after its sixth comma.
std::string flagsOf(const std::string& line) {
  size_t at = 0;
  for (int comma = 0; comma < 6; ++comma) at = line.find(',', at) + 1;
  return line.substr(at);
}

ProgramRun compare(const TempDir& dir, const char* newer, const char* older, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"/1" + edition(newer), "/2" + edition(older), "/F" + dir / "r.res"});
  return runProgram({arguments, dir.path, "", "y"});
}

TEST(RealNodelists, IndexesAWholeZone) {
  if (sharedNodelists().empty()) GTEST_SKIP() << "no real editions here";
  consoleStartWith(ConsoleBackend::Transcript, open("/dev/null", O_WRONLY), 0);
  NodeList list;
  CurrentAddress address;
  RangeFilter filter;
  const std::string path = edition("TQW_20221205T183502_343.NL");
  loadNodelistAt(list, path, {1337, 0, 0}, address, filter);
  // Every line that is no comment, less the final Ctrl-Z.
  EXPECT_EQ(list.entries.size(), 104u);
  const std::string text = readFile(path);
  const NodeEntry& zone = list.entries.front();
  EXPECT_EQ(zone.lineOffset, text.find("Zone,1337,"));
  EXPECT_EQ(zone.address.node, 0);
  const NodeEntry* pvt = findNodeEntry(list, {1337, 1337, 1, 106});
  ASSERT_NE(pvt, nullptr);
  EXPECT_EQ(pvt->hub, 100);
  EXPECT_EQ(pvt->lineOffset, text.find("Pvt,106,"));
  const NodeEntry* host = findNodeEntry(list, {1337, 1337, 3, 0});
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->lineOffset, text.find("Host,3,"));
  EXPECT_EQ(findNodeEntry(list, {1337, 1337, 3, 173})->hub, 100);
}

TEST(RealNodelists, ReportsTheOneNewNodeOfAWeek) {
  if (sharedNodelists().empty()) GTEST_SKIP() << "no real editions here";
  TempDir dir;
  ProgramRun result = compare(dir, "TQW_20221205T183502_343.NL", "TQW_20221201T144719_336.NL", {"/Z1337", "/B"});
  ASSERT_EQ(result.code, 0) << result.console;
  const std::string report = readFile(dir / "r.res");
  EXPECT_NE(report.find("\xFE New nodes in nodelist TQW_20221205T183502_343.NL in comparison with nodelist "
                        "TQW_20221201T144719_336.NL:\r\n\r\nZone 1337, Region 1337, Net 3, Node 173, Entry:" +
                        lineOf("TQW_20221205T183502_343.NL", ",173,") + "\r\n\r\n\xFE Excommunicated"),
            std::string::npos);
  EXPECT_EQ(count(report, "No matching entries found\r\n"), 3u);
}

TEST(RealNodelists, ReportsTheNodesThatLeftInOneNet) {
  if (sharedNodelists().empty()) GTEST_SKIP() << "no real editions here";
  TempDir dir;
  ProgramRun result = compare(dir, "TQW_20221206T091739_343.NL", "TQW_20221205T183502_343.NL", {"/N3", "/X", "/B"});
  ASSERT_EQ(result.code, 0) << result.console;
  const std::string report = readFile(dir / "r.res");
  const std::string section = report.substr(report.find("Excommunicated"));
  EXPECT_EQ(section.substr(section.find("Net 3"), 34), "Net 3, Node 109\r\nNet 3, Node 110\r\n");
  EXPECT_EQ(count(section.substr(0, section.find("Hub changes")), "Net 3, Node "), 15u);
}

TEST(RealNodelists, ReportsEveryFlagChangeInDetail) {
  if (sharedNodelists().empty()) GTEST_SKIP() << "no real editions here";
  TempDir dir;
  ProgramRun result = compare(dir, "TQW_20190828T190156_242.NL", "TQW_20190828T122536_242.NL", {"/Z1337", "/B", "/D"});
  ASSERT_EQ(result.code, 0) << result.console;
  const std::string report = readFile(dir / "r.res");
  // Every line of the edition changed its flags "UMY" into "U,MY" and no
  // other field.
  EXPECT_EQ(count(report, "Old Entry: "), 28u);
  EXPECT_EQ(count(report, "No matching entries found\r\n"), 3u + 5u);
  const char* const newer = "TQW_20190828T190156_242.NL";
  const char* const older = "TQW_20190828T122536_242.NL";
  EXPECT_NE(
      report.find("Zone 1337, Region 1337, Net 2, Node 101: Old Flags: " + flagsOf(lineOf(older, ",101,", "Host,2,")) +
                  "   New Flags: " + flagsOf(lineOf(newer, ",101,", "Host,2,")) + "\r\n"),
      std::string::npos);
  EXPECT_NE(report.find("Zone 1337, Node 0: Old Flags: " + flagsOf(lineOf(older, "Zone,")) +
                        "   New Flags: " + flagsOf(lineOf(newer, "Zone,")) + "\r\n"),
            std::string::npos);
}

// The explained comparisons of the real editions are documents the schema
// takes, with a summary by net in the report.
TEST(RealNodelists, ExplainTheirChangesInDocumentsTheSchemaTakes) {
  if (sharedNodelists().empty()) GTEST_SKIP() << "no real editions here";
  const struct {
    const char* newer;
    const char* older;
    const char* range;
  } pairs[] = {
      {"TQW_20221201T144719_336.NL", "TQW_20190828T122536_242.NL", "/Z1337"},
      {"world/Z2DAILY.067", "world/NODELIST.122", "/Z2"},
      {"world/Z2DAILY.067", "world/NODELIST.122", "/R24"},
  };
  for (const auto& pair : pairs) {
    TempDir dir;
    const ProgramRun result = compare(dir, pair.newer, pair.older, {pair.range, "/B", "/E", "/J-"});
    ASSERT_EQ(result.code, 0) << result.console;
    expectValidJson(result.output);
    const std::string report = readFile(dir / "r.res");
    EXPECT_NE(report.find("\xFE Summary by net"), std::string::npos) << pair.newer;
    EXPECT_NE(report.find("\r\nTotal: Entries "), std::string::npos) << pair.newer;
  }
}

// What a coordinator checked by hand on the world lists of 2014 and 2025:
// four nets moved region whole, Region 30 and its net 301 have a new
// coordinator, and a sysop who writes his name shorter keeps his number.
TEST(RealNodelists, TheWorldListsTellMovesCoordinatorsAndReassignedNumbersApart) {
  if (sharedNodelists().empty()) GTEST_SKIP() << "no real editions here";
  TempDir dir;
  const ProgramRun result = compare(dir, "world/Z2DAILY.067", "world/NODELIST.122", {"/Z2", "/B", "/E", "/J-"});
  ASSERT_EQ(result.code, 0) << result.console;
  const nlohmann::json document = nlohmann::json::parse(result.output);
  std::vector<std::string> moves;
  for (const auto& net : document["net_moves"])
    moves.push_back(std::to_string(net["net"].get<int>()) + ": " + std::to_string(net["old_region"].get<int>()) +
                    " -> " + std::to_string(net["new_region"].get<int>()));
  EXPECT_EQ(moves, (std::vector<std::string>{"221: 22 -> 20", "222: 22 -> 20", "230: 23 -> 20", "292: 28 -> 29"}));
  const std::string report = readFile(dir / "r.res");
  EXPECT_NE(report.find("\r\nZone 2, Net 221: from Region 22 to Region 20, 6 nodes\r\n"), std::string::npos);
  EXPECT_NE(
      report.find("\r\nZone 2, Region 30, Node 0: Old Sysop: Ruedi_Kneubuehler   New Sysop: Matthias_Hertzog\r\n"),
      std::string::npos);
  // The nets that moved are followed by FTN address: Net 292 has a new
  // Host, net 221's node 1 a new host name; and a shared "van" makes no
  // one person of Region 28's two coordinators.
  for (const char* line : {"\r\nZone 2, Region 29, Net 292, Node 0: Old Sysop: Steven_Leeman   New Sysop: "
                           "Niels_Joncheere\r\n",
                           "\r\nZone 2, Region 28, Node 0: Old Sysop: Michiel_van_der_Vlist   New Sysop: "
                           "Kees_van_Eeten\r\n",
                           "\r\nZone 2, Region 20, Net 221, Node 1: Old Endpoints: IBN rbb.bbs.fi:24554   New "
                           "Endpoints: IBN f1.n221.z2.rbb.fidonet.fi:24554\r\n",
                           "\r\nZone 2, Region 29, Net 292 (from Region 28): Entries 7 (-1), "})
    EXPECT_NE(report.find(line), std::string::npos) << line;
  EXPECT_EQ(report.find("Net 292: Entries"), std::string::npos);
  size_t coordinators = 0;
  std::vector<nlohmann::json> changed(document["changed_lines"].begin(), document["changed_lines"].end());
  for (const auto& net : document["net_moves"])
    changed.insert(changed.end(), net["changed_lines"].begin(), net["changed_lines"].end());
  for (const auto& line : changed) {
    const std::string address = line["address"];
    const bool coordinatorLine = address.size() > 2 && address.substr(address.size() - 2) == "/0";
    const bool reassigned = line.value("reassigned", false);
    EXPECT_FALSE(coordinatorLine && reassigned) << address;
    EXPECT_FALSE(reassigned && line["coordinator_change"].get<bool>()) << address;
    if (address == "2:5031/25") {
      EXPECT_FALSE(reassigned);
    }
    coordinators += line["coordinator_change"].get<bool>();
  }
  EXPECT_EQ(coordinators, count(report.substr(report.find("\xFE New coordinators")), "Old Sysop:"));
  // Dated as they state, whatever the copies' times: no question asked.
  EXPECT_EQ(document["newer"]["stated_date"], "2025-03-08");
  EXPECT_EQ(result.console.find("Do you wish to continue"), std::string::npos);
}

// On the 1996/97 pair: a system whose fields shifted keeps its number, and
// the node that a ";" hides from every reader is seen as a fault.
TEST(RealNodelists, TheLists1996And1997KeepShiftedNamesAndShowTheHiddenNode) {
  if (sharedNodelists().empty()) GTEST_SKIP() << "no real editions here";
  TempDir dir;
  const ProgramRun result = compare(dir, "world/NODELIST.003", "world/NODELIST.362", {"/Z1", "/B", "/E", "/J-"});
  ASSERT_EQ(result.code, 0) << result.console;
  const nlohmann::json document = nlohmann::json::parse(result.output);
  bool shifted = false;
  for (const auto& line : document["changed_lines"])
    if (line["address"] == "1:2630/33") {
      shifted = true;
      EXPECT_FALSE(line["reassigned"].get<bool>());
    }
  EXPECT_TRUE(shifted);
  bool hidden = false;
  for (const auto& fault : document["faults"])
    hidden = hidden || (fault["kind"] == "semicolon" && fault["address"] == "1:139/710");
  EXPECT_TRUE(hidden);
}

}  // namespace

namespace {

// Each node's events as "date kind" lines, from the history's JSON.
std::vector<std::string> eventsOf(const nlohmann::json& history, const std::string& address) {
  std::vector<std::string> events;
  for (const nlohmann::json& node : history["nodes"])
    if (node["address"] == address)
      for (const nlohmann::json& event : node["events"])
        events.push_back(event["date"].get<std::string>() + " " + event["kind"].get<std::string>());
  return events;
}

// A sysop's name as the history compares it.
std::string sysopKey(std::string name) {
  for (char& c : name) c = c == '_' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// Each sysop's addresses, worked out edition by edition from the nodes'
// events, against the JSON's sysops and the database's view of them: the
// first and last edition whose line at an address names the sysop, and
// the system names of those lines in order. Most addresses come first.
void expectSysopsOfTheEvents(const nlohmann::json& history, const std::string& database) {
  using Ran = std::tuple<std::string, std::string, std::vector<std::string>>;  // from, to, systems
  std::map<std::pair<std::string, std::string>, Ran> fromEvents, fromJson;
  std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> fromView;
  const nlohmann::json& editions = history["editions"];
  for (const nlohmann::json& node : history["nodes"]) {
    const nlohmann::json& events = node["events"];
    size_t next = 0;
    std::string line;  // the node's line in the edition, empty where it has none
    for (const nlohmann::json& edition : editions) {
      const std::string date = edition["date"];
      for (; next < events.size() && events[next]["date"] == date; ++next)
        line = events[next]["kind"] == "gone" ? "" : events[next]["line"].get<std::string>();
      if (line.empty()) continue;
      std::vector<std::string> fields;
      for (size_t from = 0;;) {
        const size_t comma = line.find(',', from);
        fields.push_back(line.substr(from, comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
      if (fields.size() < 5 || fields[4].empty()) continue;
      const auto [found, added] = fromEvents.try_emplace({sysopKey(fields[4]), node["address"]}, Ran{date, date, {}});
      std::get<1>(found->second) = date;
      std::vector<std::string>& systems = std::get<2>(found->second);
      if (std::find(systems.begin(), systems.end(), fields[2]) == systems.end()) systems.push_back(fields[2]);
    }
  }
  size_t before = SIZE_MAX;
  for (const nlohmann::json& sysop : history["sysops"]) {
    EXPECT_LE(sysop["addresses"].size(), before) << sysop["name"];
    before = sysop["addresses"].size();
    for (const nlohmann::json& address : sysop["addresses"])
      fromJson[{sysopKey(sysop["name"]), address["address"]}] = Ran{address["from"], address["to"], address["systems"]};
  }
  EXPECT_EQ(fromJson.size(), fromEvents.size());
  EXPECT_TRUE(fromJson == fromEvents);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT * FROM sysop_addresses", -1, &statement, nullptr), SQLITE_OK);
  const auto column = [&](int k) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, k))); };
  while (sqlite3_step(statement) == SQLITE_ROW) fromView[{sysopKey(column(0)), column(1)}] = {column(2), column(3)};
  sqlite3_finalize(statement);
  sqlite3_close(db);
  EXPECT_EQ(fromView.size(), fromEvents.size());
  for (const auto& [at, ran] : fromEvents) {
    EXPECT_EQ(fromView[at], std::make_pair(std::get<0>(ran), std::get<1>(ran))) << at.first << " " << at.second;
  }
}

TEST(RealNodelists, TheHistoryOfARealRepositoryIsTrueEditionByEdition) {
  TempDir dir;
  const std::string clone = cloneRealHistory(dir);
  if (clone.empty()) GTEST_SKIP() << "no real history or no git here";
  ProgramCall call;
  call.arguments = {"/T" + clone, "/Z21", "/F" + dir / "HISTORY.RES", "/J" + dir / "history.json",
                    "/W" + dir / "history.html", "/Q" + dir / "history.db"};
  call.directory = dir.path;
  const ProgramRun run = runProgram(call);
  ASSERT_EQ(run.code, 0) << run.console;
  const std::string document = readFile(dir / "history.json");
  expectValidJson(document, "zelka-history.schema.json");
  const nlohmann::json history = nlohmann::json::parse(document);
  expectSysopsOfTheEvents(history, dir / "history.db");
  // Paul Hayton, fsxNet's coordinator, ran 97 of its addresses.
  EXPECT_NE(readFile(dir / "HISTORY.RES").find("\r\nPaul_Hayton: 97 addresses, 2016-02-12 to 2026-08-21\r\n"),
            std::string::npos);
  // Checked against the repository by hand: the nine versions of its
  // README are no editions, and some weeks were published twice.
  EXPECT_EQ(history["skipped"], nlohmann::json::parse(R"({"unreadable":0,"not_edition":9,"no_base":0,"undated":0,
    "out_of_range":0,"crc":0,"republished":15})"));
  const nlohmann::json& editions = history["editions"];
  ASSERT_EQ(editions.size(), 413u);
  EXPECT_EQ(editions.front()["date"], "2016-02-12");
  EXPECT_EQ(editions.front()["counts"]["entries"], 9);
  const nlohmann::json& last = editions.back();
  EXPECT_EQ(last["date"], "2026-08-21");
  EXPECT_EQ(last["name"], "FSXNET.233");
  // The week before it had two more Down lines and two lines since changed.
  EXPECT_EQ(last["counts"]["entries"], 342);
  EXPECT_EQ(last["gone"], 2);
  EXPECT_EQ(last["new"], 0);
  EXPECT_EQ(last["changed"], 2);
  // Its 2016-2017 editions write telnet ports into INA ("INA:host:port"):
  // no host of them is IPv6.
  for (const nlohmann::json& edition : editions) {
    if (edition["date"].get<std::string>() < "2018") {
      EXPECT_EQ(edition["counts"]["protocols"]["IPv6"], 0) << edition["date"];
    }
  }
  // One number, three systems, with gaps between them.
  EXPECT_EQ(eventsOf(history, "21:1/104"),
            (std::vector<std::string>{"2016-02-12 new", "2016-08-26 changed", "2018-08-03 gone", "2018-09-28 back",
                                      "2022-04-29 gone", "2022-09-30 back", "2025-01-31 gone"}));
  // The week of 2026-03-20 gave net 3's numbers to one hub's system, and
  // the next week gave them back.
  const std::vector<std::string> hub = eventsOf(history, "21:3/100");
  EXPECT_NE(std::find(hub.begin(), hub.end(), "2026-03-20 reassigned"), hub.end());
  EXPECT_NE(std::find(hub.begin(), hub.end(), "2026-03-27 reassigned"), hub.end());
  const std::string report = readFile(dir / "HISTORY.RES");
  // 21:3/118 left with its bad port: its fault went with it, not mended.
  EXPECT_NE(report.find("\r\n2021-04-16 21:3/118 endpoint: port not from 0 to 65535 in IBN:74554; gone with its node "
                        "2021-08-20\r\n"),
            std::string::npos);
  EXPECT_NE(report.find("\r\n2026-08-21 FSXNET.233: 342 entries, +0 new, -2 gone, 2 changed, faults 2 (+0, -0, gone 0), "
                        "CRC ok\r\n"),
            std::string::npos);
  // Net 3's node 113 wrote its name with an HTML entity from 2025-10-17,
  // whose ";" made its line a comment, and wrote it plainly again on
  // 2025-11-07 (looked up in the commits around those dates).
  EXPECT_NE(report.find("\r\n2025-10-17 21:3/113 semicolon: a \";\" inside the line makes readers that take it for a comment, ZELKA among them, drop the line; "
                        "mended 2025-11-07\r\n"),
            std::string::npos);
  const auto entity = std::find_if(history["faults"].begin(), history["faults"].end(), [](const nlohmann::json& f) {
    return f["address"] == "21:3/113" && f["first"] == "2025-10-17";
  });
  ASSERT_NE(entity, history["faults"].end());
  EXPECT_EQ((*entity)["last"], "2025-10-31");
  EXPECT_EQ((*entity)["mended"], "2025-11-07");
  EXPECT_EQ((*entity)["line"], ",113,Pweck&#039;s_Retreat_BBS,Omaha_NE_USA,Dean_Lodge,-Unpublished-,300,INA:pwecksretreat.com,IBN");

  // The three documents agree: each edition's line of the report is made
  // of its JSON's members, each node the report lists has a row under its
  // id on the page and the same events in the JSON.
  const std::string page = readFile(dir / "history.html");
  size_t eventful = 0;
  for (const nlohmann::json& edition : editions) {
    std::string line = edition["date"].get<std::string>() + " " + edition["name"].get<std::string>() + ": " +
                       std::to_string(edition["counts"]["entries"].get<int>()) + " entries, +" +
                       std::to_string(edition["new"].get<int>()) + " new, -" +
                       std::to_string(edition["gone"].get<int>()) + " gone, ";
    if (edition["back"] != 0) line += std::string(1, '+') + std::to_string(edition["back"].get<int>()) + " back, ";
    const nlohmann::json& faults = edition["faults"];
    line += std::to_string(edition["changed"].get<int>()) + " changed, faults " +
            std::to_string(faults["count"].get<int>()) + " (+" + std::to_string(faults["new"].get<int>()) + ", -" +
            std::to_string(faults["mended"].get<int>()) + ", gone " + std::to_string(faults["gone"].get<int>()) +
            "), CRC ok";
    // A day of several versions says which it kept, and why.
    if (!edition["chosen_by"].is_null()) {
      std::string why = edition["chosen_by"].get<std::string>();
      std::replace(why.begin(), why.end(), '_', ' ');
      const size_t others = edition["others"].size();
      line += "; chosen by " + (why == "crc" ? std::string("CRC") : why) + " over " + std::to_string(others) +
              " other version" + (others == 1 ? "" : "s");
    }
    line += "\r\n";
    EXPECT_NE(report.find("\r\n" + line), std::string::npos) << line;
  }
  for (const nlohmann::json& node : history["nodes"]) {
    const nlohmann::json& events = node["events"];
    if (events.size() == 1 && events[0]["date"] == editions.front()["date"]) continue;
    ++eventful;
    const std::string address = node["address"].get<std::string>();
    std::string section = "\r\n" + address + "\r\n";
    for (const nlohmann::json& event : events)
      section += "  " + event["date"].get<std::string>() + " " + event["kind"].get<std::string>();
    const size_t at = report.find("\r\n" + address + "\r\n");
    ASSERT_NE(at, std::string::npos) << address;
    std::string listed = "\r\n" + address + "\r\n";
    const size_t end = report.find("\r\n\r\n", at + 2);
    for (size_t line = report.find("\r\n  ", at); line < end; line = report.find("\r\n  ", line + 2)) {
      const size_t kindEnd = report.find_first_of(" (:", line + 15);
      listed += report.substr(line + 2, kindEnd - line - 2);
    }
    EXPECT_EQ(listed, section);
    const std::string id = std::string(1, 'n') + address.substr(0, address.find(':')) + "-" +
                           address.substr(address.find(':') + 1, address.find('/') - address.find(':') - 1) + "-" +
                           address.substr(address.find('/') + 1);
    EXPECT_NE(page.find("<tr id=\"" + id + "\">"), std::string::npos) << id;
  }
  EXPECT_EQ(count(report, "\r\n21:"), eventful);
  EXPECT_EQ(count(page, "<tr id=\"n"), eventful);
}

}  // namespace
