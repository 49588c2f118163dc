// The comparison as JSON, through the real program: documents worked out by
// hand, checked against the schema, and in agreement with the report.
#include <gtest/gtest.h>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "nodelist/edition_crc.h"
#include "platform/files.h"
#include "test_support.h"

namespace {

using Json = nlohmann::json;

// Node 1 changed its name and flags, node 2 moved under hub 10, node 3 is
// new, node 7 left, Ugo moved from net 5 to net 6, and two systems of the
// same names left and came: no move. Byte 0x81 is a u with two dots in code
// page 437; a NUL ends the lines of nodes 3 and 4.
const std::vector<std::string> olderLines = {
    ";A Older : 00001",
    "Zone,2,Zone_Two,Capital,Ann,-Unpublished-,300,CM",
    "Host,5,Net_Five,Town,Bob,1-555-0100,300,CM",
    ",1,Alpha,Town,Carl,1-555-0101,300,CM",
    ",2,Beta,Town,Dora,1-555-0102,300,CM",
    std::string(",4,Delta,Town,Finn,1-555-0104,300,CM\0,old", 41),
    ",8,Twin,Town,Same_Name,1-555-0108,300,CM",
    ",9,Twin,Town,Same_Name,1-555-0109,300,CM",
    "Hub,10,Hub_Ten,Town,Eve,1-555-0110,300,CM",
    ",7,Seven,Town,Gus,1-555-0107,300,CM",
    ",20,Ugo_Point,Town,Ugo_M\x81ller,1-555-0120,300,CM",
    "Host,6,Net_Six,Village,Hal,1-555-0600,300,CM",
};
// Node 4 differs from the older edition only behind its NUL, so it must not count as changed. Node
// 20 differs in the case of its names and still has to be recognized as the system that left net
// 5. The lengths 41 and 39 are needed because a string built from a literal alone would end at the
// NUL.
const std::vector<std::string> newerLines = {
    ";A Newer",
    "Zone,2,Zone_Two,Capital,Ann,-Unpublished-,300,CM",
    "Host,5,Net_Five,Town,Bob,1-555-0100,300,CM",
    ",1,Alpha_BBS,Town,Carl,1-555-0101,300,CM,XA",
    std::string(",4,Delta,Town,Finn,1-555-0104,300,CM\0,new", 41),
    "Hub,10,Hub_Ten,Town,Eve,1-555-0110,300,CM",
    ",2,Beta,Town,Dora,1-555-0102,300,CM",
    std::string(",3,Gamma,Town,Jo,1-555-0103,300,CM\0tail", 39),
    "Host,6,Net_Six,Village,Hal,1-555-0600,300,CM",
    ",20,UGO_POINT,Village,ugo_m\x81ller,1-555-0620,300,CM",
    ",30,Twin,Village,Same_Name,1-555-0630,300,CM",
    ",31,Twin,Village,Same_Name,1-555-0631,300,CM",
};

// The CRC of the older edition's text after its first line.
int olderCrc() {
  // Starts at index 1 because the first line is the one that states the CRC. The CR LF of each
  // line belongs to the sum, so it is added here too.
  std::string body;
  for (size_t k = 1; k < olderLines.size(); ++k) body += olderLines[k] + "\r\n";
  return crc16(0, body);
}

// Zone 2 and region 0 are fixed, as the editions above have one Zone line and no Region line. The
// endpoints are empty because none of the lines has an Internet flag. For example, node(5, 3, ...)
// gets the address "2:5/3".
Json node(int net, int number, const std::string& line) {
  return {{"zone", 2},
          {"region", 0},
          {"net", net},
          {"node", number},
          {"address", "2:" + std::to_string(net) + "/" + std::to_string(number)},
          {"line", line},
          {"endpoints", Json::array()}};
}

// Built once, before the tests run. It calls olderCrc(), which reads olderLines, so it has to stay
// below that list: objects of one source file are initialized in the order they are defined.
const Json expected = [] {
  Json document = {
      {"program", "ZELKA 1.11"},
      {"newer",
       {{"name", "NEW.NL"}, {"path", "@/NEW.NL"}, {"date", "2001-09-10T01:46:40+00:00"},
        {"stated_date", nullptr}, {"day_number", nullptr}, {"source", "bare"},
        {"crc", nullptr}}},
      {"older",
       {{"name", "OLD.NL"}, {"path", "@/OLD.NL"}, {"date", "2001-09-09T01:46:40+00:00"},
        {"stated_date", nullptr}, {"day_number", nullptr}, {"source", "bare"},
        {"crc", {{"stated", 1}, {"computed", olderCrc()}}}}},
      {"range", {{"zone", 2}, {"region", 0}, {"net", 0}}},
  };
  // Byte 0x81 of the edition arrives in the JSON as the UTF-8 letter, and the case of the names
  // stays as each edition wrote it.
  const std::string ugoOld = ",20,Ugo_Point,Town,Ugo_M\u00fcller,1-555-0120,300,CM";
  const std::string ugoNew = ",20,UGO_POINT,Village,ugo_m\u00fcller,1-555-0620,300,CM";
  // New nodes stand in the order of the newer edition, and their lines end before the NUL: "tail"
  // of node 3 is gone.
  document["new"] = {node(5, 3, ",3,Gamma,Town,Jo,1-555-0103,300,CM"), node(6, 20, ugoNew),
                     node(6, 30, ",30,Twin,Village,Same_Name,1-555-0630,300,CM"),
                     node(6, 31, ",31,Twin,Village,Same_Name,1-555-0631,300,CM")};
  // These follow the order of the older edition, so 8 and 9 come before 7. Node 20 is listed here
  // and under the new nodes although it also counts as moved.
  document["excommunicated"] = {node(5, 8, ",8,Twin,Town,Same_Name,1-555-0108,300,CM"),
                                node(5, 9, ",9,Twin,Town,Same_Name,1-555-0109,300,CM"),
                                node(5, 7, ",7,Seven,Town,Gus,1-555-0107,300,CM"), node(5, 20, ugoOld)};
  // In the older edition node 2 stands above the Hub line, which gives hub 0; in the newer one it
  // stands below "Hub,10". Its line is the same in both, so it is missing from the changed lines.
  Json hub = node(5, 2, ",2,Beta,Town,Dora,1-555-0102,300,CM");
  hub["old_hub"] = 0;
  hub["new_hub"] = 10;
  document["hub_changes"] = {hub};
  // The flags field starts at the speed, so it reads "300,CM" against "300,CM,XA", while
  // flag_changes names just the flag that came. The number is not called reassigned although the
  // system's name changed; sysop and phone are the same.
  document["changed_lines"] = {
      {{"zone", 2},
       {"region", 0},
       {"net", 5},
       {"node", 1},
       {"address", "2:5/1"},
       {"old_line", ",1,Alpha,Town,Carl,1-555-0101,300,CM"},
       {"new_line", ",1,Alpha_BBS,Town,Carl,1-555-0101,300,CM,XA"},
       {"fields",
        {{"name", {{"old", "Alpha"}, {"new", "Alpha_BBS"}}}, {"flags", {{"old", "300,CM"}, {"new", "300,CM,XA"}}}}},
       {"flag_changes", {{"added", {"XA"}}, {"removed", Json::array()}}},
       {"reassigned", false},
       {"coordinator_change", false}},
  };
  // The pair matches on system and sysop name without regard to case; town and phone differ. The
  // Twin systems are left out, since two nodes that left and two that came share one pair of
  // names.
  document["moved"] = {{{"from", node(5, 20, ugoOld)}, {"to", node(6, 20, ugoNew)}}};
  return document;
}();

// Puts the two editions above into a folder of their own, together with the arguments that name
// them and choose zone 2. A test then passes only the switches it is about, and compares the
// result through document().
struct Folder : EditionPair {
  Folder() : EditionPair(newerLines, olderLines, {"/1NEW.NL", "/2OLD.NL", "/Z2"}) {}
  ProgramRun run(std::vector<std::string> arguments, size_t fileSizeLimit = 0) const {
    ProgramCall call;
    call.fileSizeLimit = fileSizeLimit;
    return EditionPair::run(std::move(arguments), call);
  }
  // The document with the folder written "@", as in the expected one.
  Json document(const std::string& text) const {
    Json parsed = Json::parse(text);
    for (const char* edition : {"newer", "older"}) {
      std::string path = parsed[edition]["path"];
      const std::string& folder = dir.path;
      // Only a path that begins with the folder is shortened, so "/tmp/x/NEW.NL" in folder
      // "/tmp/x" becomes "@/NEW.NL". Any other path stays as it is and makes the comparison fail
      // with the real path in view.
      if (path.rfind(folder, 0) == 0) path = std::string(1, '@').append(path, folder.size());
      parsed[edition]["path"] = path;
    }
    return parsed;
  }
};

// The document is the same whatever /X, /B and /D ask of the report.
TEST(Json, HoldsTheComparisonWhateverTheReportShows) {
  const std::vector<std::vector<std::string>> forms = {
      {"/B"}, {"/D"}, {"/B", "/D"}, {"/X", "/B"}, {"/X", "/D"}, {"/X", "/B", "/D"}};
  // Each form is copied, since the JSON switch is added to it, and gets a new folder, so that a
  // document left by an earlier form cannot be taken for this one's.
  for (std::vector<std::string> form : forms) {
    Folder folder;
    form.push_back("/Jout.json");
    const ProgramRun result = folder.run(form);
    ASSERT_EQ(result.code, 0) << result.console;
    const std::string text = readFile(folder.dir / "out.json");
    EXPECT_EQ(folder.document(text), expected) << form[0] << form.size() << "\n" << text;
    expectValidJson(text);
  }
}

TEST(Json, HoldsAnArrayForEachScanThatRan) {
  // The moved array needs both the new and the excommunicated scan: it is there in the third case
  // and absent from the first two. A scan that is switched off leaves no array at all, not an
  // empty one, as the last case shows.
  const struct {
    std::vector<std::string> switches;
    std::vector<std::string> arrays;
  } cases[] = {
      {{"/SNEW-"}, {"excommunicated", "hub_changes", "changed_lines"}},
      {{"/SEXC-", "/SHUB-"}, {"new", "changed_lines"}},
      {{"/SLIN-"}, {"new", "excommunicated", "hub_changes", "moved"}},
      {{"/SNEW-", "/SEXC-", "/SHUB-", "/SLIN-"}, {}},
  };
  for (const auto& c : cases) {
    Folder folder;
    std::vector<std::string> arguments = c.switches;
    arguments.insert(arguments.end(), {"/B", "/J-"});
    const ProgramRun result = folder.run(arguments);
    ASSERT_EQ(result.code, 0) << result.console;
    const Json document = folder.document(result.output);
    std::vector<std::string> arrays;
    // Only arrays at the top level are collected; the editions and the range are objects. Both
    // lists are sorted, so the order of names in the table above does not matter.
    for (const auto& [key, value] : document.items())
      if (value.is_array()) arrays.push_back(key);
    std::sort(arrays.begin(), arrays.end());
    std::vector<std::string> wanted = c.arrays;
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(arrays, wanted) << c.switches[0];
    for (const std::string& array : wanted) {
      // Of the moves only the presence is checked here; their content is compared where the whole
      // document is.
      if (array == "moved") continue;
      EXPECT_EQ(document[array], expected[array]) << array;
    }
    expectValidJson(result.output);
  }
}

// Every node of each section of the report is in the JSON, and nothing else.
TEST(Json, AgreesWithTheReport) {
  std::vector<std::string> newer{";A Newer", "Zone,3,Z"}, older{";A Older", "Zone,3,Z"};
  // The fixed seed gives the same two editions on each run, so a failure can be repeated. The
  // product wraps around, which is defined for unsigned numbers, and the upper bits are taken
  // because the low bits of such a generator repeat after few steps.
  unsigned seed = 77;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int net = 1; net <= 40; ++net) {
    std::string host = "Host,";
    host += std::to_string(net);
    newer.push_back(host);
    older.push_back(host);
    for (int number = 1; number <= 30; ++number) {
      // Numbers 10, 20 and 30 are hubs. When one edition lacks such a line, the nodes after it
      // fall under the hub before: without Hub 10, nodes 11 to 19 have hub 0 there and hub 10 in
      // the other edition. That is where the hub changes of this test come from.
      std::string line = number % 10 == 0 ? "Hub," : ",";
      line += std::to_string(number);
      line += ",Sys" + std::to_string(net) + ",City,Op" + std::to_string(number) + ",1-555,300,CM";
      const unsigned roll = next() % 10;
      // Roll 0 leaves the line out of the newer edition, so the node is excommunicated; roll 1
      // adds a flag, a changed line; roll 2 leaves it out of the older edition, a new node. Rolls
      // 3 to 9 put the same line in both.
      if (roll != 0) newer.push_back(roll == 1 ? line + ",XA" : line);
      if (roll != 2) older.push_back(line);
    }
  }
  TempDir dir;
  writeFile(dir / "NEW.NL", nodelistText(newer));
  writeFile(dir / "OLD.NL", nodelistText(older));
  // NEW.NL keeps the time at which it was just written, so setting this one back to 2001 makes it
  // the older file.
  setFileTime(dir / "OLD.NL", 1'000'000'000);
  const ProgramRun result = runProgram({{"/1NEW.NL", "/2OLD.NL", "/Z3", "/B", "/X", "/J-"}, dir.path, "", ""});
  ASSERT_EQ(result.code, 0) << result.console;
  const Json document = Json::parse(result.output);
  expectValidJson(result.output);
  const std::string report = readFile(dir / "ZELKA.RES");
  // Each section's node lines, as "net/node".
  const auto section = [&](const std::string& heading, const std::string& next) {
    // The closing heading is searched from the opening one on, so the same words further up are
    // not taken. If the opening heading is missing, substr throws and the test fails, instead of
    // comparing empty lists.
    const size_t from = report.find(heading), to = report.find(next, from);
    std::vector<std::string> nodes;
    const std::regex address("Net ([0-9]+), Node ([0-9]+)");
    // The text needs a variable of its own: the regex iterator keeps pointing into it throughout
    // the loop.
    const std::string text = report.substr(from, to - from);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), address); it != std::sregex_iterator(); ++it)
      nodes.push_back((*it)[1].str() + "/" + (*it)[2].str());
    return nodes;
  };
  const auto inJson = [&](const char* array) {
    std::vector<std::string> nodes;
    for (const Json& entry : document[array])
      nodes.push_back(std::to_string(entry["net"].get<int>()) + "/" + std::to_string(entry["node"].get<int>()));
    return nodes;
  };
  // The lists are compared as vectors, so the JSON must also have the report's order and number of
  // entries. Each section ends where the next heading begins, which ties these calls to the order
  // of sections in the report.
  EXPECT_EQ(inJson("new"), section("New nodes", "Excommunicated"));
  EXPECT_EQ(inJson("excommunicated"), section("Excommunicated", "Hub changes"));
  EXPECT_EQ(inJson("hub_changes"), section("Hub changes", "Changes in node lines"));
  EXPECT_EQ(inJson("changed_lines"), section("Changes in node lines", "\xFE\xFE Detailed"));
  // Two empty lists would agree as well, so make sure that there was something to compare.
  EXPECT_FALSE(document["new"].empty());
  EXPECT_FALSE(document["changed_lines"].empty());
}

// The path of each edition is the file opened as this system names it:
// absolute, each name as found on disk, a link in it kept.
TEST(Json, NamesEachEditionByTheFileOpened) {
  Folder folder;
  std::filesystem::create_directories(folder.dir / "in");
  // The link's target is relative to the folder "in", so "in/up" leads back to the folder of the
  // editions, and "in/up/old.nl" is OLD.NL.
  ASSERT_EQ(symlink("..", (folder.dir / "in/up").c_str()), 0);
  // Calls runProgram directly because Folder::run brings its own names for the editions. Both
  // names are typed in lower case; the document must show the upper case found on disk, drop the
  // "./" and keep "in/up" unresolved.
  const ProgramRun result =
      runProgram({{"/1./new.nl", "/2in/up/old.nl", "/Z2", "/B", "/J-"}, folder.dir.path, "", ""});
  ASSERT_EQ(result.code, 0) << result.console;
  const Json document = Json::parse(result.output);
  EXPECT_EQ(document["newer"]["path"], folder.dir.path + "/NEW.NL");
  EXPECT_EQ(document["older"]["path"], folder.dir.path + "/in/up/OLD.NL");
}

// Every node's FTN address, zone:net/node, whatever the range: the zone of
// the last Zone line above it in its own edition, the net of the nearest
// Zone, Region or Host line. The newer edition's longer head puts its lines
// elsewhere than the older's.
TEST(Json, GivesEveryNodeItsFtnAddress) {
  const std::vector<std::string> older = {
      "Zone,2,Z", ",5,Under_Zone", "Region,22,R", ",222,Under_Region", "Host,240,N", ",1,A", ",9,Gone",
  };
  std::vector<std::string> newer = {";S " + std::string(300, '-'), ";S"};
  // Every line but the last gets a flag, so each node that stays shows up as changed and its
  // address can be checked. The last one, node 9, is missing from the newer edition and is the one
  // that is gone.
  for (size_t k = 0; k + 1 < older.size(); ++k) newer.push_back(older[k] + ",XA");
  // After the two head lines, index 4 is the Region line, so node 6 goes in at the end of the
  // zone's own nodes. That moves the Host line to index 7, where node 223 then goes in below the
  // region. The two inserts cannot be swapped without new indexes.
  newer.insert(newer.begin() + 4, ",6,New_Under_Zone");
  newer.insert(newer.begin() + 7, ",223,New_Under_Region");
  newer.push_back(",2,New_In_Net");
  const auto addresses = [](const Json& array) {
    std::vector<std::string> found;
    for (const Json& entry : array) found.push_back(entry["address"]);
    return found;
  };
  // A Zone or Region line serves as net for the nodes right below it: node 5 is 2:2/5 and node 222
  // is 2:22/222, and the line itself is node 0. With /R22 and /N240 the Zone line lies outside the
  // range, yet the addresses must still begin with 2.
  const struct {
    const char* range;
    std::vector<std::string> changed, fresh, gone;
  } cases[] = {
      {"/Z2",
       {"2:2/0", "2:2/5", "2:22/0", "2:22/222", "2:240/0", "2:240/1"},
       {"2:2/6", "2:22/223", "2:240/2"},
       {"2:240/9"}},
      {"/R22", {"2:22/0", "2:22/222", "2:240/0", "2:240/1"}, {"2:22/223", "2:240/2"}, {"2:240/9"}},
      {"/N240", {"2:240/0", "2:240/1"}, {"2:240/2"}, {"2:240/9"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeEditionPair(dir, newer, older);
    const ProgramRun result = runProgram({{"/1NEW.NL", "/2OLD.NL", c.range, "/B", "/J-"}, dir.path, "", ""});
    ASSERT_EQ(result.code, 0) << result.console;
    const Json document = Json::parse(result.output);
    EXPECT_EQ(addresses(document["changed_lines"]), c.changed) << c.range;
    EXPECT_EQ(addresses(document["new"]), c.fresh) << c.range;
    EXPECT_EQ(addresses(document["excommunicated"]), c.gone) << c.range;
    expectValidJson(result.output);
  }
  // Before any Zone line the zone is 0.
  TempDir dir;
  writeEditionPair(dir, {"Region,22,R", ",222,A", ",223,B"}, {"Region,22,R", ",222,A"});
  const ProgramRun result = runProgram({{"/1NEW.NL", "/2OLD.NL", "/R22", "/B", "/J-"}, dir.path, "", ""});
  ASSERT_EQ(result.code, 0) << result.console;
  EXPECT_EQ(addresses(Json::parse(result.output)["new"]), std::vector<std::string>{"0:22/223"});
}

TEST(Json, TheSampleComparisonMatchesTheSchema) {
  TempDir dir;
  // The samples are copied, so that setting a file's time and writing the report happen in the
  // test's folder and not among the sources.
  for (const char* name : {"NODELIST.343", "NODELIST.350"}) {
    writeFile(dir / name, readFile(std::string(ZELKA_SOURCE_DIR) + "/samples/" + name));
  }
  setFileTime(dir / "NODELIST.343", 1'000'000'000);
  const ProgramRun result =
      runProgram({{"/1NODELIST.350", "/2NODELIST.343", "/Z77", "/B", "/D", "/E", "/J-"}, dir.path, "", ""});
  ASSERT_EQ(result.code, 0) << result.console;
  const Json document = Json::parse(result.output);
  // Stargazer, and the three lines of net 702, which moved to Region 71.
  EXPECT_EQ(document["moved"].size(), 4u);
  EXPECT_EQ(document["net_moves"].size(), 1u);
  EXPECT_EQ(document["newer"]["stated_date"], "2026-12-16");
  EXPECT_EQ(document["newer"]["crc"]["computed"], document["newer"]["crc"]["stated"]);
  expectValidJson(result.output);
}

TEST(Json, StandardOutputHoldsTheDocumentAlone) {
  // The switch without a name, with a dash and in lower case all mean standard output. Parsing it
  // whole is the check that nothing else was printed there, as the parser rejects any text before
  // or after the document.
  for (const char* key : {"/J", "/J-", "/j-"}) {
    Folder folder;
    const ProgramRun result = folder.run({"/B", key});
    ASSERT_EQ(result.code, 0) << result.console;
    EXPECT_EQ(folder.document(result.output), expected) << key;
    EXPECT_EQ(result.output.back(), '\n');
    EXPECT_NE(readFile(folder.dir / "ZELKA.RES").find("Brief Report"), std::string::npos);
  }
}

TEST(Json, APathNamingANodelistOrTheReportIsRefused) {
  // The names differ from those on disk in case or by a "./" and must still be recognized as the
  // same file. An "@" in a message stands for the test's folder.
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {"/Jnew.nl", "JSON file new.nl would overwrite nodelist file @/NEW.NL\n"},
      {"/J./OLD.NL", "JSON file ./OLD.NL would overwrite nodelist file @/OLD.NL\n"},
      {"/Jzelka.res", "JSON file zelka.res would overwrite report file ZELKA.RES\n"},
  };
  for (const auto& c : cases) {
    Folder folder;
    writeFile(folder.dir / "ZELKA.RES", "last week's report\r\n");
    const ProgramRun result = folder.run({"/B", "/FZELKA.RES", c.json});
    EXPECT_EQ(result.code, 5) << c.json;
    std::string message = c.message;
    // The third message has no "@", and replace would throw at a position that was not found,
    // hence the test before it.
    if (message.find('@') != std::string::npos) message.replace(message.find('@'), 1, folder.dir.path);
    EXPECT_NE(result.console.find(message), std::string::npos) << c.json << ": " << result.console;
    // The refusal has to come before any output is opened, so both the old report and the nodelist
    // keep their content.
    EXPECT_EQ(readFile(folder.dir / "ZELKA.RES"), "last week's report\r\n");
    EXPECT_EQ(readFile(folder.dir / "NEW.NL"), nodelistText(newerLines));
  }
  // The same folder and name are the same file, though none stands there
  // yet: the report's default place, and the JSON named in the same folder.
  Folder fresh;
  const ProgramRun result = fresh.run({"/B", "/JZELKA.RES"});
  EXPECT_EQ(result.code, 5) << result.console;
  EXPECT_NE(result.console.find("JSON file ZELKA.RES would overwrite report file " + fresh.dir.path + "/ZELKA.RES\n"),
            std::string::npos)
      << result.console;
  EXPECT_FALSE(fileExists(fresh.dir / "ZELKA.RES"));
}

// A JSON file that cannot be written in whole leaves the previous one.
TEST(Json, AFullDiskIsAWriteErrorThatLeavesTheLastDocument) {
  Folder device;
  const ProgramRun full = device.run({"/B", "/J/dev/full"});
  EXPECT_EQ(full.code, 3);
  EXPECT_NE(full.console.find("Error writing file \"/dev/full\": No space left on device\nERROR! Aborting ZELKA\n"),
            std::string::npos)
      << full.console;

  Folder limited;
  writeFile(limited.dir / "OUT.JSON", "last week's document\n");
  const ProgramRun result = limited.run({"/X", "/B", "/Jout.json", "/F/dev/null"}, 1200);
  EXPECT_EQ(result.code, 3) << result.console;
  EXPECT_NE(result.console.find("Error writing file \"out.json\": File too large\n"), std::string::npos) << result.console;
  EXPECT_EQ(readFile(limited.dir / "OUT.JSON"), "last week's document\n");
  EXPECT_EQ(filesIn(limited.dir.path), (std::vector<std::string>{"NEW.NL", "OLD.NL", "OUT.JSON"}));
}

// A document for a file that cannot be written aside (here the process's
// standard output, by its name) is held whole: a run stopped after more
// than a block of it writes none of it, and one that completes writes all.
TEST(Json, ADocumentThatCannotBeWrittenAsideIsWrittenWholeOrNotAtAll) {
  std::vector<std::string> newer{";A Newer", "Zone,2,Zone_Two,Capital,Ann,-Unpublished-,300,CM"};
  // Copied before the loop adds the nodes, so all 3000 of them are new.
  const std::vector<std::string> older = newer;
  for (int number = 1; number <= 3000; ++number) {
    std::string line(",");
    line += std::to_string(number);
    line += ",System_Number_" + std::to_string(number) + ",Town,Sysop_Number_" + std::to_string(number);
    line += ",1-555-0101,300,CM";
    newer.push_back(line);
  }
  TempDir dir;
  writeFile(dir / "NEW.NL", nodelistText(newer));
  writeFile(dir / "OLD.NL", nodelistText(older));
  setFileTime(dir / "OLD.NL", 1'000'000'000);
  ProgramCall call{{"/1NEW.NL", "/2OLD.NL", "/Z2", "/B", "/J/dev/stdout"}, dir.path, "", ""};
  call.binary = ZELKA_STOPPED_BINARY;
  // The stop comes at the array after the new nodes, when the bulk of the document has already
  // been produced. Output passed on block by block would have reached standard output by then.
  call.environment = {{"ZELKA_STOP_AT", "excommunicated"}, {"ZELKA_STOP_BY", std::to_string(SIGINT)}};
  const ProgramRun stopped = runProgram(call);
  // 128 plus the signal's number is the usual exit code for a run ended by a signal.
  EXPECT_EQ(stopped.code, 128 + SIGINT) << stopped.console;
  EXPECT_EQ(stopped.output.size(), 0u);  // not even a first block
  // Without these variables the same binary runs to its end, so the two runs differ in nothing but
  // the stop.
  call.environment.clear();
  const ProgramRun whole = runProgram(call);
  ASSERT_EQ(whole.code, 0) << whole.console;
  // That is over 100 bytes for each of the 3000 nodes, and it confirms that the document is far
  // too long to have passed as one small block.
  ASSERT_GT(whole.output.size(), 300'000u);
  const Json document = Json::parse(whole.output);
  EXPECT_EQ(document["new"].size(), 3000u);
  expectValidJson(whole.output);
}

// A new node whose line of 683 characters is read in three pieces: the
// tail pieces stand as entries of the Host line before it, and are
// compared with it. Their endpoints and system are not the line's: the
// JSON gives none for them, and the explained sections, which read whole
// lines, see no internet change.
TEST(Json, APieceOfALongerLineCarriesNoEndpointsAndNoSystemVerdict) {
  std::string flags;
  for (int k = 0; k < 40; ++k) flags += ",IBN:h" + std::to_string(k) + ".example";
  const std::string head = ",7,Long_Flags,Town,Ivy,1-555-0107,300";
  const std::string longLine = head + flags + std::string(683 - head.size() - flags.size(), 'x');
  ASSERT_EQ(longLine.size(), 683u);
  const std::vector<std::string> older = {";A Older", "Zone,2,Zone_Two,Capital,Ann,-Unpublished-,300,CM",
                                          "Host,5,Net_Five,Town,Bob,1-555-0100,300,CM,IBN:host.example"};
  std::vector<std::string> newer = older;
  newer.push_back(longLine);
  const EditionPair pair(newer, older);
  const ProgramRun result = pair.run({"/Z2", "/B", "/E", "/J-"});
  ASSERT_EQ(result.code, 0) << result.console;
  const Json document = Json::parse(result.output);
  expectValidJson(result.output);
  const Json& changed = document["changed_lines"];
  ASSERT_EQ(changed.size(), 2u) << changed;
  for (const Json& piece : changed) {
    EXPECT_EQ(piece["address"], "2:5/0");
    EXPECT_FALSE(piece.contains("endpoints")) << piece;
    EXPECT_FALSE(piece.contains("reassigned")) << piece;
  }
  EXPECT_EQ(document["new"].size(), 1u);
  const std::string report = readFile(pair.dir / "ZELKA.RES");
  EXPECT_NE(report.find("\xFE Internet address changes in nodelist NEW.NL in comparison with nodelist OLD.NL:\r\n"
                        "\r\nNo matching entries found\r\n"),
            std::string::npos)
      << report;
}

}  // namespace
