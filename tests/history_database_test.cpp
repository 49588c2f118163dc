// A history as an SQLite database (/Q), through the real program: its
// tables, the manual page's five example queries on a small invented
// history whose answers are worked out by hand, and fsxNet's history
// against its JSON where the real editions are at hand.
#include <sqlite3.h>

#include <filesystem>
#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_support.h"

namespace {

// Four weeks of net 5 of zone 2: week 2 adds a hub, 5/100, and gives 5/2
// binkp; week 3 loses 5/1, and 5/3 (Ann Lee's second node) comes; week 4
// gives 5/3 a new phone, and 5/2 is gone.
const std::vector<std::string> weeks[] = {
    {"Zone,2,Zone_Two,Here,Ann_Coord,-Unpublished-,300,CM", "Host,5,Net_Five,There,Bob_Host,1-1-1,300,CM",
     ",1,One_BBS,City,Ann_Lee,1-1-2,300,CM", ",2,Two_BBS,Town,Dora_Two,1-1-3,300"},
    {"Zone,2,Zone_Two,Here,Ann_Coord,-Unpublished-,300,CM", "Host,5,Net_Five,There,Bob_Host,1-1-1,300,CM",
     "Hub,100,Hub_Five,There,Bob_Host,1-1-5,300,CM", ",1,One_BBS,City,Ann_Lee,1-1-2,300,CM",
     ",2,Two_BBS,Town,Dora_Two,1-1-3,300,IBN:two.example"},
    {"Zone,2,Zone_Two,Here,Ann_Coord,-Unpublished-,300,CM", "Host,5,Net_Five,There,Bob_Host,1-1-1,300,CM",
     "Hub,100,Hub_Five,There,Bob_Host,1-1-5,300,CM", ",2,Two_BBS,Town,Dora_Two,1-1-3,300,IBN:two.example",
     ",3,Three_BBS,Village,Ann_Lee,1-1-4,300"},
    {"Zone,2,Zone_Two,Here,Ann_Coord,-Unpublished-,300,CM", "Host,5,Net_Five,There,Bob_Host,1-1-1,300,CM",
     "Hub,100,Hub_Five,There,Bob_Host,1-1-5,300,CM", ",3,Three_BBS,Village,Ann_Lee,1-1-9,300"},
};
// Fridays at noon UTC: 2026-12-25, 2027-01-01, -08, -15.
constexpr time_t fridays[] = {1798200000, 1798804800, 1799409600, 1800014400};

// The rows of a query.
std::vector<std::string> query(sqlite3* db, const std::string& sql) { return queryRows(db, sql); }

struct DatabaseRun {
  TempDir dir;
  sqlite3* db = nullptr;
  DatabaseRun() {
    const char* const names[] = {"NODELIST.359", "NODELIST.001", "NODELIST.008", "NODELIST.015"};
    const char* const heads[] = {";A Invented -- Day number 359", ";A Invented -- Day number 001",
                                 ";A Invented -- Day number 008", ";A Invented -- Day number 015"};
    for (int k = 0; k < 4; ++k) {
      writeFile(dir / names[k], nodelistText(withCrc(heads[k], weeks[k])));
      setFileTime(dir / names[k], fridays[k]);
    }
    ProgramCall call;
    call.arguments = {"/T" + dir.path, "/Z2", "/F" + dir / "H.RES", "/Q" + dir / "history.db"};
    call.directory = dir.path;
    const ProgramRun run = runProgram(call);
    EXPECT_EQ(run.code, 0) << run.console;
    EXPECT_EQ(sqlite3_open_v2((dir / "history.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  }
  ~DatabaseRun() { sqlite3_close(db); }
};

TEST(HistoryDatabase, HoldsTheHistoryInItsTables) {
  DatabaseRun run;
  EXPECT_EQ(query(run.db, "SELECT key, value FROM meta WHERE key <> 'created' ORDER BY key"),
            (std::vector<std::string>{"program|ZELKA 1.11", "range|Zone 2", "schema|3", "source|" + run.dir.path}));
  EXPECT_EQ(
      query(run.db,
            "SELECT id, date, name, source, origin, entries, new, gone, back, changed, faults, "
            "crc_stated = crc_computed FROM editions ORDER BY id"),
      (std::vector<std::string>{
          "0|2026-12-25|NODELIST.359|bare|file|4|4|0|0|0|0|1", "1|2027-01-01|NODELIST.001|bare|file|5|1|0|0|1|0|1",
          "2|2027-01-08|NODELIST.008|bare|file|5|1|1|0|0|0|1", "3|2027-01-15|NODELIST.015|bare|file|4|0|1|0|1|0|1"}));
  EXPECT_EQ(query(run.db, "SELECT edition_id, address, entries, hub, cm, ibn FROM net_counts WHERE net = 5"),
            (std::vector<std::string>{"0|2:5/0|3|0|2|0", "1|2:5/0|4|1|3|1", "2|2:5/0|4|1|2|1", "3|2:5/0|3|1|2|0"}));
  EXPECT_EQ(query(run.db, "SELECT address, first, last FROM nodes WHERE address = '2:5/2'"),
            (std::vector<std::string>{"2:5/2|2026-12-25|2027-01-08"}));
  // A line's fields, the flags from the eighth on.
  EXPECT_EQ(query(run.db,
                  "SELECT kind, changed_fields, keyword, system, location, sysop, phone, speed, flags "
                  "FROM events WHERE address = '2:5/2' ORDER BY edition_id"),
            (std::vector<std::string>{"new||"
                                      "|Two_BBS|Town|Dora_Two|1-1-3|300|",
                                      "changed|flags||Two_BBS|Town|Dora_Two|1-1-3|300|IBN:two.example",
                                      "gone||"
                                      "|Two_BBS|Town|Dora_Two|1-1-3|300|IBN:two.example"}));
}

// The manual page's five example queries, each answer worked out by hand.
TEST(HistoryDatabase, AnswersTheManualsExampleQueries) {
  DatabaseRun run;
  // A node's events.
  EXPECT_EQ(query(run.db,
                  "SELECT e.date, ev.kind, ev.line FROM events ev JOIN editions e ON e.id = ev.edition_id "
                  "WHERE ev.address = '2:5/3' ORDER BY ev.edition_id"),
            (std::vector<std::string>{"2027-01-08|new|,3,Three_BBS,Village,Ann_Lee,1-1-4,300",
                                      "2027-01-15|changed|,3,Three_BBS,Village,Ann_Lee,1-1-9,300"}));
  // Every node a sysop ran, and when.
  EXPECT_EQ(query(run.db,
                  "SELECT address, from_date, to_date FROM sysop_addresses WHERE sysop = 'Ann_Lee' ORDER BY address"),
            (std::vector<std::string>{"2:5/1|2026-12-25|2027-01-01", "2:5/3|2027-01-08|2027-01-15"}));
  // The nets that had a Hub in a given year.
  EXPECT_EQ(query(run.db,
                  "SELECT DISTINCT zone, net FROM net_counts n JOIN editions e ON e.id = n.edition_id "
                  "WHERE n.hub > 0 AND e.date LIKE '2027-%'"),
            (std::vector<std::string>{"2|5"}));
  EXPECT_TRUE(query(run.db,
                    "SELECT DISTINCT zone, net FROM net_counts n JOIN editions e ON e.id = n.edition_id "
                    "WHERE n.hub > 0 AND e.date LIKE '2026-%'")
                  .empty());
  // The nodes offering IBN in one edition (the second) and gone by the last.
  EXPECT_EQ(query(run.db,
                  "SELECT ev.address FROM events ev WHERE ev.edition_id = (SELECT MAX(x.edition_id) FROM events x "
                  "WHERE x.address = ev.address AND x.edition_id <= 1) AND ev.kind <> 'gone' "
                  "AND (',' || ev.flags || ',') LIKE '%,IBN%' "
                  "AND (SELECT kind FROM events l WHERE l.address = ev.address ORDER BY l.edition_id DESC LIMIT 1) "
                  "= 'gone'"),
            (std::vector<std::string>{"2:5/2"}));
  // A net's entries per year: the most of any edition of the year.
  EXPECT_EQ(query(run.db,
                  "SELECT substr(e.date, 1, 4) AS year, MAX(n.entries) FROM net_counts n "
                  "JOIN editions e ON e.id = n.edition_id WHERE n.zone = 2 AND n.net = 5 "
                  "GROUP BY year ORDER BY year"),
            (std::vector<std::string>{"2026|3", "2027|4"}));
}

// SQLite writes a database by its name: a FIFO or a device in its place is
// refused before any output is made, and no run waits on a reader.
TEST(HistoryDatabase, IsWrittenToARegularFileOnly) {
  DatabaseRun run;
  ASSERT_EQ(mkfifo((run.dir / "fifo").c_str(), 0600), 0);
  ProgramCall call;
  call.arguments = {"/T" + run.dir.path, "/Z2", "/F" + run.dir / "OTHER.RES", "/Q" + run.dir / "fifo"};
  call.directory = run.dir.path;
  const ProgramRun again = runProgram(call);
  EXPECT_EQ(again.code, 3);
  EXPECT_NE(again.console.find("Error writing file \"" + run.dir / "fifo" +
                               "\": a database is written to a regular file only"),
            std::string::npos)
      << again.console;
  EXPECT_FALSE(std::filesystem::exists(run.dir / "OTHER.RES"));
}

// Runs SQL on a database file, made where it is missing.
void execute(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A database may be another program's store: /Q replaces an existing file
// only where it is empty or ZELKA's (its application id, or the meta table
// of a database written before the id), wherever it stands, and refuses any
// other before anything is read, leaving it byte for byte as it was. In
// the history's source, an empty file is one of its files, kept.
TEST(HistoryDatabase, ReplacesOnlyAnEmptyFileOrOneOfItsOwn) {
  DatabaseRun run;
  TempDir outside;
  EXPECT_EQ(query(run.db, "PRAGMA application_id"), (std::vector<std::string>{"1514490955"}));
  EXPECT_EQ(query(run.db, "PRAGMA user_version"), (std::vector<std::string>{"3"}));
  const struct {
    const char* what;
    std::function<void(const std::string& path)> make;
    bool replaced;
    bool replacedInSource;
  } cases[] = {
      {"another program's database", [](const std::string& path) { execute(path, "CREATE TABLE accounts(n);"); },
       false, false},
      {"a database whose meta names another program",
       [](const std::string& path) {
         execute(path, "CREATE TABLE meta(key TEXT, value TEXT);INSERT INTO meta VALUES('program','Other 1.0');");
       },
       false, false},
      {"a view called meta that says ZELKA",
       [](const std::string& path) { execute(path, "CREATE VIEW meta AS SELECT 'program' AS key, 'ZELKA 1.0' AS value;"); },
       false, false},
      {"a text file", [](const std::string& path) { writeFile(path, "my notes\n"); }, false, false},
      {"an empty file", [](const std::string& path) { writeFile(path, ""); }, true, false},
      {"ZELKA's database of last week",
       [&](const std::string& path) { std::filesystem::copy_file(run.dir / "history.db", path); }, true, true},
      {"ZELKA's database from before the id",
       [&](const std::string& path) {
         std::filesystem::copy_file(run.dir / "history.db", path);
         execute(path, "PRAGMA application_id=0;");
       },
       true, true},
  };
  for (const auto& c : cases) {
    // Outside the source, and inside it, where the same rule holds first.
    for (const std::string& folder : {outside.path, run.dir.path}) {
      const bool inSource = folder == run.dir.path;
      const std::string target = folder + "/target.db";
      std::filesystem::remove(target);
      c.make(target);
      const std::string before = readFile(target);
      ProgramCall call;
      call.arguments = {"/T" + run.dir.path, "/Z2", "/F" + outside / "T.RES", "/Qtarget.db"};
      call.directory = folder;
      const ProgramRun again = runProgram(call);
      if (inSource ? c.replacedInSource : c.replaced) {
        EXPECT_EQ(again.code, 0) << c.what << again.console;
        EXPECT_EQ(readFile(target).substr(68, 4), "ZELK") << c.what;
      } else {
        EXPECT_EQ(again.code, 5) << c.what;
        const std::string refusal = c.replaced ? "Database file target.db would overwrite "
                                               : "Database file target.db is not ZELKA's: not replaced\n";
        EXPECT_NE(again.console.find(refusal), std::string::npos) << c.what << again.console;
        EXPECT_EQ(again.console.find("ZELKA started"), std::string::npos) << c.what;
        EXPECT_EQ(readFile(target), before) << c.what;
      }
      std::filesystem::remove(target);
    }
  }
}

// fsxNet's history: the database agrees with the JSON on every edition's
// counts and every node's events, and stays small.
TEST(HistoryDatabase, TheRealHistoryAgreesWithItsJson) {
  const std::string shared = sharedNodelists();
  if (shared.empty()) GTEST_SKIP() << "no real editions here";
  TempDir dir;
  const std::string clone = dir / "fsxnet";
  ASSERT_EQ(std::system(("git clone -q '" + shared + "/history/fsxnet-nodelist.bundle' '" + clone + "'").c_str()), 0);
  ProgramCall call;
  call.arguments = {"/T" + clone, "/Z21", "/F" + dir / "H.RES", "/J" + dir / "h.json", "/Q" + dir / "h.db"};
  call.directory = dir.path;
  const ProgramRun run = runProgram(call);
  ASSERT_EQ(run.code, 0) << run.console;
  const nlohmann::json history = nlohmann::json::parse(readFile(dir / "h.json"));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dir / "h.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::vector<std::string> fromJson;
  for (const nlohmann::json& edition : history["editions"])
    fromJson.push_back(
        edition["date"].get<std::string>() + "|" + std::to_string(edition["counts"]["entries"].get<int>()) + "|" +
        std::to_string(edition["new"].get<int>()) + "|" + std::to_string(edition["gone"].get<int>()) + "|" +
        std::to_string(edition["changed"].get<int>()) + "|" + std::to_string(edition["faults"]["count"].get<int>()));
  EXPECT_EQ(query(db, "SELECT date, entries, new, gone, changed, faults FROM editions ORDER BY id"), fromJson);
  std::vector<std::string> events;
  for (const nlohmann::json& node : history["nodes"])
    for (const nlohmann::json& event : node["events"])
      events.push_back(node["address"].get<std::string>() + "|" + event["date"].get<std::string>() + "|" +
                       event["kind"].get<std::string>() + "|" + event["line"].get<std::string>());
  EXPECT_EQ(query(db,
                  "SELECT ev.address, e.date, ev.kind, ev.line FROM events ev JOIN editions e ON "
                  "e.id = ev.edition_id ORDER BY ev.rowid"),
            events);
  sqlite3_close(db);
  EXPECT_LT(std::filesystem::file_size(dir / "h.db"), 5u << 20);
}

}  // namespace
