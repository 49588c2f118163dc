// The explained report (/E) and what the JSON says a change means, through
// the real program: a pair of editions worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "nodelist/edition_crc.h"
#include "test_support.h"

namespace {

using Json = nlohmann::json;

// Net 50 holds a line for each form of an endpoint; net 51 is only in the
// older edition.
const std::vector<std::string> olderLines = {
    "Zone,5,Zone_Five,Capital,Ann_Lee,-Unpublished-,300,CM",
    "Host,50,Net_Fifty,Town,Bob_Ray,-Unpublished-,300,CM,IBN",
    ",1,Plain,Town,Cy_Dee,1-555-0001,300,CM,IBN",
    ",2,bbs.two.example,Town,Di_Fox,1-555-0002,300,CM,IBN",
    ",3,Three,Town,Ed_Gil,1-555-0003,300,CM,IBN,INA:three.example",
    ",4,Four,Town,Flo_Hay,1-555-0004,300,XA,CM,V34",
    ",5,Five,Town,Gus_Ink,1-555-0005,300,CM,ITN:2323",
    ",6,Six,Town,Hal_Joy,1-555-0006,300,CM,IBN:six.example",
    ",7,Seven,Town,Ida_Kay,1-555-0007,300,CM,IBN:[2001:db8::7]:24555",
    ",8,Eight,Town,Jo_Lum,1-555-0008,300,CM,IBN:eight.example:24556",
    "Down,9,Nine,Town,Kit_Moe,1-555-0009,300",
    "Host,51,Net_Fifty_One,Village,Lu_Nye,-Unpublished-,300,CM",
    ",1,Gone_Away,Village,Max_Orr,-Unpublished-,300,CM,IBN:gone.example",
};
// Node 1 gives a port of its own, 2 repeats a flag, 3 gains telnet, 4 only
// reorders its flags, 5 went to another system, 6 changes only letter case,
// 7 moves its IPv6 port, 8 gains an IFC whose port is too large, 9 gains a
// flag, 10 is new.
const std::vector<std::string> newerLines = {
    "Zone,5,Zone_Five,Capital,Ann_Lee,-Unpublished-,300,CM",
    "Host,50,Net_Fifty,Town,Bob_Ray,-Unpublished-,300,CM,IBN",
    ",1,Plain,Town,Cy_Dee,1-555-0001,300,CM,IBN:24555",
    ",2,bbs.two.example,Town,Di_Fox,1-555-0002,300,CM,IBN,IBN",
    ",3,Three,Town,Ed_Gil,1-555-0003,300,CM,IBN,ITN,INA:three.example",
    ",4,Four,Town,Flo_Hay,1-555-0004,300,V34,CM,XA",
    ",5,Fifth,Town,Nat_Pry,1-555-0050,300,CM,ITN:2323",
    ",6,Six,Town,hal_joy,1-555-0006,300,CM,IBN:SIX.example",
    ",7,Seven,Town,Ida_Kay,1-555-0007,300,CM,IBN:[2001:db8::7]:24556",
    ",8,Eight,Town,Jo_Lum,1-555-0008,300,CM,IBN:eight.example:24556,IFC:eight.example:99999",
    "Down,9,Nine,Town,Kit_Moe,1-555-0009,300,XA",
    ",10,New_Node,Town,Oz_Quill,-Unpublished-,300,CM,IVM:vm.example",
};

const std::string comparison = " in nodelist NEW.NL in comparison with nodelist OLD.NL";

// Builds the brief report from the same lines the editions are made of. The Zone line has index 0
// and the Host line index 1, so node n of net 50 stands at n + 1: node 1 at 2, node 9 at 10. The
// loop covers nodes 1 to 9 since each of them differs between the editions, node 4 just in the
// order of its flags. Node 10 is in the newer edition alone and belongs to the new nodes.
std::string briefReport() {
  std::string text = "\n\xFE Changes in node lines" + comparison + "\n\n\xFE\xFE Brief Report (node lines only):\n\n";
  for (int node = 1; node <= 9; ++node) {
    text += "Zone 5, Net 50, Node " + std::to_string(node) + "\nOld Entry: " + olderLines[node + 1] +
            "\nNew Entry: " + newerLines[node + 1] + "\n";
  }
  return text;
}

// Net 50 grows from 10 entries to 11, its Host line included. Its Internet count of 6 takes in
// nodes 2, 3, 6, 7, 8 and 10: node 2 has its host from its name, while the Host line and nodes 1
// and 5 have a protocol flag but no host and do not count. The net left unlisted is that of the
// Zone line, which still counts in the total: 1 + 11 = 12 against 1 + 10 + 2 = 13, hence -1.
const std::string explainedSections =
    "\n\xFE Summary by net for nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
    "Zone 5, Net 50: Entries 11 (+1), Down 1 (0), Hold 0 (0), Pvt 0 (0), Hub 0 (0), CM 10 (+1), Internet 6 (+1)\n"
    "Zone 5, Net 51: Entries 0 (-2), Down 0 (0), Hold 0 (0), Pvt 0 (0), Hub 0 (0), CM 0 (-2), Internet 0 (-1), "
    "net gone\n"
    "Total: Entries 12 (-1), Down 1 (0), Hold 0 (0), Pvt 0 (0), Hub 0 (0), CM 11 (-1), Internet 6 (0)\n"
    "1 net without change is not listed\n"
    "\n\xFE Nodes moved in nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
    "No matching entries found\n";

// These sections rest on the line scan. A port left out takes the protocol's default, 24554 for
// IBN and 23 for ITN; node 8's 99999 is out of range and gives way to 60179. Node 3 has its host
// from INA, for both of its protocols. Node 2's repeated flag and node 6's change of letter case
// leave the endpoints as they were, so neither is listed.
const std::string internetAndNumbers =
    "\n\xFE New coordinators in nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
    "No matching entries found\n"
    "\n\xFE Internet address changes in nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
    "Zone 5, Net 50, Node 1: Old Endpoints: IBN no host:24554   New Endpoints: IBN no host:24555\n"
    "Zone 5, Net 50, Node 3: Old Endpoints: IBN three.example:24554   New Endpoints: IBN three.example:24554, "
    "ITN three.example:23\n"
    "Zone 5, Net 50, Node 7: Old Endpoints: IBN [2001:db8::7]:24555   New Endpoints: IBN [2001:db8::7]:24556\n"
    "Zone 5, Net 50, Node 8: Old Endpoints: IBN eight.example:24556   New Endpoints: IBN eight.example:24556, "
    "IFC eight.example:60179\n"
    "\n\xFE Node numbers given to another system in nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
    "Zone 5, Net 50, Node 5: Old System: Five, Sysop: Gus_Ink   New System: Fifth, Sysop: Nat_Pry\n";

// Node 2's doubled flag and node 8's new port above 65535 are the new
// faults; the older edition already had the protocol flags without a host
// of the Host line and nodes 1 and 5.
const std::string faultsSection =
    "\n\xFE Faults new in nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
    "Zone 5, Net 50, Node 2, Line 4: flag given twice: IBN\n"
    "Zone 5, Net 50, Node 8, Line 10: port not from 0 to 65535 in IFC:eight.example:99999\n"
    "3 faults that nodelist OLD.NL already had are not listed\n";

// Puts the whole report together for a run with or without the line scan. Without it, the brief
// report and the sections on coordinators, endpoints and reassigned numbers drop out, while the
// summary, the moves and the faults stay. newerLines[11] is node 10; olderLines[11] and
// olderLines[12] are the Host line and node 1 of net 51.
std::string expectedReport(bool lines) {
  std::string text = "\n\xFE New nodes" + comparison +
                     ":\n\n"
                     "Zone 5, Net 50, Node 10, Entry:" +
                     newerLines[11] + "\n\n\xFE Excommunicated nodes" + comparison +
                     ":\n\n"
                     "Zone 5, Net 51, Node 0, Entry:" +
                     olderLines[11] + "\nZone 5, Net 51, Node 1, Entry:" + olderLines[12] + "\n\n\xFE Hub changes for nodes" +
                     comparison + ":\n\nNo matching entries found\n";
  if (lines) text += briefReport();
  text += explainedSections;
  if (lines) text += internetAndNumbers;
  text += faultsSection;
  // The range text for a zone ends in a space. The header is compared to the byte, so that space
  // has to stay.
  return reportHeader("NEW.NL", "Mon Sep 10 01:46:40 2001", "OLD.NL", "Sun Sep 09 01:46:40 2001", false, "Zone 5 ") +
         crlf(text);
}

// A null host becomes JSON null, the form for a protocol flag that no host can be found for. Both
// branches are made Json because the conditional needs one type, and a null char pointer must not
// reach the conversion from a string.
Json endpoint(const char* protocol, const char* host, int port) {
  return {{"protocol", protocol}, {"host", host ? Json(host) : Json(nullptr)}, {"port", port}};
}

// The JSON library reads a braced list as an object when its items are all pairs that begin with a
// string, and that is how these nested braces become members. The address holds zone, net and node
// but no region.
Json node(int net, int number, const std::string& line, Json endpoints) {
  return {{"zone", 5},
          {"region", 0},
          {"net", net},
          {"node", number},
          {"address", "5:" + std::to_string(net) + "/" + std::to_string(number)},
          {"line", line},
          {"endpoints", std::move(endpoints)}};
}

// A changed line of net 50; `meaning` holds its fields and what they mean.
Json changed(int number, Json meaning) {
  Json line = {{"zone", 5},
               {"region", 0},
               {"net", 50},
               {"node", number},
               {"address", "5:50/" + std::to_string(number)},
               {"old_line", olderLines[static_cast<size_t>(number) + 1]},
               {"new_line", newerLines[static_cast<size_t>(number) + 1]}};
  line.update(meaning);
  return line;
}

Json flagsField(const char* older, const char* newer) { return {{"flags", {{"old", older}, {"new", newer}}}}; }

// Both members are arrays, empty where nothing was gained or lost. A single string in braces, as
// in flagChanges({"XA"}, none), becomes an array of one.
Json flagChanges(Json added, Json removed) { return {{"added", std::move(added)}, {"removed", std::move(removed)}}; }

// The entries offering IBN, IFC, ITN, IFT, IVM and IPv6.
Json protocols(int ibn = 0, int ifc = 0, int itn = 0, int ift = 0, int ivm = 0, int ipv6 = 0) {
  return {{"IBN", ibn}, {"IFC", ifc}, {"ITN", itn}, {"IFT", ift}, {"IVM", ivm}, {"IPv6", ipv6}};
}

Json counts(int entries, int down, int cm, int internet, Json offered = protocols()) {
  return {{"entries", entries}, {"down", down}, {"hold", 0},        {"pvt", 0},
          {"hub", 0},           {"cm", cm},     {"internet", internet}, {"protocols", std::move(offered)}};
}

// An explicit array, since a default Json is null and would not equal the [] of the document.
const Json none = Json::array();

// What a line carries depends on what differs. flag_changes stays for node 4, with two empty
// arrays, as its flags were just reordered; node 5 kept its flags and has no such member.
// endpoints is there where the endpoints differ: node 6 writes its host in other letters, which is
// one flag lost and one gained but the same endpoint. Node 2's second IBN counts as added although
// the flag was there before. Node 7's host is given without the brackets it has in the line.
Json expectedLines() {
  return Json::array({
      changed(1, {{"fields", flagsField("300,CM,IBN", "300,CM,IBN:24555")},
                  {"flag_changes", flagChanges({"IBN:24555"}, {"IBN"})},
                  {"endpoints", {{"old", {endpoint("IBN", nullptr, 24554)}}, {"new", {endpoint("IBN", nullptr, 24555)}}}},
                  {"reassigned", false}, {"coordinator_change", false}}),
      changed(2, {{"fields", flagsField("300,CM,IBN", "300,CM,IBN,IBN")},
                  {"flag_changes", flagChanges({"IBN"}, none)},
                  {"reassigned", false}, {"coordinator_change", false}}),
      changed(3, {{"fields", flagsField("300,CM,IBN,INA:three.example", "300,CM,IBN,ITN,INA:three.example")},
                  {"flag_changes", flagChanges({"ITN"}, none)},
                  {"endpoints",
                   {{"old", {endpoint("IBN", "three.example", 24554)}},
                    {"new", {endpoint("IBN", "three.example", 24554), endpoint("ITN", "three.example", 23)}}}},
                  {"reassigned", false}, {"coordinator_change", false}}),
      changed(4, {{"fields", flagsField("300,XA,CM,V34", "300,V34,CM,XA")},
                  {"flag_changes", flagChanges(none, none)},
                  {"reassigned", false}, {"coordinator_change", false}}),
      changed(5, {{"fields", {{"name", {{"old", "Five"}, {"new", "Fifth"}}}, {"sysop", {{"old", "Gus_Ink"}, {"new", "Nat_Pry"}}},
                              {"phone", {{"old", "1-555-0005"}, {"new", "1-555-0050"}}}}},
                  {"reassigned", true}, {"coordinator_change", false}}),
      changed(6, {{"fields",
                   {{"sysop", {{"old", "Hal_Joy"}, {"new", "hal_joy"}}},
                    {"flags", {{"old", "300,CM,IBN:six.example"}, {"new", "300,CM,IBN:SIX.example"}}}}},
                  {"flag_changes", flagChanges({"IBN:SIX.example"}, {"IBN:six.example"})},
                  {"reassigned", false}, {"coordinator_change", false}}),
      changed(7, {{"fields", flagsField("300,CM,IBN:[2001:db8::7]:24555", "300,CM,IBN:[2001:db8::7]:24556")},
                  {"flag_changes", flagChanges({"IBN:[2001:db8::7]:24556"}, {"IBN:[2001:db8::7]:24555"})},
                  {"endpoints",
                   {{"old", {endpoint("IBN", "2001:db8::7", 24555)}}, {"new", {endpoint("IBN", "2001:db8::7", 24556)}}}},
                  {"reassigned", false}, {"coordinator_change", false}}),
      changed(8, {{"fields",
                   flagsField("300,CM,IBN:eight.example:24556", "300,CM,IBN:eight.example:24556,IFC:eight.example:99999")},
                  {"flag_changes", flagChanges({"IFC:eight.example:99999"}, none)},
                  {"endpoints",
                   {{"old", {endpoint("IBN", "eight.example", 24556)}},
                    {"new", {endpoint("IBN", "eight.example", 24556), endpoint("IFC", "eight.example", 60179)}}}},
                  {"reassigned", false}, {"coordinator_change", false}}),
      changed(9, {{"fields", flagsField("300", "300,XA")}, {"flag_changes", flagChanges({"XA"}, none)}, {"reassigned", false}, {"coordinator_change", false}}),
  });
}

Json expectedSummary() {
  return {{"nets",
           {{{"zone", 5},
             {"region", 0},
             {"net", 0},
             {"address", "5:5/0"},
             {"newer", counts(1, 0, 1, 0)},
             {"older", counts(1, 0, 1, 0)}},
            {{"zone", 5},
             {"region", 0},
             {"net", 50},
             {"address", "5:50/0"},
             // Newer: IBN with a host of its own (6, 7, 8) or of its
             // system name (2) or INA (3), IFC (8), ITN (3: 5 names a
             // port only), IVM (10), IPv6 (7).
             {"newer", counts(11, 1, 10, 6, protocols(5, 1, 1, 0, 1, 1))},
             {"older", counts(10, 1, 9, 5, protocols(5, 0, 0, 0, 0, 1))}},
            {{"zone", 5},
             {"region", 0},
             {"net", 51},
             {"address", "5:51/0"},
             {"newer", nullptr},
             {"older", counts(2, 0, 2, 1, protocols(1))}}}},
          {"total",
           {{"newer", counts(12, 1, 11, 6, protocols(5, 1, 1, 0, 1, 1))},
            {"older", counts(13, 1, 12, 6, protocols(6, 0, 0, 0, 0, 1))}}}};
}

struct Folder : EditionPair {
  Folder() : EditionPair(newerLines, olderLines, {"/1NEW.NL", "/2OLD.NL", "/Z5"}) {}
};

// Checks report, console and JSON of one run against the lines above. /J- writes the JSON to
// standard output, apart from the console text, so it can be parsed as it is. The small e shows
// that the letter case of the key does not matter.
TEST(ExplainedReport, SaysWhatEachChangeMeansInTheReportAndTheJson) {
  Folder folder;
  const ProgramRun result = folder.run({"/B", "/e", "/J-"});
  ASSERT_EQ(result.code, 0) << result.console;
  EXPECT_EQ(folder.report(), expectedReport(true));
  EXPECT_NE(result.console.find("Looking for node lines changes in nodelist NEW.NL...\n"
                                "Explaining changes in nodelist NEW.NL...\nZELKA successfully completed\n"),
            std::string::npos)
      << result.console;
  const Json document = Json::parse(result.output);
  // IVM without a port takes its default, 3141.
  EXPECT_EQ(document["new"],
            Json::array({node(50, 10, newerLines[11], {endpoint("IVM", "vm.example", 3141)})}));
  // A node that left is described by its older line, endpoints included. Net 51's Host line has no
  // protocol flag, so its endpoints are an empty array and not a missing member.
  EXPECT_EQ(document["excommunicated"],
            Json::array({node(51, 0, olderLines[11], none),
                         node(51, 1, olderLines[12], {endpoint("IBN", "gone.example", 24554)})}));
  EXPECT_EQ(document["hub_changes"], none);
  EXPECT_EQ(document["changed_lines"], expectedLines());
  EXPECT_EQ(document["moved"], none);
  EXPECT_EQ(document["summary"], expectedSummary());
  expectValidJson(result.output);
}

// A changed line's members stand in their order, those that are not always
// there included, from line to line.
TEST(ExplainedReport, KeepsTheMembersOfAChangedLineInOrder) {
  Folder folder;
  const ProgramRun result = folder.run({"/B", "/J-"});
  ASSERT_EQ(result.code, 0) << result.console;
  // Json keeps members sorted by name and so cannot show their order; ordered_json keeps them as
  // they stand in the text.
  const nlohmann::ordered_json document = nlohmann::ordered_json::parse(result.output);
  // k is the place in changed_lines, one less than the node number: 0 is node 1, 4 is node 5 and 6
  // is node 7.
  const auto keysOf = [&](size_t k) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : document["changed_lines"][k].items()) keys.push_back(key);
    return keys;
  };
  const std::vector<std::string> head = {"zone", "region", "net", "node", "address", "old_line", "new_line", "fields"};
  const auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> keys = head;
    keys.insert(keys.end(), tail.begin(), tail.end());
    return keys;
  };
  EXPECT_EQ(keysOf(0), with({"flag_changes", "endpoints", "reassigned", "coordinator_change"}));
  EXPECT_EQ(keysOf(1), with({"flag_changes", "reassigned", "coordinator_change"}));
  EXPECT_EQ(keysOf(4), with({"reassigned", "coordinator_change"}));
  EXPECT_EQ(keysOf(6), with({"flag_changes", "endpoints", "reassigned", "coordinator_change"}));
  std::vector<std::string> nodeKeys;
  for (const auto& [key, value] : document["new"][0].items()) nodeKeys.push_back(key);
  EXPECT_EQ(nodeKeys, (std::vector<std::string>{"zone", "region", "net", "node", "address", "line", "endpoints"}));
}

// The explained sections read the same whatever /X, /B and /D ask of the
// rest; without the line scan, only the summary by net is left.
TEST(ExplainedReport, StandsAsItIsBesideEveryFormAndGoesWithoutTheLineScan) {
  // The first form names its type because the loop deduces the element type from it; a bare inner
  // list gives nothing to deduce from.
  for (const std::vector<std::string>& form :
       {std::vector<std::string>{"/X", "/B", "/E"}, {"/D", "/E"}, {"/X", "/B", "/D", "/E"}}) {
    Folder folder;
    ASSERT_EQ(folder.run(form).code, 0);
    const std::string report = folder.report();
    // The text runs from the summary to the end of the report, so this also shows that nothing
    // follows the faults. Even under /X the endpoints and systems are written in full.
    EXPECT_EQ(report.substr(report.find("\r\n\xFE Summary by net")), crlf(explainedSections + internetAndNumbers + faultsSection))
        << form[0];
  }
  Folder folder;
  const ProgramRun result = folder.run({"/SLIN-", "/E", "/J-"});
  ASSERT_EQ(result.code, 0) << result.console;
  EXPECT_EQ(folder.report(), expectedReport(false));
  const Json document = Json::parse(result.output);
  // The member is left out altogether, while a scan that ran and found nothing gives an empty
  // array, as hub_changes does in the first test.
  EXPECT_FALSE(document.contains("changed_lines"));
  EXPECT_EQ(document["summary"], expectedSummary());
  expectValidJson(result.output);
}

// Without /E nothing of it is there.
TEST(ExplainedReport, IsAbsentWithoutItsKey) {
  Folder folder;
  const ProgramRun result = folder.run({"/B", "/J-"});
  ASSERT_EQ(result.code, 0) << result.console;
  EXPECT_EQ(folder.report().find("Summary by net"), std::string::npos);
  EXPECT_EQ(result.console.find("Explaining"), std::string::npos);
  EXPECT_FALSE(Json::parse(result.output).contains("summary"));
}

}  // namespace

namespace {

// Node 1's phone and node 3's doubled flag are old faults, node 3's line
// moved down by one; the rest of net 30 is new this week, and the newer
// edition states a CRC it fails.
const std::vector<std::string> olderFaulty = {
    ";A Older",
    "Zone,3,Zone_Three,Capital,Ann,-Unpublished-,300,CM",
    "Host,30,Net_Thirty,Town,Bob,-Unpublished-,300,CM",
    ",1,One,Town,Cy,555 0001,300,CM",
    ",2,Two,Town,Di,1-555-0002,300,CM",
    ",3,Three,Town,Ed,1-555-0003,300,CM,CM",
};
const std::vector<std::string> newerFaulty = {
    ";A Newer : 12345",
    "Zone,3,Zone_Three,Capital,Ann,-Unpublished-,300,CM",
    "Host,30,Net_Thirty,Town,Bob,-Unpublished-,300,CM",
    ";S A comment that moves the lines below it",
    ",1,One,Town,Cy,555 0001,300,CM",
    ",2,Two,Town,Di,1-555-0002,300,CM",
    ",3,Three,Town,Ed,1-555-0003,300,CM,CM",
    "Hubb,4,Four,Town,Flo,1-555-0004,300,CM",
    ",2,Two_Again,Town,Gus,1-555-0022,300,CM",
    ",5,Five,Town,Hal,1-555-0005,300,IBN",
    ",40000,Big,Town,Ida,1-555-0006,300",
    ",7,Seven,Town,Jo",
};

// The first line is left out because it is the one that states the CRC, and each later line counts
// with a CR LF end. As the value is worked out here, a change to newerFaulty needs no new CRC in
// the expected texts.
unsigned newerCrc() {
  std::string body;
  for (size_t k = 1; k < newerFaulty.size(); ++k) body += newerFaulty[k] + "\r\n";
  return crc16(0, body);
}

Json fault(const char* kind, bool isNew, int node, int lineNumber, const std::string& detail) {
  return {{"kind", kind},
          {"new", isNew},
          {"zone", 3},
          {"region", 0},
          {"net", 30},
          {"node", node},
          {"address", "3:30/" + std::to_string(node)},
          {"line_number", lineNumber},
          {"line", newerFaulty[static_cast<size_t>(lineNumber) - 1]},
          {"detail", detail}};
}

// With the four scans off, the report has just the summary and the faults; the section on moves is
// gone too, though it stays when the line scan alone is off. Faulty lines count in the summary all
// the same: the Host line, nodes 1 to 3 and the five added lines make 9 entries against 4, and
// Hubb counts as a hub.
TEST(ExplainedFaults, ListsTheFaultsNewThisWeekAndCountsTheOthers) {
  TempDir dir;
  writeEditionPair(dir, newerFaulty, olderFaulty);
  const ProgramRun result =
      runProgram({{"/1NEW.NL", "/2OLD.NL", "/Z3", "/SNEW-", "/SEXC-", "/SHUB-", "/SLIN-", "/E", "/J-"}, dir.path, "", ""});
  ASSERT_EQ(result.code, 0) << result.console;
  char crc[96];
  std::snprintf(crc, sizeof crc, "fails its CRC check: %05u computed, 12345 stated", newerCrc());
  const std::string expected =
      reportHeader("NEW.NL", "Mon Sep 10 01:46:40 2001", "OLD.NL", "Sun Sep 09 01:46:40 2001", false, "Zone 3 ") +
      crlf("\n\xFE Summary by net for nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
           "Zone 3, Net 30: Entries 9 (+5), Down 0 (0), Hold 0 (0), Pvt 0 (0), Hub 1 (+1), CM 6 (+2), Internet 0 (0)\n"
           "Total: Entries 10 (+5), Down 0 (0), Hold 0 (0), Pvt 0 (0), Hub 1 (+1), CM 7 (+2), Internet 0 (0)\n"
           "1 net without change is not listed\n"
           "\n\xFE Faults new in nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
           "Nodelist NEW.NL " +
           std::string(crc) +
           "\n"
           "Zone 3, Net 30, Node 4, Line 8: keyword \"Hubb\" is none of Zone, Region, Host, Hub, Pvt, Hold, Down\n"
           "Zone 3, Net 30, Node 2, Line 9: address given already on line 6\n"
           "Zone 3, Net 30, Node 5, Line 10: no host for IBN\n"
           "Zone 3, Net 30, Node 40000, Line 11: number \"40000\" is not from 1 to 32767\n"
           "Zone 3, Net 30, Node 7, Line 12: 5 fields, fewer than seven\n"
           "2 faults that nodelist OLD.NL already had are not listed\n");
  EXPECT_EQ(readFile(dir / "ZELKA.RES"), expected);
  const Json document = Json::parse(result.output);
  // A failed CRC belongs to the edition as a whole, so the members that place a fault are there
  // but null.
  const Json crcFault = {{"kind", "crc"},     {"new", true},     {"zone", nullptr},
                         {"region", nullptr}, {"net", nullptr},  {"node", nullptr},
                         {"address", nullptr}, {"line_number", nullptr}, {"line", nullptr},
                         {"detail", crc}};
  const std::string phone = "phone \"555 0001\" is neither -Unpublished- nor digits joined by dashes";
  // The JSON holds old faults as well, with "new" false, where the report just counts them: here 6
  // are new and 2 old. The CRC comes first and the others follow by line number.
  EXPECT_EQ(document["faults"],
            Json::array({crcFault, fault("phone", false, 1, 5, phone),
                         fault("duplicate_flag", false, 3, 7, "flag given twice: CM"),
                         fault("keyword", true, 4, 8, "keyword \"Hubb\" is none of Zone, Region, Host, Hub, Pvt, Hold, Down"),
                         fault("duplicate", true, 2, 9, "address given already on line 6"),
                         fault("no_address", true, 5, 10, "no host for IBN"),
                         fault("number", true, 40000, 11, "number \"40000\" is not from 1 to 32767"),
                         fault("fields", true, 7, 12, "5 fields, fewer than seven")}));
  expectValidJson(result.output);
}

// Faults and summary rows give their FTN address: a Region line's is
// zone:region/0, a net's row its Host's, and under /N, where a row's zone
// reads 0, the zone is the last Zone line's.
TEST(ExplainedFaults, AndSummaryRowsGiveTheirFtnAddress) {
  const std::vector<std::string> lines = {
      "Zone,2,Zone_Two,Capital,Ann,-Unpublished-,300,CM",
      "Region,46,Region_46,Town,Bo,1 555,300,CM",
      "Host,460,Net_460,Town,Cy,-Unpublished-,300,CM",
      ",1,One,Town,Di,1-555-0001,300,CM",
  };
  // /Z2 gives three rows, as the Zone and Region lines each form a net of their own; /N460 gives
  // the row of net 460 alone.
  const struct {
    const char* range;
    Json rows;  // each row's zone and address
  } cases[] = {
      {"/Z2", {{0, 2, "2:2/0"}, {0, 2, "2:46/0"}, {0, 2, "2:460/0"}}},
      {"/N460", {{0, 0, "2:460/0"}}},
  };
  for (const auto& c : cases) {
    EditionPair pair(lines, lines, {"/1NEW.NL", "/2OLD.NL", c.range});
    const ProgramRun result = pair.run({"/B", "/E", "/J-"});
    ASSERT_EQ(result.code, 0) << result.console;
    const Json document = Json::parse(result.output);
    const Json& nets = document["summary"]["nets"];
    ASSERT_EQ(nets.size(), c.rows.size()) << c.range << ": " << nets;
    for (size_t k = 0; k < nets.size(); ++k) {
      EXPECT_EQ(nets[k]["zone"], c.rows[k][1]) << c.range;
      EXPECT_EQ(nets[k]["address"], c.rows[k][2]) << c.range;
    }
    // Under /N460 the Region line, whose phone "1 555" is the fault, lies outside the range, so
    // the fault is looked for with /Z2 alone. std::string makes this compare the text and not the
    // pointers.
    if (std::string(c.range) == "/Z2") {
      ASSERT_EQ(document["faults"].size(), 1u) << document["faults"];
      EXPECT_EQ(document["faults"][0]["kind"], "phone");
      EXPECT_EQ(document["faults"][0]["address"], "2:46/0");
    }
    expectValidJson(result.output);
  }
}

// The summary lists the nets that changed; where none did it says so, and
// the JSON keeps every net.
TEST(ExplainedReport, TheSummaryListsOnlyTheNetsThatChanged) {
  // The same lines stand on both sides, so no net can differ. The three nets are the Zone line's
  // own, 50 and 51.
  EditionPair same(olderLines, olderLines, {"/1NEW.NL", "/2OLD.NL", "/Z5"});
  const ProgramRun result = same.run({"/B", "/E", "/J-", "/SLIN-"});
  ASSERT_EQ(result.code, 0) << result.console;
  const std::string report = same.report();
  const size_t from = report.find("\xFE Summary");
  EXPECT_EQ(report.substr(from, report.find("\r\n\xFE Nodes moved") - from),
            crlf("\xFE Summary by net for nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
                 "No matching entries found\n"
                 "Total: Entries 13 (0), Down 1 (0), Hold 0 (0), Pvt 0 (0), Hub 0 (0), CM 12 (0), Internet 6 (0)\n"
                 "3 nets without change are not listed\n"));
  EXPECT_EQ(Json::parse(result.output)["summary"]["nets"].size(), 3u);
}

// The baud rate is no flag: a changed one is its own change, "speed", and
// neither a flag gained nor lost; nor is a flag equal to it given twice.
TEST(ExplainedReport, TheBaudRateIsItsOwnChangeNotAFlag) {
  // The last 300 is a flag that equals the new baud rate. As the speed is no flag, the line has no
  // doubled flag, and since the flag 300 is in both editions it is neither gained nor lost.
  const std::vector<std::string> newer = {"Zone,5,Z,S,O,-Unpublished-,300,CM", ",1,A,T,B,1-555,300,CM,300"};
  const std::vector<std::string> older = {"Zone,5,Z,S,O,-Unpublished-,300,CM", ",1,A,T,B,1-555,33600,CM,300"};
  EditionPair pair(newer, older, {"/1NEW.NL", "/2OLD.NL", "/Z5"});
  const ProgramRun result = pair.run({"/B", "/E", "/J-"});
  ASSERT_EQ(result.code, 0) << result.console;
  // Held as a copy, because the parsed document is a temporary that ends with this statement; at()
  // throws if no line changed.
  const Json changed = Json::parse(result.output)["changed_lines"].at(0);
  EXPECT_EQ(changed["speed"], Json({{"old", "33600"}, {"new", "300"}}));
  // A mere reordering of flags gives flag_changes with empty arrays, but where the speed alone
  // differs the member is missing. The flags field below still gives the whole text, speed
  // included.
  EXPECT_FALSE(changed.contains("flag_changes")) << changed;
  EXPECT_EQ(changed["fields"]["flags"], Json({{"old", "33600,CM,300"}, {"new", "300,CM,300"}}));
  EXPECT_EQ(Json::parse(result.output)["faults"], Json::array());
  expectValidJson(result.output);
}

// A line that would be an entry but holds a ";" is a comment to every
// reader: it counts nowhere, and is a fault where it stands, with the
// address it would have; a Host line of that kind is node 0.
TEST(ExplainedFaults, ALineThatASemicolonMadeACommentIsSeen) {
  const std::vector<std::string> older = {"Zone,5,Z,S,O,-Unpublished-,300,CM", "Host,50,N,S,O,-Unpublished-,300,CM",
                                          ",1,A,T,B,1-555,300,CM", ",2,Bee,T,B,1-555,300,V32;"};
  std::vector<std::string> newer = older;
  newer.push_back(",3,Cee;,T,B,1-555,300,CM");
  newer.push_back("Host,51,N;51,S,O,-Unpublished-,300,CM");
  EditionPair pair(newer, older, {"/1NEW.NL", "/2OLD.NL", "/Z5"});
  const ProgramRun result = pair.run({"/B", "/E", "/J-"});
  ASSERT_EQ(result.code, 0) << result.console;
  const std::string report = pair.report();
  EXPECT_EQ(report.substr(report.find("\r\n\xFE Faults new")),
            crlf("\n\xFE Faults new in nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
                 "Zone 5, Net 50, Node 3, Line 5: a \";\" inside the line makes readers that take it for a comment, ZELKA among them, drop the line\n"
                 "Zone 5, Net 51, Node 0, Line 6: a \";\" inside the line makes readers that take it for a comment, ZELKA among them, drop the line\n"
                 "1 fault that nodelist OLD.NL already had is not listed\n"));
  // Counted nowhere: net 50 has its Host and node 1, as before.
  EXPECT_NE(report.find("Total: Entries 3 (0),"), std::string::npos) << report;
  const Json faults = Json::parse(result.output)["faults"];
  ASSERT_EQ(faults.size(), 3u) << faults;
  EXPECT_EQ(faults[0]["address"], "5:50/2");
  EXPECT_EQ(faults[0]["new"], false);
  EXPECT_EQ(faults[2]["kind"], "semicolon");
  EXPECT_EQ(faults[2]["address"], "5:51/0");
  expectValidJson(result.output);
}

// With no fault new, the section says so, and still counts the old ones.
TEST(ExplainedFaults, SaysSoWhereNoneIsNew) {
  TempDir dir;
  // One edition serves as both, so each of its two faults is an old one.
  writeEditionPair(dir, olderFaulty, olderFaulty);
  const ProgramRun result = runProgram({{"/1NEW.NL", "/2OLD.NL", "/Z3", "/B", "/E"}, dir.path, "", ""});
  ASSERT_EQ(result.code, 0) << result.console;
  const std::string report = readFile(dir / "ZELKA.RES");
  EXPECT_EQ(report.substr(report.find("\r\n\xFE Faults new")),
            crlf("\n\xFE Faults new in nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
                 "No matching entries found\n2 faults that nodelist OLD.NL already had are not listed\n"));
}

// Net 221 moves from Region 21 to Region 20 whole, node 222/5 moves to net
// 223 as 7; Region 20 has a new coordinator; the Host of net 222 writes his
// name shorter, node 222/1 shifts its names, 222/2 keeps its published
// phone, 222/4's names have no word of three letters but stay, and only
// 222/3 went to another system.
const std::vector<std::string> olderRegions = {
    "Zone,2,Europe,Somewhere,Zed_Coord,-Unpublished-,300,CM",
    "Region,20,Region_Twenty,Town,Old_Coord,-Unpublished-,300,CM",
    "Host,222,Net_222,Town,Aleksander_Kazankov,-Unpublished-,300,CM",
    ",1,Net_2630_UUCP_Gateway,Town,cjbbs.com,-Unpublished-,300,CM",
    ",2,Two_BBS,Town,Ann_Ash,1-555-0002,300,CM",
    ",3,Three_BBS,Town,Bo_Birch,-Unpublished-,300,CM",
    ",4,BB,Town,Al,-Unpublished-,300,CM",
    ",5,Mover_BBS,Town,Cy_Cedar,-Unpublished-,300,CM",
    "Host,223,Net_223,Town,Di_Dogwood,-Unpublished-,300,CM",
    "Region,21,Region_TwentyOne,Town,Eve_Elm,-Unpublished-,300,CM",
    "Host,221,Net_221,Town,Flo_Fir,-Unpublished-,300,CM",
    ",1,Moving_Net_Node,Town,Gus_Gum,-Unpublished-,300,CM",
};
// A net belongs to the last Region line above it, so net 221 changes region just by standing
// before Region 21; its two lines are the same in both editions. In the same way node 222/5
// becomes 223/7 by standing under another Host line with a new number, while its name, sysop and
// other fields stay.
const std::vector<std::string> newerRegions = {
    "Zone,2,Europe,Somewhere,Zed_Coord,-Unpublished-,300,CM",
    "Region,20,Region_Twenty,Town,New_Person,-Unpublished-,300,CM",
    "Host,222,Net_222,Town,Alex_Kazankov,-Unpublished-,300,CM",
    ",1,cjbbs.com,Town,postmaster@cjbbs.com,-Unpublished-,300,CM",
    ",2,Other_System,Town,Hal_Holly,1-555-0002,300,CM",
    ",3,Another_Place,Town,Ida_Ivy,-Unpublished-,300,CM",
    ",4,BB,Town,Al,-Unpublished-,300,CM,XA",
    "Host,223,Net_223,Town,Di_Dogwood,-Unpublished-,300,CM",
    ",7,Mover_BBS,Town,Cy_Cedar,-Unpublished-,300,CM",
    "Host,221,Net_221,Town,Flo_Fir,-Unpublished-,300,CM",
    ",1,Moving_Net_Node,Town,Gus_Gum,-Unpublished-,300,CM",
    "Region,21,Region_TwentyOne,Town,Eve_Elm,-Unpublished-,300,CM",
};

// Cuts out the text from `from` up to the next `to`, which is left out. A missing `from` gives an
// empty string. A missing `to` gives the rest of the text: find returns npos, and npos less start
// is a count past the end, which substr cuts short.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
  const size_t start = text.find(from);
  if (start == std::string::npos) return "";
  return text.substr(start, text.find(to, start) - start);
}

TEST(ExplainedMoves, TellNetsThatMovedRegionNewCoordinatorsAndReassignedNumbersApart) {
  EditionPair pair(newerRegions, olderRegions, {"/1NEW.NL", "/2OLD.NL", "/Z2"});
  const ProgramRun result = pair.run({"/B", "/E", "/J-", "/WOUT.HTM"});
  ASSERT_EQ(result.code, 0) << result.console;
  const std::string report = pair.report();
  EXPECT_EQ(between(report, "\r\n\xFE Nodes moved", "\r\n\xFE Internet address"),
            crlf("\n\xFE Nodes moved in nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
                 "Zone 2, Net 221: from Region 21 to Region 20, 2 nodes\n"
                 "Zone 2, Region 20, Net 222, Node 5 -> Zone 2, Region 20, Net 223, Node 7\n"
                 "\n\xFE New coordinators in nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
                 "Zone 2, Region 20, Node 0: Old Sysop: Old_Coord   New Sysop: New_Person\n"));
  EXPECT_LT(report.find("\xFE Summary by net"), report.find("\xFE Nodes moved"));
  EXPECT_EQ(between(report, "\r\n\xFE Node numbers", "\r\n\xFE Faults"),
            crlf("\n\xFE Node numbers given to another system in nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
                 "Zone 2, Region 20, Net 222, Node 3: Old System: Three_BBS, Sysop: Bo_Birch   "
                 "New System: Another_Place, Sysop: Ida_Ivy\n"));

  const nlohmann::ordered_json document = nlohmann::ordered_json::parse(result.output);
  EXPECT_EQ(document["net_moves"].dump(), R"([{"zone":2,"net":221,"old_region":21,"new_region":20,"nodes":2,"changed_lines":[]}])");
  EXPECT_EQ(document["moved"].size(), 3u) << document["moved"];  // the whole net's pairs stay
  std::vector<std::string> members;
  for (const auto& [key, value] : document.items()) members.push_back(key);
  const auto at = [&](const char* key) { return std::find(members.begin(), members.end(), key) - members.begin(); };
  EXPECT_EQ(at("net_moves"), at("moved") + 1);
  EXPECT_EQ(at("summary"), at("net_moves") + 1);
  std::vector<std::pair<std::string, std::pair<bool, bool>>> meanings;
  for (const auto& line : document["changed_lines"])
    meanings.push_back({line["address"], {line["reassigned"], line["coordinator_change"]}});
  const std::vector<std::pair<std::string, std::pair<bool, bool>>> expected = {
      {"2:20/0", {false, true}}, {"2:222/0", {false, false}}, {"2:222/1", {false, false}},
      {"2:222/2", {false, false}}, {"2:222/3", {true, false}}, {"2:222/4", {false, false}}};
  EXPECT_EQ(meanings, expected);
  expectValidJson(result.output);

  // The page shows one section of moves, after the summary: the net, then
  // the other pair.
  const std::string page = readFile(pair.dir / "OUT.HTM");
  const size_t moves = page.find("<h2>Nodes that moved <small>(2)</small>");
  ASSERT_NE(moves, std::string::npos) << page;
  EXPECT_EQ(page.find("<h2>Nodes that moved", moves + 1), std::string::npos);
  EXPECT_LT(page.find("<h2>Summary by net"), moves);
  EXPECT_LT(page.find("From region", moves), page.find("Mover_BBS", moves));
  EXPECT_NE(page.find("<h2>New coordinators <small>(1)</small>"), std::string::npos);
}

// Without /E the moves are the pairs alone, on the page and in the JSON.
TEST(ExplainedMoves, AreThePairsAloneWithoutE) {
  EditionPair pair(newerRegions, olderRegions, {"/1NEW.NL", "/2OLD.NL", "/Z2"});
  const ProgramRun result = pair.run({"/B", "/J-", "/WOUT.HTM"});
  ASSERT_EQ(result.code, 0) << result.console;
  EXPECT_EQ(pair.report().find("Nodes moved"), std::string::npos);
  const Json document = Json::parse(result.output);
  EXPECT_FALSE(document.contains("net_moves"));
  // These are the same three pairs as with /E. The page below counts each of them, since no net is
  // drawn together into one move.
  EXPECT_EQ(document["moved"].size(), 3u);
  const std::string page = readFile(pair.dir / "OUT.HTM");
  EXPECT_NE(page.find("<h2>Nodes that moved <small>(3)</small>"), std::string::npos);
  EXPECT_EQ(page.find("From region"), std::string::npos);
}

// A name particle two people share makes them no one person: as
// coordinators, and where a number went to another system.
TEST(ExplainedMoves, ANameParticleIsNoSharedWord) {
  const struct {
    std::string olderSysop, newerSysop;
    bool newCoordinator;
  } cases[] = {
      {"Michiel_van_der_Vlist", "Kees_van_Eeten", true},
      {"Hans_von_Berg", "Ute_VON_Tal", true},
      {"Ali_bin_Omar", "Said_Bin_Amir", true},
      {"Ana_dos_Santos", "Rui_dos_Reis", true},
      // a word other than a particle still makes one person
      {"Michiel_van_der_Vlist", "M_van_der_Vlist", false},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> older = {"Zone,2,Europe,Somewhere,Zed_Coord,-Unpublished-,300,CM",
                                            "Region,28,Region_28,Town," + c.olderSysop + ",-Unpublished-,300,CM",
                                            "Host,280,Net_280,Town,Host_Sysop,-Unpublished-,300,CM",
                                            ",1,Van_Der_BBS,Town,Jan_van_Dam,-Unpublished-,300,CM"};
    std::vector<std::string> newer = older;
    newer[1] = "Region,28,Region_28,Town," + c.newerSysop + ",-Unpublished-,300,CM";
    newer[3] = ",1,Other_Place,Town,Piet_van_Dijk,-Unpublished-,300,CM";
    EditionPair pair(newer, older, {"/1NEW.NL", "/2OLD.NL", "/Z2"});
    const ProgramRun result = pair.run({"/B", "/E", "/J-"});
    ASSERT_EQ(result.code, 0) << result.console;
    const std::string report = pair.report();
    EXPECT_EQ(between(report, "\r\n\xFE New coordinators", "\r\n\xFE Internet address"),
              crlf("\n\xFE New coordinators in nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n") +
                  (c.newCoordinator ? crlf("Zone 2, Region 28, Node 0: Old Sysop: " + c.olderSysop +
                                           "   New Sysop: " + c.newerSysop + "\n")
                                    : crlf("No matching entries found\n")))
        << c.newerSysop;
    // "Van", "Der" and "van" are shared, and nothing else.
    EXPECT_NE(report.find(crlf("Zone 2, Region 28, Net 280, Node 1: Old System: Van_Der_BBS, Sysop: Jan_van_Dam   "
                               "New System: Other_Place, Sysop: Piet_van_Dijk\n")),
              std::string::npos)
        << report;
  }
}

// A net that moves to another region is followed by FTN address in the
// explained sections: its new Host, its node's new host name and its
// number given to another system are told as in a net that stayed, and
// the summary shows it once, in its new region.
TEST(ExplainedMoves, ANetThatMovedIsFollowedByItsFtnAddresses) {
  const std::vector<std::string> older = {
      "Zone,2,Europe,Somewhere,Zed_Coord,-Unpublished-,300,CM",
      "Region,20,Region_Twenty,Town,Old_Coord,-Unpublished-,300,CM",
      "Region,21,Region_TwentyOne,Town,Eve_Elm,-Unpublished-,300,CM",
      "Host,221,Net_221,Town,Flo_Fir,-Unpublished-,300,CM",
      ",1,Moving_Node,Town,Gus_Gum,-Unpublished-,300,CM,IBN:old.example",
      ",2,Gone_Soon,Town,Hal_Holly,-Unpublished-,300,CM",
      ",3,Same_Node,Town,Ida_Ivy,-Unpublished-,300,CM"};
  const std::vector<std::string> newer = {
      "Zone,2,Europe,Somewhere,Zed_Coord,-Unpublished-,300,CM",
      "Region,20,Region_Twenty,Town,Old_Coord,-Unpublished-,300,CM",
      "Host,221,Net_221,Town,Joe_Jay,-Unpublished-,300,CM",
      ",1,Moving_Node,Town,Gus_Gum,-Unpublished-,300,CM,IBN:new.example",
      ",2,Another_System,Town,Kim_Kale,-Unpublished-,300,CM",
      ",3,Same_Node,Town,Ida_Ivy,-Unpublished-,300,CM",
      ",4,New_Node,Town,Lou_Lime,-Unpublished-,300",
      "Region,21,Region_TwentyOne,Town,Eve_Elm,-Unpublished-,300,CM"};
  EditionPair pair(newer, older, {"/1NEW.NL", "/2OLD.NL", "/Z2"});
  const ProgramRun result = pair.run({"/B", "/E", "/J-"});
  ASSERT_EQ(result.code, 0) << result.console;
  const std::string report = pair.report();
  EXPECT_EQ(between(report, "\r\n\xFE New coordinators", "\r\n\xFE Faults"),
            crlf("\n\xFE New coordinators in nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
                 "Zone 2, Region 20, Net 221, Node 0: Old Sysop: Flo_Fir   New Sysop: Joe_Jay\n"
                 "\n\xFE Internet address changes in nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
                 "Zone 2, Region 20, Net 221, Node 1: Old Endpoints: IBN old.example:24554   New Endpoints: IBN "
                 "new.example:24554\n"
                 "\n\xFE Node numbers given to another system in nodelist NEW.NL in comparison with nodelist "
                 "OLD.NL:\n\n"
                 "Zone 2, Region 20, Net 221, Node 2: Old System: Gone_Soon, Sysop: Hal_Holly   New System: "
                 "Another_System, Sysop: Kim_Kale\n"));
  EXPECT_NE(report.find(crlf("\nZone 2, Region 20, Net 221 (from Region 21): Entries 5 (+1), ")), std::string::npos)
      << report;
  EXPECT_EQ(report.find("new net"), std::string::npos);
  EXPECT_EQ(report.find("net gone"), std::string::npos);
  const Json document = Json::parse(result.output);
  expectValidJson(result.output);
  ASSERT_EQ(document["net_moves"].size(), 1u);
  std::vector<std::string> addresses;
  for (const Json& line : document["net_moves"][0]["changed_lines"]) addresses.push_back(line["address"]);
  EXPECT_EQ(addresses, (std::vector<std::string>{"2:221/0", "2:221/1", "2:221/2"}));
  EXPECT_EQ(document["changed_lines"].size(), 0u);  // the report's own sections stay as they are
  size_t fromRegion = 0;
  for (const Json& net : document["summary"]["nets"]) fromRegion += net.contains("from_region");
  EXPECT_EQ(fromRegion, 1u);
}

}  // namespace
