// Editions and names made by an attacker, through the real program: no
// abort, no damaged edition compared as good, no forged console line, no
// report lost when a later output fails.
#include <algorithm>

#include <archive.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_support.h"

namespace {

using Json = nlohmann::json;

const std::string zoneLine = "Zone,1,Z,S,O,-Unpublished-,9600,CM";
const std::string nodeLine = ",1,A,S,O,1-2-3,9600,CM";

ProgramRun runIn(const TempDir& dir, const std::vector<std::string>& arguments) {
  return runProgram({arguments, dir.path, "", ""});
}

// Bytes that are not UTF-8, in every field that reaches the JSON and in the
// names of the files: the document is written, each text read as code page
// 437.
TEST(HostileEditions, BytesThatAreNotUtf8ReachTheJsonDecoded) {
  const struct {
    const char* what;
    std::string newerLine;
    const char* kind;     // the fault found, or none
    std::string decoded;  // a text the document then holds
  } cases[] = {
      {"phone", ",1,A,S,O,1-\x8e-3,9600,CM", "phone", "phone \"1-\u00c4-3\" is neither"},
      {"keyword", "Pv\x8et,1,A,S,O,1-2-3,9600,CM", "keyword", "keyword \"Pv\u00c4t\""},
      {"node number", ",1\x99,A,S,O,1-2-3,9600,CM", "number", "number \"1\u00d6\""},
      {"repeated flag", ",1,A,S,O,1-2-3,9600,CM,X\x81,X\x81", "duplicate_flag", "flag given twice: X\u00fc"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeEditionPair(dir, {";A M", zoneLine, c.newerLine}, {";A M", zoneLine, nodeLine});
    const ProgramRun result = runIn(dir, {"/1NEW.NL", "/2OLD.NL", "/Z1", "/B", "/E", "/Jn.json"});
    ASSERT_EQ(result.code, 0) << c.what << "\n" << result.console;
    const Json document = Json::parse(readFile(dir / "n.json"));
    const Json& fault = document["faults"].at(0);
    EXPECT_EQ(fault["kind"], c.kind) << c.what;
    EXPECT_EQ(fault["detail"].get<std::string>().rfind(c.decoded, 0), 0u) << c.what << ": " << fault["detail"];
  }
  // Without /E: a folder and a file named in Latin-1.
  TempDir dir;
  const std::string folder = dir / "f\xff";
  mkdir(folder.c_str(), 0700);
  writeFile(folder + "/n\xe9w.nl", nodelistText({";A M", zoneLine, ",1,A,S,O,1-2-3,9600,CM,XA"}));
  writeFile(folder + "/OLD.NL", nodelistText({";A M", zoneLine, nodeLine}));
  setFileTime(folder + "/n\xe9w.nl", 1'000'086'400);
  setFileTime(folder + "/OLD.NL", 1'000'000'000);
  const ProgramRun result = runIn(dir, {"/1f\xff/n\xe9w.nl", "/2f\xff/OLD.NL", "/Z1", "/B", "/Jn.json"});
  ASSERT_EQ(result.code, 0) << result.console;
  const Json document = Json::parse(readFile(dir / "n.json"));
  EXPECT_EQ(document["newer"]["path"], dir.path + "/f\u00a0/n\u0398w.nl");
  EXPECT_EQ(document["older"]["path"], dir.path + "/f\u00a0/OLD.NL");
  // A name that is UTF-8 stays as it is.
  writeFile(dir / "M\xc3\xbcnchen.nl", nodelistText({";A M", zoneLine, ",1,A,S,O,1-2-3,9600,CM,XA"}));
  setFileTime(dir / "M\xc3\xbcnchen.nl", 1'000'086'400);
  const ProgramRun utf8 = runIn(dir, {"/1M\xc3\xbcnchen.nl", "/2f\xff/OLD.NL", "/Z1", "/B", "/Jn.json"});
  ASSERT_EQ(utf8.code, 0) << utf8.console;
  EXPECT_EQ(Json::parse(readFile(dir / "n.json"))["newer"]["path"], dir.path + "/M\u00fcnchen.nl");
}

// The real tqwNet nodediff with its new head damaged so that it states no
// CRC, and a node number in it damaged too: no node that never existed is
// reported new.
TEST(HostileEditions, ARealNodediffWhoseHeadStatesNoCrcIsDamaged) {
  const std::string shared = sharedNodelists();
  if (shared.empty()) GTEST_SKIP() << "no real editions here";
  std::string nodediff = readFile(shared + "/packed/TQWNET.D42");
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"Day number 142 : 64308", "Day number 142 ; 64308"},
        {"\n,233,Tomcat_BBS", "\n,2333,Tomcat_BBS"}}) {
    const size_t at = nodediff.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    nodediff.replace(at, from.size(), to);
  }
  TempDir dir;
  writeFile(dir / "TQWNET.D42", nodediff);
  writeFile(dir / "OLD.NL", readFile(shared + "/packed/TQW_20260514T065142_135.NL"));
  const ProgramRun result = runIn(dir, {"/1TQWNET.D42", "/2OLD.NL", "/Z1", "/B"});
  EXPECT_EQ(result.code, 3) << result.console;
  EXPECT_NE(result.console.find("\nNodediff " + dir.path +
                                "/TQWNET.D42 is damaged: the edition it makes states no CRC\nERROR! Aborting ZELKA\n"),
            std::string::npos)
      << result.console;
  EXPECT_FALSE(fileExists(dir / "ZELKA.RES"));
}

// An older edition of 130 MiB and a nodediff that adds 127 MiB to it: the
// rebuilt edition is refused as it passes 256 MiB.
TEST(HostileEditions, ANodediffThatMakesAnEditionOver256MiBIsDamaged) {
  TempDir dir;
  const std::string head = ";A Big Nodelist for Friday, May 15, 2026 -- Day number 135";
  writeFile(dir / "OLD.NL", head + "\r\n" + zoneLine + "\r\n;S" + std::string(130u << 20, 'x') + "\r\n\x1a");
  writeFile(dir / "NODEDIFF.D42", head + "\r\nC3\r\nA1\r\n;S" + std::string(127u << 20, 'y') + "\r\n\x1a");
  const ProgramRun result = runIn(dir, {"/1NODEDIFF.D42", "/2OLD.NL", "/Z1", "/B"});
  EXPECT_EQ(result.code, 3) << result.console.substr(0, 500);
  EXPECT_NE(result.console.find("\nNodediff " + dir.path +
                                "/NODEDIFF.D42 is damaged: the nodelist it makes is larger than 256 MiB\n"),
            std::string::npos)
      << result.console.substr(0, 500);
}

// Names from an archive and from the command line reach the console with
// their control characters shown as \xNN and a backslash doubled; the
// report keeps the names as they are.
TEST(HostileEditions, NamesCannotDriveTheTerminalOrForgeALine) {
  TempDir dir;
  writeEditionPair(dir, {";A M", zoneLine, nodeLine}, {";A M", zoneLine, nodeLine});
  writeArchive(dir / "NEW.Z52", {"zip", archive_write_set_format_zip, nullptr},
               {{"a\x1b]0;TITLE\x07\x1b[2J", "x"}, {"b\r\nZELKA successfully completed\r\n.txt", "y"}});
  const ProgramRun unpacked = runIn(dir, {"/1NEW.Z52", "/2OLD.NL", "/Z1", "/B"});
  EXPECT_EQ(unpacked.code, 3);
  EXPECT_NE(unpacked.console.find("Cannot unpack nodelist file " + dir.path +
                                  "/NEW.Z52: no member is the edition: a\\x1B]0;TITLE\\x07\\x1B[2J, "
                                  "b\\x0D\\x0AZELKA successfully completed\\x0D\\x0A.txt\nERROR! Aborting ZELKA\n"),
            std::string::npos)
      << unpacked.console;
  EXPECT_EQ(unpacked.console.find('\x1b'), std::string::npos);

  const std::string folder = dir.path + "/";
  const struct {
    std::string typed, shown;
  } paths[] = {
      {"n\x1b[2Jew.nl", folder + "n\\x1B[2Jew.nl"},
      {"a\\b\x7f.nl", "a\\\\b\\x7F.nl"},  // a name with a folder is shown as typed
      {"c1\x9b"
       "31m.nl",
       folder + "c1\\x9B31m.nl"},  // a raw C1 byte, in a name that is not UTF-8
      {"c1\xc2\x9b"
       "31m.nl",
       folder + "c1\\xC2\\x9B31m.nl"},                          // the same as UTF-8
      {"\xc4\x80\xc3\xa9.nl", folder + "\xc4\x80\xc3\xa9.nl"},  // letters of UTF-8 stay
  };
  for (const auto& path : paths) {
    const ProgramRun result = runIn(dir, {"/1" + path.typed, "/2OLD.NL", "/Z1", "/B"});
    EXPECT_EQ(result.code, 3);
    EXPECT_NE(result.console.find("\nNewer nodelist file " + path.shown + " not found\n"), std::string::npos)
        << result.console;
  }
  // A name that the run takes: the console shows it escaped, the report as
  // it is.
  writeFile(dir / "new\x1b[1m.nl", readFile(dir / "NEW.NL"));
  setFileTime(dir / "new\x1b[1m.nl", 1'000'086'400);
  const ProgramRun taken = runIn(dir, {"/1new\x1b[1m.nl", "/2OLD.NL", "/Z1", "/B"});
  EXPECT_EQ(taken.code, 0) << taken.console;
  EXPECT_NE(taken.console.find("Processing NEW\\x1B[1M.NL\n"), std::string::npos) << taken.console;
  EXPECT_NE(readFile(dir / "ZELKA.RES").find("NEW\x1b[1M.NL (dated"), std::string::npos);
}

// Lines longer than one read takes: the explained sections see one entry
// per line, its facts read from all of it, while the report's own sections
// keep their pieces.
TEST(HostileEditions, TheExplainedReportSeesOneEntryPerLongLine) {
  const auto flags = [](const char* host, int count, const char* last = nullptr) {
    std::string text;
    for (int k = 0; k < count; ++k) text += ",IBN:" + std::string(host) + std::to_string(k) + ".example";
    return last ? text + ",IBN:" + last : text;
  };
  const auto endpoints = [](const char* host, int count, const char* last = nullptr) {
    std::string text;
    for (int k = 0; k < count; ++k)
      text += (k ? ", IBN " : "IBN ") + std::string(host) + std::to_string(k) + ".example:24554";
    return last ? text + ", IBN " + last + ":24554" : text;
  };
  const std::string host = "Host,2,Net_Two,Town,Hal,-Unpublished-,300,CM,IBN:net2.example";
  const std::string one = ",1,One,Town,Ona,1-2-3,300,CM";
  TempDir dir;
  // Node 2's phone changes, and so does its last endpoint, far past the
  // first piece; node 3 is new, 661 characters long.
  writeEditionPair(dir,
                   {";A M", zoneLine, host, one, ",2,Long,Town,Lou,1-2-5,300,CM" + flags("h", 39, "h99.example"),
                    ",3,Third,Town,Tess,1-2-6,300,CM" + flags("k", 40)},
                   {";A M", zoneLine, host, one, ",2,Long,Town,Lou,1-2-4,300,CM" + flags("h", 40)});
  const ProgramRun result = runIn(dir, {"/1NEW.NL", "/2OLD.NL", "/Z1", "/B", "/E"});
  ASSERT_EQ(result.code, 0) << result.console;
  const std::string report = readFile(dir / "ZELKA.RES");
  EXPECT_EQ(report.substr(report.find("\xFE Summary")),
            crlf("\xFE Summary by net for nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
                 "Zone 1, Net 2: Entries 4 (+1), Down 0 (0), Hold 0 (0), Pvt 0 (0), Hub 0 (0), CM 4 (+1), "
                 "Internet 3 (+1)\n"
                 "Total: Entries 5 (+1), Down 0 (0), Hold 0 (0), Pvt 0 (0), Hub 0 (0), CM 5 (+1), Internet 3 (+1)\n"
                 "1 net without change is not listed\n"
                 "\n\xFE Nodes moved in nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
                 "No matching entries found\n"
                 "\n\xFE New coordinators in nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
                 "No matching entries found\n"
                 "\n\xFE Internet address changes in nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
                 "Zone 1, Net 2, Node 2: Old Endpoints: " +
                 endpoints("h", 40) + "   New Endpoints: " + endpoints("h", 39, "h99.example") +
                 "\n"
                 "\n\xFE Node numbers given to another system in nodelist NEW.NL in comparison with nodelist "
                 "OLD.NL:\n\n"
                 "No matching entries found\n"
                 "\n\xFE Faults new in nodelist NEW.NL in comparison with nodelist OLD.NL:\n\n"
                 "Zone 1, Net 2, Node 3, Line 6: 661 characters, more than 157\n"
                 "1 fault that nodelist OLD.NL already had is not listed\n"));
  // The report's own sections print what they did: node 3 is new, shown
  // with its line's first piece.
  EXPECT_NE(report.find("Zone 1, Net 2, Node 3, Entry:,3,Third,"), std::string::npos);
}

// A fault of a long line shows its first 1000 bytes, cut before a character
// of UTF-8, and its detail gives the line's length; a field in a detail is
// cut the same way.
TEST(HostileEditions, AFaultShowsALongLineCutShort) {
  const std::string system = std::string(998, 's') + std::string(2000, 't');
  const std::string phone(1500, 'p');
  const std::string line = ",2," + system + ",L,O," + phone + ",300,CM";
  TempDir dir;
  writeEditionPair(dir, {";A M", zoneLine, nodeLine, line}, {";A M", zoneLine, nodeLine});
  const ProgramRun result = runIn(dir, {"/1NEW.NL", "/2OLD.NL", "/Z1", "/B", "/E", "/Jn.json"});
  ASSERT_EQ(result.code, 0) << result.console;
  const std::string length = std::to_string(line.size());
  const Json faults = Json::parse(readFile(dir / "n.json"))["faults"];
  ASSERT_EQ(faults.size(), 2u) << faults;
  EXPECT_EQ(faults[0]["kind"], "phone");
  EXPECT_EQ(faults[0]["line"], ",2," + std::string(997, 's') + "...");
  EXPECT_EQ(faults[0]["detail"], "phone \"" + std::string(1000, 'p') +
                                     "...\" is neither -Unpublished- nor digits joined by dashes, in a line of " +
                                     length + " characters");
  EXPECT_EQ(faults[1]["kind"], "length");
  EXPECT_EQ(faults[1]["detail"], length + " characters, more than 157");
  // The report gives the same details.
  EXPECT_NE(readFile(dir / "ZELKA.RES").find("Zone 1, Node 2, Line 4: phone \"" + std::string(1000, 'p') + "...\""),
            std::string::npos);
  // The "é" that byte 1000 would split is left out whole.
  const std::string utf8Line = ",2," + std::string(996, 's') + "\xc3\xa9" + std::string(2000, 't') + ",L,O,1-2,300,CM";
  writeEditionPair(dir, {";A M", zoneLine, nodeLine, utf8Line}, {";A M", zoneLine, nodeLine});
  ASSERT_EQ(runIn(dir, {"/1NEW.NL", "/2OLD.NL", "/Z1", "/B", "/E", "/Jn.json"}).code, 0);
  EXPECT_EQ(Json::parse(readFile(dir / "n.json"))["faults"][0]["line"], ",2," + std::string(996, 's') + "...");
}

// A folder or a link to a nodelist put at the web page's name while the run
// goes on: the run ends before any file takes its name, and last week's
// report and JSON stay as they were.
TEST(HostileEditions, AnOutputThatCannotTakeItsNameLeavesTheOthersAsTheyWere) {
  const struct {
    const char* at;   // in out/
    const char* put;  // "folder", or the nodelist linked there
    int code;
    const char* message;  // after the folder's path
  } cases[] = {
      {"pg.html", "folder", 3, "Error writing file \"out/pg.html\": Is a directory\n"},
      {"pg.html", "NEW.NL", 5, "Web page out/pg.html would overwrite nodelist file @/NEW.NL\n"},
      {"new.json", "folder", 3, "Error writing file \"out/new.json\": Is a directory\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeEditionPair(dir, {";A M", zoneLine, nodeLine, ",2,B,S,O,1-2-3,9600,CM"}, {";A M", zoneLine, nodeLine});
    mkdir((dir / "out").c_str(), 0755);
    writeFile(dir / "out/last.res", "last week's report\r\n");
    writeFile(dir / "out/last.json", "{}\n");
    const std::string json = std::string(c.at) == "new.json" ? "/Jout/new.json" : "/Jout/last.json";
    ProgramCall call{
        {"/1NEW.NL", "/2OLD.NL", "/Z1", "/B", "/E", "/Fout/last.res", json, "/Wout/pg.html"}, dir.path, "", ""};
    call.binary = ZELKA_STOPPED_BINARY;
    const std::string put = std::string(c.put) == "folder" ? c.put : dir / c.put;
    call.environment = {{"ZELKA_PUT_AT", dir / ("out/" + std::string(c.at))}, {"ZELKA_PUT", put}};
    const ProgramRun result = runProgram(call);
    EXPECT_EQ(result.code, c.code) << c.at << " " << c.put;
    std::string message = c.message;
    if (message.find('@') != std::string::npos) message.replace(message.find('@'), 1, dir.path);
    EXPECT_NE(result.console.find("\n" + message + "ERROR! Aborting ZELKA\n"), std::string::npos) << result.console;
    EXPECT_EQ(readFile(dir / "out/last.res"), "last week's report\r\n") << c.at << " " << c.put;
    EXPECT_EQ(readFile(dir / "out/last.json"), "{}\n") << c.at << " " << c.put;
    std::vector<std::string> left = {"last.json", "last.res", c.at};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(filesIn(dir / "out"), left) << c.at << " " << c.put;
  }
}

// A GNU tar of one member whose time is written in base 256, as GNU tar
// writes a time that octal digits cannot hold (libarchive's writer clamps).
std::string gnuTar(const std::string& name, const std::string& bytes, int64_t modified) {
  std::string header(512, '\0');
  const auto octal = [&](size_t at, size_t width, uint64_t value) {
    std::snprintf(&header[at], width, "%0*llo", static_cast<int>(width - 1), static_cast<unsigned long long>(value));
  };
  name.copy(&header[0], 99);
  octal(100, 8, 0644);
  octal(108, 8, 0);
  octal(116, 8, 0);
  octal(124, 12, bytes.size());
  header[136] = static_cast<char>(0x80 | (modified < 0 ? 0x7F : 0));
  for (int k = 0; k < 8; ++k) header[147 - k] = static_cast<char>(static_cast<uint64_t>(modified) >> (8 * k));
  for (int k = 137; k < 140; ++k) header[k] = modified < 0 ? '\xff' : '\0';
  header[156] = '0';
  std::string("ustar  ").copy(&header[257], 8);
  std::fill(header.begin() + 148, header.begin() + 156, ' ');
  unsigned sum = 0;
  for (const char c : header) sum += static_cast<unsigned char>(c);
  std::snprintf(&header[148], 8, "%06o", sum);
  std::string data = bytes;
  data.resize((bytes.size() + 511) / 512 * 512, '\0');
  return header + data + std::string(1024, '\0');
}

// A tar member whose recorded time no date can show: the archive file's own
// time dates the edition, and the JSON passes its schema.
TEST(HostileEditions, AnArchiveTimeOutsideTheYears1970To9999IsNoTime) {
  for (const int64_t recorded : {int64_t{1} << 40, -(int64_t{1} << 40), int64_t{1} << 62}) {
    TempDir dir;
    writeEditionPair(dir, {";A M", zoneLine, nodeLine}, {";A M", zoneLine, nodeLine});
    writeFile(dir / "NEW.T52", gnuTar("NEW.352", readFile(dir / "NEW.NL"), recorded));
    setFileTime(dir / "NEW.T52", 1'000'086'400);
    const ProgramRun result = runIn(dir, {"/1NEW.T52", "/2OLD.NL", "/Z1", "/B", "/Jn.json"});
    ASSERT_EQ(result.code, 0) << recorded << "\n" << result.console;
    const std::string document = readFile(dir / "n.json");
    EXPECT_EQ(Json::parse(document)["newer"]["date"], "2001-09-10T01:46:40+00:00") << recorded;
    expectValidJson(document);
    EXPECT_NE(readFile(dir / "ZELKA.RES").find("NEW.T52 (dated Mon Sep 10 01:46:40 2001"), std::string::npos);
  }
}

}  // namespace
