// History: every edition of a folder or a git repository at once, through
// the real program, on invented editions whose history is worked out by
// hand.
#include <git2.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/clock.h"
#include "test_support.h"

namespace {

// 08:00 UTC on each Friday.
constexpr time_t january1 = 1798790400, january8 = 1799395200, january15 = 1800000000;

// Four entries, 2:2/0, 2:5/0, 2:5/1 and 2:5/2, all new in the first edition. The Zone line stays
// the same in the later weeks, so 2:2/0 has a single event in the whole history.
const std::vector<std::string> firstWeek =
    withCrc(";A Invented Nodelist for Friday, January 1, 2027 -- Day number 001",
            {"Zone,2,Zone_Two,Here,Ann_Coord,-Unpublished-,300,CM", "Host,5,Net_Five,There,Bob_Host,1-1-1,300,CM",
             ",1,One_BBS,City,Carl_One,1-1-2,300,CM", ",2,Two_BBS,Town,Dora_Two,1-1-3,300"});
// A new coordinator for net 5, a new phone for 5/1, 5/2 gone, 5/3 new.
const std::vector<std::string> secondWeek =
    withCrc(";A Invented Nodelist for Friday, January 8, 2027 -- Day number 008",
            {"Zone,2,Zone_Two,Here,Ann_Coord,-Unpublished-,300,CM", "Host,5,Net_Five,There,Eve_Newhost,1-1-1,300,CM",
             ",1,One_BBS,City,Carl_One,1-1-9,300,CM", ",3,Three_BBS,Village,Fay_Three,1-1-4,300"});
// 5/1 given to another system, 5/2 back, 5/3's speed.
const std::vector<std::string> thirdWeek =
    withCrc(";A Invented Nodelist for Friday, January 15, 2027 -- Day number 015",
            {"Zone,2,Zone_Two,Here,Ann_Coord,-Unpublished-,300,CM", "Host,5,Net_Five,There,Eve_Newhost,1-1-1,300,CM",
             ",1,Other_Place,Elsewhere,Zed_Other,2-2-2,300", ",2,Two_BBS,Town,Dora_Two,1-1-3,300",
             ",3,Three_BBS,Village,Fay_Three,1-1-4,33600"});

// The program in a folder, with these arguments.
ProgramRun runIn(const TempDir& dir, std::vector<std::string> arguments) {
  ProgramCall call;
  call.arguments = std::move(arguments);
  // A bare name after /T is looked up in this folder, which the cases with /Tnowhere and /Tempty
  // rely on.
  call.directory = dir.path;
  return runProgram(call);
}

std::string withLineFeeds(const std::vector<std::string>& lines) {
  std::string text;
  // Bare line feeds give the copy other bytes than the original, though it is the same edition, so
  // recognising a copy cannot rest on comparing whole files.
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The three weeks as a coordinator keeps them: the first in a subfolder
// and again as an LF copy, the second packed, the third as its nodediff;
// beside them what a history leaves out, one of each kind.
void writeWeeks(const TempDir& dir) {
  // Makes three editions and six files that are counted as skipped, one for each reason but the
  // CRC check, which counts only with /C. The expected report depends on these exact numbers, so a
  // file added here changes the totals in the test that reads them.
  std::filesystem::create_directory(dir / "old");
  writeFile(dir / "old/NODELIST.001", nodelistText(firstWeek));
  setFileTime(dir / "old/NODELIST.001", january1);
  writeFile(dir / "zcopy.001", withLineFeeds(firstWeek));
  // A week later than the original, so the test can tell that the edition takes the earliest time
  // among its copies.
  setFileTime(dir / "zcopy.001", january8);
  writeArchive(dir / "NODELIST.Z08", {"zip", archive_write_set_format_zip, nullptr},
               {{"NODELIST.008", nodelistText(secondWeek), january8}});
  // Its base, the second week, exists intact only inside the archive above, so the archive has to
  // be unpacked before this nodediff can be applied.
  writeFile(dir / "NODEDIFF.015", makeNodediff(secondWeek, thirdWeek));
  setFileTime(dir / "NODEDIFF.015", january15);
  // The same day again, later, failing its CRC check: republished.
  std::vector<std::string> damaged = secondWeek;
  // Added after the CRC was worked out, so the stated CRC no longer fits the lines. Without /C
  // that alone does not leave the file out; it counts as republished because it states the day of
  // NODELIST.Z08.
  damaged.push_back(",4,Stray,Nowhere,Nobody,-Unpublished-,300");
  writeFile(dir / "REPUB.008", nodelistText(damaged));
  setFileTime(dir / "REPUB.008", january8 + 3600);
  // Text whose lines the range may take in, but with no nodelist entry.
  writeFile(dir / "README.TXT", "Weekly editions of zone 2, about\n2,500 lines each.\n");
  // Has entries in zone 2, but its first line states no date, so it is counted as undated.
  writeFile(dir / "SEGMENT.NET", nodelistText({";S net 5's segment", "Zone,2,Zone_Two,Here,Ann_Coord,1-1-0,300"}));
  // A sound edition that holds only zone 3, so under /Z2 it is out of range.
  writeFile(dir / "OTHER.005", nodelistText(withCrc(";A Other Nodelist for Friday, January 8, 2027 -- Day number 008",
                                                    {"Zone,3,Zone_Three,Far,Gus_Coord,-Unpublished-,300"})));
  // Made against an edition that is nowhere in the folder, so it is counted as without its base.
  writeFile(dir / "NODEDIFF.099", makeNodediff(withCrc(";A Lost Nodelist", {",9,x,y,z,-Unpublished-,300"}), thirdWeek));
  writeArchive(dir / "BROKEN.Z22", {"zip", archive_write_set_format_zip, nullptr},
               {{"NODELIST.022", nodelistText(thirdWeek)}});
  const std::string zip = readFile(dir / "BROKEN.Z22");
  // Half an archive can be recognised but not read to its end. It is counted as unreadable and
  // named on the console.
  writeFile(dir / "BROKEN.Z22", zip.substr(0, zip.size() / 2));
  // A link is not followed.
  ASSERT_EQ(symlink("NODELIST.Z08", (dir / "LINK.Z08").c_str()), 0);
}

// Three tests expect this same text, from a folder, from a repository and from a chain of
// nodediffs, since the events must not depend on how the editions were kept. 2:2/0 is missing
// because nothing happened to it after the first edition. The line shown for a node that is gone
// is the last one it had.
const std::string expectedNodes =
    "\xFE Nodes with events after the first edition:\n"
    "\n"
    "2:5/0\n"
    "  2027-01-01 new: Host,5,Net_Five,There,Bob_Host,1-1-1,300,CM\n"
    "  2027-01-08 coordinator (sysop): Host,5,Net_Five,There,Eve_Newhost,1-1-1,300,CM\n"
    "\n"
    "2:5/1\n"
    "  2027-01-01 new: ,1,One_BBS,City,Carl_One,1-1-2,300,CM\n"
    "  2027-01-08 changed (phone): ,1,One_BBS,City,Carl_One,1-1-9,300,CM\n"
    "  2027-01-15 reassigned (name, site, sysop, phone, flags): ,1,Other_Place,Elsewhere,Zed_Other,2-2-2,300\n"
    "\n"
    "2:5/2\n"
    "  2027-01-01 new: ,2,Two_BBS,Town,Dora_Two,1-1-3,300\n"
    "  2027-01-08 gone: ,2,Two_BBS,Town,Dora_Two,1-1-3,300\n"
    "  2027-01-15 back: ,2,Two_BBS,Town,Dora_Two,1-1-3,300\n"
    "\n"
    "2:5/3\n"
    "  2027-01-08 new: ,3,Three_BBS,Village,Fay_Three,1-1-4,300\n"
    "  2027-01-15 changed (speed): ,3,Three_BBS,Village,Fay_Three,1-1-4,33600\n";

// Who ran what in those weeks: 5/0 and 5/1 each had two sysops in turn;
// Dora_Two left 5/2 in the second week and came back in the third.
const std::string expectedSysops =
    "\xFE Sysops and their nodes:\n"
    "\n"
    "Ann_Coord: 1 address, 2027-01-01 to 2027-01-15\n"
    "    2:2/0 2027-01-01 to 2027-01-15 Zone_Two\n"
    "\n"
    "Bob_Host: 1 address, 2027-01-01 to 2027-01-01\n"
    "    2:5/0 2027-01-01 to 2027-01-01 Net_Five\n"
    "\n"
    "Carl_One: 1 address, 2027-01-01 to 2027-01-08\n"
    "    2:5/1 2027-01-01 to 2027-01-08 One_BBS\n"
    "\n"
    "Dora_Two: 1 address, 2027-01-01 to 2027-01-15\n"
    "    2:5/2 2027-01-01 to 2027-01-15 Two_BBS\n"
    "\n"
    "Eve_Newhost: 1 address, 2027-01-08 to 2027-01-15\n"
    "    2:5/0 2027-01-08 to 2027-01-15 Net_Five\n"
    "\n"
    "Fay_Three: 1 address, 2027-01-08 to 2027-01-15\n"
    "    2:5/3 2027-01-08 to 2027-01-15 Three_BBS\n"
    "\n"
    "Zed_Other: 1 address, 2027-01-15 to 2027-01-15\n"
    "    2:5/1 2027-01-15 to 2027-01-15 Other_Place\n";

TEST(History, AFolderOfWeeksGivesEachEditionAndEachNodesEvents) {
  TempDir dir;
  writeWeeks(dir);
  const ProgramRun run = runIn(dir, {"/T" + dir.path, "/Z2", "/F" + dir / "HISTORY.RES", "/J" + dir / "history.json"});
  ASSERT_EQ(run.code, 0) << run.console;
  EXPECT_NE(run.console.find("Cannot read " + dir / "BROKEN.Z22" + ": "), std::string::npos) << run.console;
  EXPECT_EQ(readFile(dir / "HISTORY.RES"),
            crlf("\xFE History of the nodelist editions in " + dir.path +
                 "\n"
                 "\xFE Created by ZELKA utility.\n"
                 "\xFE Search Range: Zone 2 \n"
                 "\xFE Editions: 3, from 2027-01-01 to 2027-01-15\n"
                 "\xFE Skipped: unreadable 1, not editions 1, without their base 1, undated 1, out of range 1, "
                 "failing their CRC check 0, republished 1\n"
                 "\n"
                 "\xFE Editions:\n"
                 "\n"
                 "2027-01-01 NODELIST.001: 4 entries, +4 new, -0 gone, 0 changed, faults 0 (+0, -0, gone 0), CRC ok\n"
                 "2027-01-08 NODELIST.Z08: 4 entries, +1 new, -1 gone, 2 changed, faults 0 (+0, -0, gone 0), CRC ok; chosen by CRC over 1 other "
                 "version\n"
                 "    not taken: " +
                 dir / "REPUB.008" +
                 " (CRC 33855 stated, 17075 computed)\n"
                 "2027-01-15 NODEDIFF.015: 5 entries, +0 new, -0 gone, +1 back, 2 changed, faults 0 (+0, -0, gone 0), CRC ok\n"
                 "\n"
                 "\xFE Faults over time:\n"
                 "\n"
                 "No matching entries found\n"
                 "\n" +
                 expectedNodes + "\n" + expectedSysops));

  const std::string document = readFile(dir / "history.json");
  expectValidJson(document, "zelka-history.schema.json");
  const nlohmann::json json = nlohmann::json::parse(document);
  const nlohmann::json& editions = json["editions"];
  ASSERT_EQ(editions.size(), 3u);
  // The first copy found names the edition; its time is the earliest.
  EXPECT_EQ(editions[0]["path"], dir / "old/NODELIST.001");
  EXPECT_EQ(editions[0]["time"], "2027-01-01T08:00:00Z");
  EXPECT_EQ(editions[1]["source"], "packed");
  EXPECT_EQ(editions[2]["source"], "nodediff");
  EXPECT_EQ(editions[2]["from"], "file");
  EXPECT_EQ(editions[2]["stated_date"], "2027-01-15");
  EXPECT_EQ(editions[2]["day_number"], 15);
  EXPECT_EQ(editions[2]["counts"]["cm"], 2);
  EXPECT_EQ(editions[2]["back"], 1);
  EXPECT_EQ(json["skipped"], nlohmann::json::parse(R"({"unreadable":1,"not_edition":1,"no_base":1,"undated":1,
    "out_of_range":1,"crc":0,"republished":1})"));
  // Each net's counts in the editions where it has entries.
  const auto counts = [](int entries, int cm) {
    return nlohmann::json{{"entries", entries},
                          {"down", 0},
                          {"hold", 0},
                          {"pvt", 0},
                          {"hub", 0},
                          {"cm", cm},
                          {"internet", 0},
                          {"protocols", {{"IBN", 0}, {"IFC", 0}, {"ITN", 0}, {"IFT", 0}, {"IVM", 0}, {"IPv6", 0}}}};
  };
  EXPECT_EQ(json["nets"], (nlohmann::json{{{"zone", 2},
                                           {"net", 2},
                                           {"address", "2:2/0"},
                                           {"entries", {{0, counts(1, 1)}, {1, counts(1, 1)}, {2, counts(1, 1)}}}},
                                          {{"zone", 2},
                                           {"net", 5},
                                           {"address", "2:5/0"},
                                           {"entries", {{0, counts(3, 2)}, {1, counts(3, 2)}, {2, counts(4, 1)}}}}}));
  // Every node, the Zone line's too, which never changed.
  ASSERT_EQ(json["nodes"].size(), 5u);
  EXPECT_EQ(json["nodes"][0], nlohmann::json::parse(R"({"address":"2:2/0","first":"2027-01-01","last":"2027-01-15",
    "events":[{"date":"2027-01-01","kind":"new","line":"Zone,2,Zone_Two,Here,Ann_Coord,-Unpublished-,300,CM"}]})"));
  const nlohmann::json& gone = json["nodes"][3];
  EXPECT_EQ(gone["address"], "2:5/2");
  EXPECT_EQ(gone["events"][1]["kind"], "gone");
  EXPECT_FALSE(gone["events"][1].contains("fields"));
  EXPECT_EQ(json["nodes"][2]["events"][2]["fields"],
            nlohmann::json::parse(R"(["name","site","sysop","phone","flags"])"));
}

TEST(History, TheCrcKeyLeavesOutAnEditionThatFailsIt) {
  TempDir dir;
  writeFile(dir / "NODELIST.001", nodelistText(firstWeek));
  std::vector<std::string> damaged = secondWeek;
  // Changes the last line after the CRC was worked out, so the edition fails its check.
  damaged.back() += ",XX";
  writeFile(dir / "NODELIST.008", nodelistText(damaged));
  // With /F- the report goes to standard output, so it is read from run.output and not from a
  // file.
  const ProgramRun run = runIn(dir, {"/T" + dir.path, "/Z2", "/C", "/F-"});
  ASSERT_EQ(run.code, 0) << run.console;
  EXPECT_NE(run.output.find("Editions: 1, from 2027-01-01 to 2027-01-01"), std::string::npos) << run.output;
  // With /C the failure has its own count, and the edition is left out altogether, so the history
  // ends with the first week.
  EXPECT_NE(run.output.find("failing their CRC check 1"), std::string::npos) << run.output;
}

// A commit of these files, as the only tree of the commit, on a ref.
git_oid commitFiles(git_repository* repository, const std::vector<std::pair<std::string, std::string>>& files,
                    time_t time, const git_oid* parent, const char* ref) {
  // The builder starts from an empty tree, not from the parent's, so a commit holds just the files
  // given here and a file not named again is gone from it.
  git_treebuilder* builder = nullptr;
  EXPECT_EQ(git_treebuilder_new(&builder, repository, nullptr), 0);
  for (const auto& [name, bytes] : files) {
    git_oid blob;
    EXPECT_EQ(git_blob_create_from_buffer(&blob, repository, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(git_treebuilder_insert(nullptr, builder, name.c_str(), &blob, GIT_FILEMODE_BLOB), 0);
  }
  git_oid treeId, commitId;
  EXPECT_EQ(git_treebuilder_write(&treeId, builder), 0);
  git_treebuilder_free(builder);
  git_tree* tree = nullptr;
  git_signature* signature = nullptr;
  git_commit* parentCommit = nullptr;
  EXPECT_EQ(git_tree_lookup(&tree, repository, &treeId), 0);
  // The time is fixed, with no offset from UTC, and serves for author and committer alike. The
  // tests expect it back as the edition's time.
  EXPECT_EQ(git_signature_new(&signature, "Zone Coordinator", "zc@example.invalid", time, 0), 0);
  if (parent) {
    EXPECT_EQ(git_commit_lookup(&parentCommit, repository, parent), 0);
  }
  // Without a parent the array holds a null pointer, but the count of 0 passed below keeps libgit2
  // from reading it.
  const git_commit* parents[] = {parentCommit};
  // Also moves the ref to the new commit, or creates it. Where the ref exists, the parent has to
  // be the commit it points to.
  EXPECT_EQ(git_commit_create(&commitId, repository, ref, signature, signature, nullptr, "nodelist updates", tree,
                              parent ? 1 : 0, parents),
            0);
  git_commit_free(parentCommit);
  git_signature_free(signature);
  git_tree_free(tree);
  return commitId;
}

TEST(History, ARepositoryGivesEveryBlobEverCommitted) {
  TempDir dir;
  git_libgit2_init();
  git_repository* repository = nullptr;
  ASSERT_EQ(git_repository_init(&repository, (dir / "net").c_str(), false), 0);
  // Each week replaces the last; the third is committed only on a branch
  // and its first week again, the same blob.
  const git_oid first = commitFiles(repository, {{"NODELIST.001", nodelistText(firstWeek)}}, january1, nullptr, "HEAD");
  const git_oid second = commitFiles(
      repository, {{"NODELIST.008", nodelistText(secondWeek)}, {"README.md", "# Zone 2\n"}}, january8, &first, "HEAD");
  commitFiles(repository, {{"NODELIST.015", nodelistText(thirdWeek)}, {"NODELIST.001", nodelistText(firstWeek)}},
              january15, &second, "refs/heads/weekly");
  git_repository_free(repository);
  git_libgit2_shutdown();

  const ProgramRun run =
      runIn(dir, {"/T" + dir / "net", "/Z2", "/F" + dir / "HISTORY.RES", "/J" + dir / "history.json"});
  ASSERT_EQ(run.code, 0) << run.console;
  const std::string report = readFile(dir / "HISTORY.RES");
  EXPECT_NE(report.find(crlf("2027-01-08 NODELIST.008: 4 entries, +1 new, -1 gone, 2 changed, faults 0 (+0, -0, gone 0), CRC ok\n")),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(crlf("\xFE Skipped: unreadable 0, not editions 1, without their base 0")), std::string::npos);
  EXPECT_NE(report.find(crlf(expectedNodes)), std::string::npos) << report;
  const nlohmann::json json = nlohmann::json::parse(readFile(dir / "history.json"));
  expectValidJson(json.dump(), "zelka-history.schema.json");
  ASSERT_EQ(json["editions"].size(), 3u);
  // Each as commit:path, the commit's short id first.
  for (const nlohmann::json& edition : json["editions"]) {
    const std::string path = edition["path"].get<std::string>();
    EXPECT_EQ(path.find_first_not_of("0123456789abcdef"), 7u) << path;
    EXPECT_EQ(path[7], ':') << path;
    EXPECT_EQ(path.substr(8), edition["name"].get<std::string>());
    EXPECT_EQ(edition["from"], "git");
  }
  EXPECT_EQ(json["editions"][0]["time"], "2027-01-01T08:00:00Z");
}

TEST(History, EachWrongSourceOrKeyEndsWithItsMessageAndExitCode) {
  TempDir dir;
  writeFile(dir / "NODELIST.001", nodelistText(firstWeek));
  std::filesystem::create_directory(dir / "empty");
  std::filesystem::create_directory(dir / "broken");
  writeFile(dir / "broken/.git", "gitdir: nowhere\n");
  writeFile(dir / "nodelist.bundle", "# v2 git bundle\n0123456789abcdef0123456789abcdef01234567 refs/heads/main\n\n");
  const struct {
    std::vector<std::string> arguments;
    int code;
    std::string console;  // how the console's text after the banner begins
  } cases[] = {
      {{"/T" + dir / "nodelist.bundle", "/Z2"},
       3,
       "History source " + dir / "nodelist.bundle" + " is a git bundle: clone it first\n"},
      {{"/T" + dir.path, "/Z2", "/1NODELIST.001"}, 5, "Keys /1 and /2 cannot be used with /T\n"},
      {{"/T" + dir.path, "/N5"}, 5, "Key /Z is needed with /T\n"},
      {{"/T" + dir / "NODELIST.001", "/Z2"},
       3,
       "History source " + dir / "NODELIST.001" + " is neither a folder nor a git repository\n"},
      {{"/T", "/Z2"}, 3, "History source  is neither a folder nor a git repository\n"},
      // A bare name stands in the program directory, as a nodelist's does.
      {{"/Tnowhere", "/Z2"}, 3, "History source " + dir / "nowhere" + " is neither a folder nor a git repository\n"},
      {{"/Tempty", "/Z2"}, 5, "ZELKA started\nNo matching entries in " + dir / "empty" + "\n"},
      {{"/T" + dir / "broken", "/Z2"}, 3, "Cannot open git repository " + dir / "broken" + ": "},
      {{"/T" + dir / "empty", "/Z2"}, 5, "ZELKA started\nNo matching entries in " + dir / "empty" + "\n"},
      {{"/T" + dir.path, "/Z3"}, 5, "ZELKA started\nNo matching entries in " + dir.path + "\n"},
      // A database is a history's, and a file.
      {{"/1NODELIST.001", "/2NODELIST.001", "/Z2", "/B", "/Q" + dir / "h.db"}, 5, "Key /Q needs /T\n"},
      {{"/T" + dir.path, "/Z2", "/Q-"}, 5, "A database cannot be written to standard output\n"},
      {{"/T" + dir.path, "/Z2", "/Q"}, 5, "A database cannot be written to standard output\n"},
      {{"/T" + dir.path, "/Z2", "/Q" + dir / "h.db", "/J" + dir / "h.db"}, 5,
       "Database file " + dir / "h.db" + " would overwrite JSON file " + dir / "h.db" + "\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = runIn(dir, c.arguments);
    EXPECT_EQ(run.code, c.code) << c.arguments[0] << "\n" << run.console;
    EXPECT_EQ(EditionPair::afterBanner(run).substr(0, c.console.size()), c.console) << c.arguments[0];
  }
}

TEST(History, AnOutputNeverTakesTheNameOfAFileOfItsSource) {
  TempDir dir;
  std::filesystem::create_directory(dir / "weeks");
  writeFile(dir / "weeks/NODELIST.001", nodelistText(firstWeek));
  writeFile(dir / "weeks/NODELIST.008", nodelistText(secondWeek));
  ASSERT_EQ(link((dir / "weeks/NODELIST.001").c_str(), (dir / "LINKED.RES").c_str()), 0);
  ASSERT_EQ(symlink("weeks/NODELIST.008", (dir / "pointer.json").c_str()), 0);
  // A git work tree: its files are the source's too, though only its blobs
  // are read.
  git_libgit2_init();
  git_repository* repository = nullptr;
  ASSERT_EQ(git_repository_init(&repository, (dir / "gw").c_str(), false), 0);
  git_repository_free(repository);
  git_libgit2_shutdown();
  writeFile(dir / "gw/NODELIST.001", nodelistText(firstWeek));
  const std::string weeks = "\xFE History of the nodelist editions in ";
  const struct {
    std::vector<std::string> arguments;
    std::string refusal;  // after the banner
  } cases[] = {
      // An edition left out of the walk as an output's place.
      {{"/T./weeks", "/Z2", "/Jweeks/NODELIST.008"},
       "JSON file weeks/NODELIST.008 would overwrite ./weeks/NODELIST.008, a file of the history's source\n"},
      {{"/T./weeks/", "/Z2", "/F" + dir / "weeks/NODELIST.001"},
       "Report file " + dir / "weeks/NODELIST.001" + " would overwrite ./weeks/NODELIST.001, a file of the " +
           "history's source\n"},
      // Through a symbolic link, and a hard link, from outside.
      {{"/T" + dir / "weeks", "/Z2", "/Jpointer.json"},
       "JSON file pointer.json would overwrite " + dir / "weeks/NODELIST.008" + ", a file of the history's source\n"},
      {{"/T./weeks", "/Z2", "/WLINKED.RES"},
       "Web page LINKED.RES would overwrite ./weeks/NODELIST.001, a file of the history's source\n"},
      {{"/T./gw", "/Z2", "/Wgw/NODELIST.001"},
       "Web page gw/NODELIST.001 would overwrite ./gw/NODELIST.001, a file of the history's source\n"},
      {{"/T./gw", "/Z2", "/F./gw/.git/HEAD"},
       "Report file ./gw/.git/HEAD would overwrite ./gw/.git/HEAD, a file of the history's source\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = runIn(dir, c.arguments);
    EXPECT_EQ(run.code, 5) << run.console;
    EXPECT_EQ(EditionPair::afterBanner(run), c.refusal + "ERROR! Aborting ZELKA\n\n") << c.arguments[2];
  }
  EXPECT_EQ(readFile(dir / "weeks/NODELIST.001"), nodelistText(firstWeek));
  EXPECT_EQ(readFile(dir / "weeks/NODELIST.008"), nodelistText(secondWeek));
  EXPECT_EQ(readFile(dir / "gw/NODELIST.001"), nodelistText(firstWeek));
  EXPECT_EQ(filesIn(dir / "weeks"), (std::vector<std::string>{"NODELIST.001", "NODELIST.008"}));

  // Its own outputs inside the folder are no editions of it, and are
  // replaced next week; an output of another kind is not.
  for (int week = 0; week < 2; ++week) {
    const ProgramRun run = runIn(dir, {"/T" + dir / "weeks", "/Z2", "/F" + dir / "weeks/HISTORY.RES",
                                       "/J" + dir / "weeks/history.json", "/W" + dir / "weeks/h.html"});
    ASSERT_EQ(run.code, 0) << run.console;
    EXPECT_NE(readFile(dir / "weeks/HISTORY.RES").find("not editions 0"), std::string::npos);
  }
  const ProgramRun crossed = runIn(dir, {"/Tweeks", "/Z2", "/Fweeks/history.json"});
  EXPECT_EQ(crossed.code, 5) << crossed.console;
  EXPECT_EQ(readFile(dir / "weeks/history.json").substr(0, 18), "{\"program\":\"ZELKA ");
}

// Only the first week is kept whole; each later one is its nodediff, the
// third applied to the edition the second rebuilt.
TEST(History, NodediffsApplyToEditionsOtherNodediffsRebuilt) {
  TempDir dir;
  writeFile(dir / "NODELIST.001", nodelistText(firstWeek));
  writeFile(dir / "NODEDIFF.015", makeNodediff(secondWeek, thirdWeek));
  setFileTime(dir / "NODEDIFF.015", january15);
  writeFile(dir / "NODEDIFF.008", makeNodediff(firstWeek, secondWeek));
  setFileTime(dir / "NODEDIFF.008", january8);
  const ProgramRun run = runIn(dir, {"/T" + dir.path, "/Z2", "/F" + dir / "HISTORY.RES", "/J" + dir / "h.json"});
  ASSERT_EQ(run.code, 0) << run.console;
  const std::string report = readFile(dir / "HISTORY.RES");
  EXPECT_NE(report.find(crlf("2027-01-01 NODELIST.001: 4 entries, +4 new, -0 gone, 0 changed, faults 0 (+0, -0, gone 0), CRC ok\n"
                             "2027-01-08 NODEDIFF.008: 4 entries, +1 new, -1 gone, 2 changed, faults 0 (+0, -0, gone 0), CRC ok\n"
                             "2027-01-15 NODEDIFF.015: 5 entries, +0 new, -0 gone, +1 back, 2 changed, faults 0 (+0, -0, gone 0), CRC ok\n")),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(crlf(expectedNodes)), std::string::npos);
  const nlohmann::json json = nlohmann::json::parse(readFile(dir / "h.json"));
  EXPECT_EQ(json["editions"][1]["source"], "nodediff");
  EXPECT_EQ(json["editions"][2]["time"], "2027-01-15T08:00:00Z");
}

// A source made to hurt: a packed blob that unpacks past 256 MiB, a
// nodediff that rebuilds the very edition it applies to, and one that
// makes another edition under the same first line.
TEST(History, HostileBlobsOver256MiBAndSelfNamingNodediffsAreSkippedOrCountedOnce) {
  TempDir dir;
  writeArchive(dir / "bomb.zip", {"zip", archive_write_set_format_zip, nullptr},
               {{"NODELIST.008", std::string(300u << 20, ';')}});
  std::vector<std::string> sameHead = thirdWeek;
  sameHead[0] = firstWeek[0];
  git_libgit2_init();
  git_repository* repository = nullptr;
  ASSERT_EQ(git_repository_init(&repository, (dir / "net").c_str(), false), 0);
  const git_oid first = commitFiles(repository, {{"NODELIST.001", nodelistText(firstWeek)}}, january1, nullptr, "HEAD");
  commitFiles(repository,
              {{"NODELIST.Z08", readFile(dir / "bomb.zip")},
               {"NODEDIFF.001", makeNodediff(firstWeek, firstWeek)},
               {"NODEDIFF.002", makeNodediff(firstWeek, sameHead)}},
              january8, &first, "HEAD");
  git_repository_free(repository);
  git_libgit2_shutdown();
  const ProgramRun run = runIn(dir, {"/T" + dir / "net", "/Z2", "/F-"});
  ASSERT_EQ(run.code, 0) << run.console;
  EXPECT_NE(run.console.find(":NODELIST.Z08: "), std::string::npos) << run.console;
  // The bomb is named and counted; the first nodediff gives the edition it
  // applies to, the second another edition stating the same day, which
  // fails its CRC check: damaged, as a comparison would refuse it.
  EXPECT_NE(run.console.find(":NODEDIFF.002: the rebuilt nodelist fails its CRC check ("), std::string::npos)
      << run.console;
  EXPECT_NE(run.output.find("Skipped: unreadable 2, not editions 0, without their base 0, undated 0, out of range 0, "
                            "failing their CRC check 0, republished 0"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Editions: 1, from 2027-01-01 to 2027-01-01"), std::string::npos) << run.output;
}

TEST(History, AFolderOfTenThousandFilesIsReadFileByFile) {
  TempDir dir;
  std::filesystem::create_directory(dir / "many");
  // The files have only seven different contents, "x0" to "x6", yet all 10000 must be counted:
  // equal files that are no editions are not merged into one.
  for (int k = 0; k < 10000; ++k)
    writeFile(dir / ("many/F" + std::to_string(k)), std::string(1, 'x') + std::to_string(k % 7));
  // With no edition among them the run ends with 5. The second run adds a single nodelist and must
  // find it among the rest.
  const ProgramRun none = runIn(dir, {"/T" + dir / "many", "/Z2", "/F-"});
  EXPECT_EQ(none.code, 5) << none.console;
  writeFile(dir / "many/NODELIST.001", nodelistText(firstWeek));
  const ProgramRun one = runIn(dir, {"/T" + dir / "many", "/Z2", "/F-"});
  ASSERT_EQ(one.code, 0) << one.console;
  // The comma closes the number, so a longer count could not match. A failure prints only the
  // start of the output.
  EXPECT_NE(one.output.find("not editions 10000,"), std::string::npos) << one.output.substr(0, 600);
}

// A commit object written as it stands, its committer time as given (git
// itself writes any number there), made the head of master.
git_oid commitRaw(git_repository* repository, const std::vector<std::pair<std::string, std::string>>& files,
                  const std::string& time, const git_oid* parent) {
  git_treebuilder* builder = nullptr;
  EXPECT_EQ(git_treebuilder_new(&builder, repository, nullptr), 0);
  for (const auto& [name, bytes] : files) {
    git_oid blob;
    EXPECT_EQ(git_blob_create_from_buffer(&blob, repository, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(git_treebuilder_insert(nullptr, builder, name.c_str(), &blob, GIT_FILEMODE_BLOB), 0) << name;
  }
  git_oid tree, commit;
  EXPECT_EQ(git_treebuilder_write(&tree, builder), 0);
  git_treebuilder_free(builder);
  char hex[GIT_OID_HEXSZ + 1];
  std::string text = "tree " + std::string(git_oid_tostr(hex, sizeof hex, &tree)) + "\n";
  if (parent) text += "parent " + std::string(git_oid_tostr(hex, sizeof hex, parent)) + "\n";
  text += "author Zone Coordinator <zc@example.invalid> " + time + " +0000\n";
  text += "committer Zone Coordinator <zc@example.invalid> " + time + " +0000\n\nnodelist updates\n";
  git_odb* odb = nullptr;
  EXPECT_EQ(git_repository_odb(&odb, repository), 0);
  EXPECT_EQ(git_odb_write(&commit, odb, text.data(), text.size(), GIT_OBJECT_COMMIT), 0);
  git_odb_free(odb);
  git_reference* head = nullptr;
  EXPECT_EQ(git_reference_create(&head, repository, "refs/heads/master", &commit, true, nullptr), 0);
  git_reference_free(head);
  return commit;
}

std::vector<std::string> undatedWeek(const std::string& sysop) {
  return withCrc(";A Invented Nodelist", {"Zone,2,Zone_Two,Here," + sysop + ",-Unpublished-,300,CM"});
}

// A time no clock gives (git writes what it is told) is no time: an
// edition that states no date and has no other time is undated, and one
// that states a date is dated by it, with no time in the JSON.
TEST(History, ACommitTimeOutsideTheYears1970To9999IsNoTime) {
  for (const char* absurd : {"9223372036854775807", "99999999999999", "-62167219201", "253402300800"}) {
    TempDir dir;
    git_libgit2_init();
    git_repository* repository = nullptr;
    ASSERT_EQ(git_repository_init(&repository, (dir / "net").c_str(), false), 0);
    const git_oid first =
        commitRaw(repository, {{"NODELIST.001", nodelistText(undatedWeek("Ann_Coord"))}}, "1798790400", nullptr);
    const git_oid second =
        commitRaw(repository, {{"NODELIST.002", nodelistText(undatedWeek("Bob_Coord"))}}, absurd, &first);
    git_repository_free(repository);
    git_libgit2_shutdown();
    const ProgramRun undated = runIn(dir, {"/Tnet", "/Z2", "/F-"});
    ASSERT_EQ(undated.code, 0) << undated.console;
    EXPECT_NE(undated.output.find("\xFE Editions: 1, from 2027-01-01 to 2027-01-01\r\n"
                                  "\xFE Skipped: unreadable 0, not editions 0, without their base 0, undated 1,"),
              std::string::npos)
        << absurd << "\n"
        << undated.output;

    git_libgit2_init();
    ASSERT_EQ(git_repository_open(&repository, (dir / "net").c_str()), 0);
    commitRaw(repository, {{"NODELIST.015", nodelistText(thirdWeek)}}, absurd, &second);
    git_repository_free(repository);
    git_libgit2_shutdown();
    const ProgramRun stated = runIn(dir, {"/Tnet", "/Z2", "/F-", "/J" + dir / "h.json"});
    ASSERT_EQ(stated.code, 0) << stated.console;
    const nlohmann::json json = nlohmann::json::parse(readFile(dir / "h.json"));
    expectValidJson(json.dump(), "zelka-history.schema.json");
    ASSERT_EQ(json["editions"].size(), 1u) << absurd;
    EXPECT_EQ(json["editions"][0]["date"], "2027-01-15");
    EXPECT_EQ(json["editions"][0]["time"], nullptr);
  }
}

// A year before the first nodelist, or after next year, is no stated date,
// for a history and for a comparison.
TEST(History, AStatedYearNoEditionCanHaveIsNoStatedDate) {
  TempDir dir;
  const std::string next = std::to_string(currentYear() + 2);
  writeFile(dir / "NODELIST.001", nodelistText(firstWeek));
  writeFile(dir / "NODELIST.000",
            nodelistText(withCrc(";A Invented Nodelist for January 3, 0000 -- Day number 003", {firstWeek[1]})));
  writeFile(dir / "NODELIST.365",
            nodelistText(withCrc(";A Invented Nodelist for December 31, " + next + " -- Day number 365",
                                 {firstWeek[1], firstWeek[2]})));
  const ProgramRun history = runIn(dir, {"/T.", "/Z2", "/F-"});
  ASSERT_EQ(history.code, 0) << history.console;
  EXPECT_NE(history.output.find("\xFE Editions: 1, from 2027-01-01 to 2027-01-01\r\n"
                                "\xFE Skipped: unreadable 0, not editions 0, without their base 0, undated 2,"),
            std::string::npos)
      << history.output;
  const ProgramRun compared = runIn(dir, {"/1NODELIST.365", "/2NODELIST.001", "/Z2", "/B", "/FC.RES", "/JC.JSON"});
  ASSERT_EQ(compared.code, 0) << compared.console;
  EXPECT_EQ(nlohmann::json::parse(readFile(dir / "C.JSON"))["newer"]["stated_date"], nullptr);
}

// Names come from the source: in the report, each control character is
// shown as the console shows it, so that none can drive a terminal or
// start a line of its own.
TEST(History, NamesFromTheSourceAreShownWithTheirControlCharactersVisible) {
  TempDir dir;
  git_libgit2_init();
  git_repository* repository = nullptr;
  ASSERT_EQ(git_repository_init(&repository, (dir / "ev\x1b[31m\a\n<b>").c_str(), false), 0);
  commitFiles(repository, {{"ev\x1b[31m\a\n<script>", nodelistText(firstWeek)}}, january1, nullptr, "HEAD");
  git_repository_free(repository);
  git_libgit2_shutdown();
  const ProgramRun run = runIn(dir, {"/T" + dir / "ev\x1b[31m\a\n<b>", "/Z2", "/F-", "/W" + dir / "page.html"});
  ASSERT_EQ(run.code, 0) << run.console;
  // The page shows them as the report does, in its text and its attributes.
  const std::string page = readFile(dir / "page.html");
  EXPECT_EQ(page.find_first_of("\x1b\a"), std::string::npos);
  EXPECT_NE(page.find("<title>Nodelist history of " + dir.path + "/ev\\x1B[31m\\x07\\x0A&lt;b&gt;</title>"),
            std::string::npos)
      << page.substr(0, 800);
  EXPECT_NE(page.find("EV\\x1B[31M\\x07\\x0A&lt;SCRIPT&gt;"), std::string::npos);
  EXPECT_NE(run.output.find(crlf("\xFE History of the nodelist editions in " + dir.path + "/ev\\x1B[31m\\x07\\x0A<b>\n")),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find(crlf("\n2027-01-01 EV\\x1B[31M\\x07\\x0A<SCRIPT>: 4 entries,")), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find_first_of("\x1b\a"), std::string::npos);
}

// DOS-made ZIPs unpacked on Linux leave names such as NODELIST\NODELIST.008:
// one name, which the walk gave and the read opens as it stands.
TEST(History, AFileNamedWithABackslashIsReadAsTheWalkGaveIt) {
  TempDir dir;
  writeFile(dir / "NODELIST.001", nodelistText(firstWeek));
  setFileTime(dir / "NODELIST.001", january1);
  writeFile(dir / "NODELIST\\NODELIST.008", nodelistText(secondWeek));
  setFileTime(dir / "NODELIST\\NODELIST.008", january8);
  const ProgramRun run = runIn(dir, {"/T" + dir.path, "/Z2", "/F-"});
  ASSERT_EQ(run.code, 0) << run.console;
  EXPECT_EQ(run.console.find("Cannot read"), std::string::npos) << run.console;
  EXPECT_NE(run.output.find(crlf("\n2027-01-08 NODELIST\\\\NODELIST.008: 4 entries,")), std::string::npos) << run.output;
}

// A history's own JSON beside the editions is one long line: a piece of it
// that begins ",105," is no nodelist entry, and the file is no edition.
TEST(History, AOneLineJsonBesideTheEditionsIsNoEdition) {
  TempDir dir;
  writeFile(dir / "NODELIST.001", nodelistText(firstWeek));
  setFileTime(dir / "NODELIST.001", january1);
  writeFile(dir / "history.json", "{\"program\":\"ZELKA 1.11\",\"x\":\"" + std::string(224, 'x') + "\",105,2]}\n");
  const ProgramRun run = runIn(dir, {"/T" + dir.path, "/Z2", "/F-"});
  ASSERT_EQ(run.code, 0) << run.console;
  EXPECT_NE(run.output.find("Skipped: unreadable 0, not editions 1, without their base 0, undated 0,"),
            std::string::npos)
      << run.output;
}

std::string hexOf(const git_oid& id) {
  char hex[GIT_OID_HEXSZ + 1];
  return git_oid_tostr(hex, sizeof hex, &id);
}

// Where a loose object of the repository stands.
std::string loosePath(const std::string& repository, const git_oid& id) {
  const std::string hex = hexOf(id);
  return repository + "/.git/objects/" + hex.substr(0, 2) + "/" + hex.substr(2);
}

// A repository with a gap: three weeks, the first in a subfolder, each
// commit the child of the one before; then one object taken away (or the
// first commit cut, as a shallow clone has it).
TEST(History, ARepositoryWithAGapNamesItOrReadsAsFarAsItGoes) {
  const struct {
    const char* gap;
    int code;
    std::string console;  // in the console
  } cases[] = {
      {"shallow", 0, ""},
      {"commit", 3, "Cannot read the history of ./net: object not found"},
      {"root tree", 3, "Cannot read the history of ./net: object not found"},
      {"subtree", 0, ":old/: "},
  };
  for (const auto& c : cases) {
    TempDir dir;
    git_libgit2_init();
    git_repository* repository = nullptr;
    ASSERT_EQ(git_repository_init(&repository, (dir / "net").c_str(), false), 0);
    git_treebuilder* builder = nullptr;
    git_oid blob, subtree, root;
    const std::string bytes = nodelistText(firstWeek);
    ASSERT_EQ(git_blob_create_from_buffer(&blob, repository, bytes.data(), bytes.size()), 0);
    ASSERT_EQ(git_treebuilder_new(&builder, repository, nullptr), 0);
    ASSERT_EQ(git_treebuilder_insert(nullptr, builder, "NODELIST.001", &blob, GIT_FILEMODE_BLOB), 0);
    ASSERT_EQ(git_treebuilder_write(&subtree, builder), 0);
    git_treebuilder_free(builder);
    ASSERT_EQ(git_treebuilder_new(&builder, repository, nullptr), 0);
    ASSERT_EQ(git_treebuilder_insert(nullptr, builder, "old", &subtree, GIT_FILEMODE_TREE), 0);
    ASSERT_EQ(git_treebuilder_write(&root, builder), 0);
    git_treebuilder_free(builder);
    git_tree* tree = nullptr;
    git_signature* signature = nullptr;
    git_oid first;
    ASSERT_EQ(git_tree_lookup(&tree, repository, &root), 0);
    ASSERT_EQ(git_signature_new(&signature, "Zone Coordinator", "zc@example.invalid", january1, 0), 0);
    ASSERT_EQ(git_commit_create(&first, repository, "HEAD", signature, signature, nullptr, "first", tree, 0, nullptr),
              0);
    git_tree_free(tree);
    git_signature_free(signature);
    const git_oid second =
        commitFiles(repository, {{"NODELIST.008", nodelistText(secondWeek)}}, january8, &first, "HEAD");
    commitFiles(repository, {{"NODELIST.015", nodelistText(thirdWeek)}}, january15, &second, "HEAD");
    git_repository_free(repository);
    git_libgit2_shutdown();
    const std::string gap = c.gap;
    if (gap == "shallow") {
      writeFile(dir / "net/.git/shallow", hexOf(second) + "\n");
      ASSERT_EQ(unlink(loosePath(dir / "net", first).c_str()), 0);
    } else {
      ASSERT_EQ(unlink(loosePath(dir / "net", gap == "commit" ? first : gap == "root tree" ? root : subtree).c_str()),
                0);
    }
    const ProgramRun run = runIn(dir, {"/T./net", "/Z2", "/FH.RES", "/JH.JSON"});
    EXPECT_EQ(run.code, c.code) << c.gap << "\n" << run.console;
    EXPECT_NE(run.console.find(c.console), std::string::npos) << c.gap << "\n" << run.console;
    if (c.code != 0) {
      EXPECT_FALSE(fileExists(dir / "H.RES"));
      continue;
    }
    const std::string report = readFile(dir / "H.RES");
    const nlohmann::json json = nlohmann::json::parse(readFile(dir / "H.JSON"));
    expectValidJson(json.dump(), "zelka-history.schema.json");
    EXPECT_EQ(json["shallow"], gap == "shallow");
    EXPECT_EQ(report.find("\xFE Shallow clone: the history before its oldest commits is not in this repository\r\n") !=
                  std::string::npos,
              gap == "shallow")
        << report;
    // Without the first week, the history begins with the second.
    EXPECT_NE(report.find("\xFE Editions: 2, from 2027-01-08 to 2027-01-15\r\n"), std::string::npos) << report;
    EXPECT_EQ(json["skipped"]["unreadable"], gap == "subtree" ? 1 : 0);
  }
}

// Each item is read as a comparison given it as the newer edition reads
// it: a nodediff that one refuses as damaged is named and counted, and
// what it makes is no edition.
TEST(History, ANodediffAComparisonRefusesIsUnreadableAndMakesNoEdition) {
  std::vector<std::string> noCrc = secondWeek;
  noCrc[0] = ";A Invented Nodelist for Friday, January 8, 2027 -- Day number 008";
  std::vector<std::string> failing = secondWeek;
  failing.back() += ",XX";
  const struct {
    std::string nodediff;
    std::string reason;
  } cases[] = {
      {makeNodediff(firstWeek, noCrc), "the edition it makes states no CRC"},
      {makeNodediff(firstWeek, failing), "the rebuilt nodelist fails its CRC check ("},
      {firstWeek[0] + "\r\nC99\r\n", "line 2 runs past the end of the older nodelist"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir / "u1.nl", nodelistText(firstWeek));
    writeFile(dir / "NODEDIFF.008", c.nodediff);
    const ProgramRun compared = runIn(dir, {"/1NODEDIFF.008", "/2u1.nl", "/Z2", "/B", "/FC.RES"});
    EXPECT_EQ(compared.code, 3) << compared.console;
    EXPECT_NE(compared.console.find("Nodediff " + dir / "NODEDIFF.008" + " is damaged: " + c.reason),
              std::string::npos)
        << compared.console;
    for (const char* crcKey : {"/Z2", "/C"}) {
      const ProgramRun history = runIn(dir, {"/T" + dir.path, "/Z2", crcKey, "/F-"});
      ASSERT_EQ(history.code, 0) << history.console;
      EXPECT_NE(history.console.find("Cannot read " + dir / "NODEDIFF.008" + ": " + c.reason), std::string::npos)
          << history.console;
      EXPECT_NE(history.output.find("\xFE Editions: 1, from 2027-01-01 to 2027-01-01\r\n"
                                    "\xFE Skipped: unreadable 1, not editions 0, without their base 0,"),
                std::string::npos)
          << history.output;
    }
  }
}

// A text read again in the second pass is checked against the one the
// first pass chose: an edition put in its place meanwhile, or its base's,
// ends the run, and last week's outputs stay.
TEST(History, AnEditionReplacedBetweenThePassesEndsTheRun) {
  for (const char* replaced : {"NODELIST.008", "NODELIST.001"}) {
    TempDir dir;
    std::filesystem::create_directory(dir / "weeks");
    writeFile(dir / "weeks/NODELIST.001", nodelistText(firstWeek));
    writeFile(dir / "weeks/NODELIST.008", nodelistText(secondWeek));
    writeFile(dir / "weeks/NODEDIFF.015", makeNodediff(secondWeek, thirdWeek));
    // The same week, cut short: what a download in progress leaves.
    const std::string whole = readFile(dir / "weeks/" + replaced);
    writeFile(dir / "short", whole.substr(0, whole.size() / 2));
    writeFile(dir / "H.RES", "last week's\r\n");
    ProgramCall call;
    call.arguments = {"/T" + dir / "weeks", "/Z2", "/F" + dir / "H.RES", "/J" + dir / "H.JSON"};
    call.directory = dir.path;
    call.binary = ZELKA_STOPPED_BINARY;
    call.environment = {{"ZELKA_REPLACE", dir / "weeks/" + replaced}, {"ZELKA_REPLACE_WITH", dir / "short"}};
    const ProgramRun run = runProgram(call);
    EXPECT_EQ(run.code, 3) << run.console;
    EXPECT_NE(run.console.find("Nodelist file " + dir / "weeks/" + replaced + " changed while the history was read\n"),
              std::string::npos)
        << run.console;
    EXPECT_EQ(readFile(dir / "H.RES"), "last week's\r\n");
    EXPECT_FALSE(fileExists(dir / "H.JSON"));
  }
}

// A chain of nodediffs whose file times and stated dates both run against
// the chain: each is applied once in the first pass, and the second, which
// takes the editions from the chain's far end back, finds each made.
TEST(History, NodediffsOutOfOrderRebuildEveryEdition) {
  TempDir dir;
  const auto week = [](int k) {
    std::vector<std::string> body = {firstWeek[1], "Host,5,Net_Five,There,Bob_Host,1-1-1,300,CM"};
    for (int node = 1; node <= 5 - k; ++node)
      body.push_back(std::string(",") + std::to_string(node) + ",Node_" + std::to_string(node) + ",City,Sysop,1-1-2,300");
    const int day = 29 - 7 * k;
    return withCrc(";A Invented Nodelist for Friday, January " + std::to_string(day) + ", 2027 -- Day number " +
                       std::to_string(day),
                   body);
  };
  writeFile(dir / "NODELIST.029", nodelistText(week(0)));
  for (int k = 1; k <= 4; ++k) {
    char base[16];
    std::snprintf(base, sizeof base, "NODEDIFF.%03d", 29 - 7 * k);
    const std::string name = dir / base;
    writeFile(name, makeNodediff(week(k - 1), week(k)));
    setFileTime(name, january15 - 3600 * k);
  }
  const ProgramRun run = runIn(dir, {"/T" + dir.path, "/Z2", "/F-"});
  ASSERT_EQ(run.code, 0) << run.console;
  EXPECT_NE(run.output.find(crlf("\xFE Editions: 5, from 2027-01-01 to 2027-01-29\n"
                                 "\xFE Skipped: unreadable 0, not editions 0, without their base 0, undated 0, "
                                 "out of range 0, failing their CRC check 0, republished 0\n"
                                 "\n"
                                 "\xFE Editions:\n"
                                 "\n"
                                 "2027-01-01 NODEDIFF.001: 3 entries, +3 new, -0 gone, 0 changed, faults 0 (+0, -0, gone 0), CRC ok\n"
                                 "2027-01-08 NODEDIFF.008: 4 entries, +1 new, -0 gone, 0 changed, faults 0 (+0, -0, gone 0), CRC ok\n"
                                 "2027-01-15 NODEDIFF.015: 5 entries, +1 new, -0 gone, 0 changed, faults 0 (+0, -0, gone 0), CRC ok\n"
                                 "2027-01-22 NODEDIFF.022: 6 entries, +1 new, -0 gone, 0 changed, faults 0 (+0, -0, gone 0), CRC ok\n"
                                 "2027-01-29 NODELIST.029: 7 entries, +1 new, -0 gone, 0 changed, faults 0 (+0, -0, gone 0), CRC ok\n")),
            std::string::npos)
      << run.output;
}

// In a history, an archive saved under a copy's name reads as under its
// own, and an archive of scripts alone is no edition, not an unreadable
// item; a damaged one stays unreadable.
TEST(History, ArchivesUnderACopysNameReadAndArchivesOfNoEditionAreNone) {
  TempDir dir;
  writeArchive(dir / "NODELIST (1).Z08", {"zip", archive_write_set_format_zip, nullptr},
               {{"NODELIST.108", nodelistText(firstWeek), january1}, {"NODELIST.008", nodelistText(secondWeek), january8}});
  writeArchive(dir / "TOOLS.ZIP", {"zip", archive_write_set_format_zip, nullptr},
               {{"make.sh", "#!/bin/sh\nmakenl\n"}, {"README", "Run make.sh each Friday.\n"}});
  writeArchive(dir / "DIFFS.ZIP", {"zip", archive_write_set_format_zip, nullptr},
               {{"a.d08", makeNodediff(firstWeek, secondWeek)}, {"README", "Nodediffs.\n"}});
  const ProgramRun run = runIn(dir, {"/T" + dir.path, "/Z2", "/F-"});
  ASSERT_EQ(run.code, 0) << run.console;
  EXPECT_EQ(run.console.find("TOOLS.ZIP"), std::string::npos) << run.console;
  EXPECT_NE(run.console.find("DIFFS.ZIP: no member is the edition"), std::string::npos) << run.console;
  EXPECT_NE(run.output.find(crlf("\xFE Editions: 1, from 2027-01-08 to 2027-01-08\n"
                                 "\xFE Skipped: unreadable 1, not editions 1, without their base 0,")),
            std::string::npos)
      << run.output;
}

// A number gone and back is "back", or "back (another system)" where its
// line shares no word and no published phone with the line it went with.
// A phone is evidence of the same system only where it is a number: digits
// and "-" with a digit other than 0; "Unpublished", as tqwNet writes it for
// every node, is none.
TEST(History, ANumberBackAsAnotherSystemSaysSo) {
  const struct {
    std::string back;
    bool reassigned;
    std::string phone = "1-1-3";  // 5/2's phone, gone and back
  } cases[] = {
      {",2,Two_BBS,Town,Dora_Two,1-1-3,300", false},
      {",2,Elsewhere_Point,Far,Zed_Other,2-2-2,300", true},
      {",2,Two_Again,Far,Zed_Other,2-2-2,300", false},  // it shares the word "Two"
      {",2,Elsewhere_Point,Far,Zed_Other,1-1-3,300", false},  // the same published number
      {",2,Elsewhere_Point,Far,Zed_Other,Unpublished,300", true, "Unpublished"},
      {",2,Elsewhere_Point,Far,Zed_Other,-Unpublished-,300", true, "-Unpublished-"},
      {",2,Elsewhere_Point,Far,Zed_Other,000-000-0000,300", true, "000-000-0000"},
      {",2,Elsewhere_Point,Far,Zed_Other,+7-495-555,300", false, "+7-495-555"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::vector<std::string> first = firstWeek, third = thirdWeek;
    first[4] = ",2,Two_BBS,Town,Dora_Two," + c.phone + ",300";
    first = withCrc(firstWeek[0].substr(0, firstWeek[0].rfind(" : ")), {first.begin() + 1, first.end()});
    third[4] = c.back;
    third = withCrc(thirdWeek[0].substr(0, thirdWeek[0].rfind(" : ")), {third.begin() + 1, third.end()});
    writeFile(dir / "NODELIST.001", nodelistText(first));
    writeFile(dir / "NODELIST.008", nodelistText(secondWeek));
    writeFile(dir / "NODELIST.015", nodelistText(third));
    const ProgramRun run = runIn(dir, {"/T" + dir.path, "/Z2", "/FH.RES", "/JH.JSON", "/WH.HTML"});
    ASSERT_EQ(run.code, 0) << run.console;
    const std::string kind = c.reassigned ? "back (another system)" : "back";
    EXPECT_NE(readFile(dir / "H.RES").find(crlf("  2027-01-15 " + kind + ": " + c.back + "\n")), std::string::npos)
        << readFile(dir / "H.RES");
    const nlohmann::json json = nlohmann::json::parse(readFile(dir / "H.JSON"));
    expectValidJson(json.dump(), "zelka-history.schema.json");
    const nlohmann::json& events = json["nodes"][3]["events"];
    ASSERT_EQ(events.size(), 3u) << events;
    EXPECT_EQ(events[2]["kind"], "back");
    EXPECT_EQ(events[2]["reassigned"], c.reassigned);
    EXPECT_FALSE(events[1].contains("reassigned"));
    EXPECT_NE(readFile(dir / "H.HTML").find("<td data-label=\"Event\">" + kind + "</td>"), std::string::npos);
  }
}

// Two versions of January 8, each case with one kind of evidence between
// them, the others even or against it.
TEST(History, TheVersionOfADayIsChosenByItsEvidenceInOrderAndSaysWhy) {
  const std::vector<std::string>& a = secondWeek;
  std::vector<std::string> body(secondWeek.begin() + 1, secondWeek.end());
  body.push_back(",4,Extra_BBS,Town,Ed_Extra,1-1-5,300");
  const std::vector<std::string> b = withCrc(secondWeek[0].substr(0, secondWeek[0].rfind(" : ")), body);
  std::vector<std::string> failing = b;
  failing.back() += ",XX";
  std::vector<std::string> nextBody = body;
  nextBody.push_back(",5,Five_BBS,Town,Flo_Five,1-1-6,300");
  const std::vector<std::string> next = withCrc(thirdWeek[0].substr(0, thirdWeek[0].rfind(" : ")), nextBody);
  // A correction adds 5/4, which the next week has with another site:
  // counted by addresses, the draft is no closer, and the later file wins.
  std::vector<std::string> movedBody(secondWeek.begin() + 1, secondWeek.end());
  movedBody.push_back(",4,Extra_BBS,Elsewhere,Ed_Extra,1-1-5,300");
  const std::vector<std::string> moved = withCrc(thirdWeek[0].substr(0, thirdWeek[0].rfind(" : ")), movedBody);
  const time_t later = january8 + 3600;
  const struct {
    const char* why;
    std::vector<std::tuple<std::string, std::string, time_t>> files;  // name, bytes, file time
    std::string kept, other;
    const char* console;  // "" where it says nothing
  } cases[] = {
      {"CRC", {{"A.008", nodelistText(a), january8}, {"B.008", nodelistText(failing), later}}, "A.008", "B.008", ""},
      {"nodediff",
       {{"A.008", nodelistText(a), january8}, {"B.008", nodelistText(b), later},
        {"D.015", makeNodediff(a, thirdWeek), january15}},
       "A.008", "B.008", ""},
      {"next edition",
       {{"A.008", nodelistText(a), later}, {"B.008", nodelistText(b), january8}, {"N.015", nodelistText(next), january15}},
       "B.008", "A.008", ""},
      {"file time", {{"A.008", nodelistText(a), later}, {"B.008", nodelistText(b), january8}}, "A.008", "B.008", ""},
      {"file time",
       {{"A.008", nodelistText(a), january8}, {"B.008", nodelistText(b), later},
        {"N.015", nodelistText(moved), january15}},
       "B.008", "A.008", ""},
      {"name", {{"A.008", nodelistText(a), january8}, {"B.008", nodelistText(b), january8}}, "B.008", "A.008",
       "Editions of 2027-01-08 tie: took DIR/B.008 by its name\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir / "NODELIST.001", nodelistText(firstWeek));
    setFileTime(dir / "NODELIST.001", january1);
    for (const auto& [name, bytes, time] : c.files) {
      writeFile(dir / name, bytes);
      setFileTime(dir / name, time);
    }
    const ProgramRun run = runIn(dir, {"/T" + dir.path, "/Z2", "/FH.RES", "/JH.JSON"});
    ASSERT_EQ(run.code, 0) << run.console;
    const std::string report = readFile(dir / "H.RES");
    const size_t line = report.find("\r\n2027-01-08 " + c.kept + ": ");
    ASSERT_NE(line, std::string::npos) << c.why << "\n" << report;
    const std::string chosen = report.substr(line + 2, report.find("\r\n", report.find("not taken", line)) - line);
    EXPECT_NE(chosen.find(std::string(", CRC ") + (c.kept == "B.008" && std::string(c.why) == "CRC" ? "fails" : "ok") +
                          "; chosen by " + c.why + " over 1 other version\r\n    not taken: " + dir / c.other + " (CRC "),
              std::string::npos)
        << c.why << "\n" << chosen;
    const std::string console = c.console;
    EXPECT_EQ(run.console.find("tie: took") != std::string::npos, !console.empty()) << run.console;
    if (!console.empty()) {
      std::string expected = console;
      expected.replace(expected.find("DIR"), 3, dir.path);
      EXPECT_NE(run.console.find(expected), std::string::npos) << run.console;
    }
    const nlohmann::json json = nlohmann::json::parse(readFile(dir / "H.JSON"));
    expectValidJson(json.dump(), "zelka-history.schema.json");
    std::string reason = c.why;
    std::replace(reason.begin(), reason.end(), ' ', '_');
    if (reason == "CRC") reason = "crc";
    EXPECT_EQ(json["editions"][1]["chosen_by"], reason);
    EXPECT_EQ(json["editions"][1]["others"][0]["path"], dir / c.other);
    EXPECT_EQ(json["editions"][0]["chosen_by"], nullptr);
    EXPECT_EQ(json["editions"][0]["others"], nlohmann::json::array());
    EXPECT_EQ(json["skipped"]["republished"], 1);
  }
}

// In a repository the later commit of a version decides before any time;
// a ZIP's member time decides between copies a folder holds.
TEST(History, TheLaterCommitOrArchiveTimeKeepsAVersion) {
  std::vector<std::string> body(secondWeek.begin() + 1, secondWeek.end());
  body.push_back(",4,Extra_BBS,Town,Ed_Extra,1-1-5,300");
  const std::vector<std::string> b = withCrc(secondWeek[0].substr(0, secondWeek[0].rfind(" : ")), body);
  TempDir dir;
  git_libgit2_init();
  git_repository* repository = nullptr;
  ASSERT_EQ(git_repository_init(&repository, (dir / "net").c_str(), false), 0);
  const git_oid first = commitFiles(repository, {{"B.008", nodelistText(b)}}, january8, nullptr, "HEAD");
  commitFiles(repository, {{"A.008", nodelistText(secondWeek)}}, january8 + 60, &first, "HEAD");
  git_repository_free(repository);
  git_libgit2_shutdown();
  const ProgramRun git = runIn(dir, {"/T" + dir / "net", "/Z2", "/F-"});
  ASSERT_EQ(git.code, 0) << git.console;
  EXPECT_NE(git.output.find("2027-01-08 A.008: 4 entries, +4 new, -0 gone, 0 changed, faults 0 (+0, -0, gone 0), CRC ok; chosen by commit over 1 other "
                            "version\r\n    not taken: "),
            std::string::npos)
      << git.output;

  std::filesystem::create_directory(dir / "zips");
  writeArchive(dir / "zips/A.Z08", {"zip", archive_write_set_format_zip, nullptr},
               {{"A.008", nodelistText(secondWeek), january8 + 7200}});
  writeArchive(dir / "zips/B.Z08", {"zip", archive_write_set_format_zip, nullptr},
               {{"B.008", nodelistText(b), january8}});
  setFileTime(dir / "zips/B.Z08", january15);  // a later copy, but an older member
  const ProgramRun zips = runIn(dir, {"/T" + dir / "zips", "/Z2", "/F-"});
  ASSERT_EQ(zips.code, 0) << zips.console;
  EXPECT_NE(zips.output.find("2027-01-08 A.Z08: 4 entries, +4 new, -0 gone, 0 changed, faults 0 (+0, -0, gone 0), CRC ok; chosen by archive time "
                             "over 1 other version\r\n    not taken: " + dir / "zips/B.Z08 (CRC "),
            std::string::npos)
      << zips.output;
}

// The real day of three versions, in a copy where every file has the time
// of the copy: the final one, by the time its archive records.
TEST(History, TheRealDayOfThreeVersionsKeepsTheFinalOne) {
  const std::string shared = sharedNodelists();
  if (shared.empty()) GTEST_SKIP() << "no real editions here";
  TempDir dir;
  std::filesystem::copy(shared + "/versions", dir / "v");
  const ProgramRun run = runIn(dir, {"/T" + dir / "v", "/Z1337", "/F-", "/J" + dir / "v.json"});
  ASSERT_EQ(run.code, 0) << run.console;
  EXPECT_NE(run.output.find("2026-01-02 TQWNET.Z09: 147 entries, +146 new, -0 gone, 0 changed, faults 141 (+141, -0, gone 0), CRC ok; "
                            "chosen by "
                            "archive time over 2 other versions\r\n"
                            "    not taken: " + dir / "v/TQWNET.Z02 (CRC 44771 stated, 44771 computed)\r\n"
                            "    not taken: " + dir / "v/TQW_20251230T164248_002.NL (CRC 22045 stated, 22045 computed)\r\n"),
            std::string::npos)
      << run.output;
  const nlohmann::json json = nlohmann::json::parse(readFile(dir / "v.json"));
  EXPECT_EQ(json["editions"][0]["crc"]["stated"], 2348);
  EXPECT_EQ(json["editions"][0]["chosen_by"], "archive_time");
}

}  // namespace
