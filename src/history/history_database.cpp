// A history as an SQLite database, for questions no file layout answers in
// advance: its editions, the versions not taken, each net's counts in each
// edition, its nodes, every event with its line and that line's fields,
// and the faults over time. Written in one transaction into the output's
// file made aside, which then takes its name as the other outputs do.
#include <sqlite3.h>

#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/cp437.h"
#include "base/version.h"
#include "console/fatal.h"
#include "documents/outputs.h"
#include "history/history_sections.h"
#include "nodelist/line.h"
#include "nodelist/range.h"
#include "nodelist/stated_date.h"
#include "platform/clock.h"
#include "platform/library.h"

namespace {

// libsqlite3 is loaded when a history writes a database, and only then:
// linked, it would add its loading to the start of every comparison (a
// few percent of the plain run).
// clang-format off
#define ZELKA_SQLITE_CALLS(X) \
  X(sqlite3_, bind_int64) \
  X(sqlite3_, bind_null) \
  X(sqlite3_, bind_text) \
  X(sqlite3_, clear_bindings) \
  X(sqlite3_, close) \
  X(sqlite3_, column_text) \
  X(sqlite3_, errmsg) \
  X(sqlite3_, exec) \
  X(sqlite3_, finalize) \
  X(sqlite3_, open_v2) \
  X(sqlite3_, prepare_v2) \
  X(sqlite3_, reset) \
  X(sqlite3_, step)
// clang-format on
ZELKA_LIBRARY(SqliteCalls, sqlite, loadSqlite, "libsqlite3.so.0", ZELKA_SQLITE_CALLS)

// Whose database a file is: ours carry this id in their header ("ZELK").
constexpr unsigned char applicationIdBytes[4] = {0x5A, 0x45, 0x4C, 0x4B};
constexpr size_t applicationIdAt = 68;

const char* const schema =
    "PRAGMA application_id=1514490955;PRAGMA user_version=3;"
    "PRAGMA journal_mode=OFF;PRAGMA synchronous=OFF;PRAGMA locking_mode=EXCLUSIVE;PRAGMA cache_size=-65536;"
    "PRAGMA temp_store=MEMORY;"
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT);"
    "CREATE TABLE editions(id INTEGER PRIMARY KEY, date TEXT, time TEXT, stated_date TEXT, day_number INTEGER,"
    " name TEXT, path TEXT, source TEXT, origin TEXT, crc_stated INTEGER, crc_computed INTEGER, chosen_by TEXT,"
    " entries INTEGER, new INTEGER, gone INTEGER, back INTEGER, changed INTEGER, faults INTEGER);"
    "CREATE TABLE versions(edition_id INTEGER, path TEXT, crc_stated INTEGER, crc_computed INTEGER, time TEXT);"
    "CREATE TABLE net_counts(edition_id INTEGER, zone INTEGER, net INTEGER, address TEXT, entries INTEGER,"
    " down INTEGER, hold INTEGER, pvt INTEGER, hub INTEGER, cm INTEGER, internet INTEGER, ibn INTEGER,"
    " ifc INTEGER, itn INTEGER, ift INTEGER, ivm INTEGER, ipv6 INTEGER, PRIMARY KEY(edition_id, zone, net));"
    "CREATE TABLE nodes(address TEXT PRIMARY KEY, zone INTEGER, net INTEGER, node INTEGER, first TEXT, last TEXT);"
    "CREATE TABLE events(address TEXT, edition_id INTEGER, kind TEXT, reassigned INTEGER, changed_fields TEXT,"
    " line TEXT, keyword TEXT, system TEXT, location TEXT, sysop TEXT, phone TEXT, speed TEXT, flags TEXT);"
    "CREATE TABLE faults(address TEXT, kind TEXT, detail TEXT, first_edition INTEGER, last_edition INTEGER,"
    " mended_edition INTEGER, gone_edition INTEGER, line TEXT);";

// Every address a sysop ran, with the first and last edition whose line
// there names them: a line names its sysop from its event to the edition
// before the address's next event, or to the node's last edition. A
// sysop's name is compared with ASCII case ignored and "_" and " " alike,
// and shown as first seen.
const char* const views =
    "CREATE VIEW sysop_addresses(sysop, address, from_date, to_date) AS "
    "WITH runs AS (SELECT address, kind, sysop, upper(replace(sysop, '_', ' ')) AS sysop_key, edition_id,"
    " lead(edition_id) OVER (PARTITION BY address ORDER BY edition_id) AS next_id FROM events),"
    " held AS (SELECT r.sysop_key, r.sysop, r.address, r.edition_id AS first_id,"
    " coalesce(r.next_id - 1, (SELECT id FROM editions WHERE date = n.last)) AS last_id"
    " FROM runs r JOIN nodes n ON n.address = r.address WHERE r.kind <> 'gone' AND r.sysop <> ''),"
    " names AS (SELECT sysop_key, sysop, min(first_id) FROM held GROUP BY sysop_key),"
    " ran AS (SELECT sysop_key, address, min(first_id) AS first_id, max(last_id) AS last_id FROM held"
    " GROUP BY sysop_key, address)"
    " SELECT names.sysop, ran.address, f.date, t.date FROM ran JOIN names ON names.sysop_key = ran.sysop_key"
    " JOIN editions f ON f.id = ran.first_id JOIN editions t ON t.id = ran.last_id;";

const char* const indexes =
    "CREATE INDEX events_address ON events(address);CREATE INDEX events_edition ON events(edition_id);"
    "CREATE INDEX events_sysop ON events(sysop);CREATE INDEX net_counts_net ON net_counts(zone, net);"
    "CREATE INDEX faults_address ON faults(address);";

// A failure of SQLite ends the run as a failed write of the database.
struct Database {
  sqlite3* db = nullptr;
  const Output* output = nullptr;
  [[noreturn]] void fail() const { abortWriteError(output->path, db ? sqlite().errmsg(db) : "it cannot be opened"); }
  void run(const char* sql) const {
    if (sqlite().exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail();
  }
  ~Database() {
    if (db) sqlite().close(db);
  }
};

// One statement, its values bound in order, run once a row.
struct Insert {
  const Database& database;
  sqlite3_stmt* statement = nullptr;
  int at = 0;
  Insert(const Database& into, const char* sql) : database(into) {
    if (sqlite().prepare_v2(into.db, sql, -1, &statement, nullptr) != SQLITE_OK) into.fail();
  }
  ~Insert() { sqlite().finalize(statement); }
  // Valid UTF-8, as most texts are, is bound where it stands: it outlives
  // the row.
  Insert& text(std::string_view value) {
    if (isValidUtf8(value)) {
      sqlite().bind_text(statement, ++at, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
      return *this;
    }
    return copied(value);
  }
  Insert& text(const char* value) { return text(std::string_view(value)); }
  // A text made for the row is copied: it is gone by the time the row runs.
  Insert& text(std::string&& value) { return copied(value); }
  Insert& copied(std::string_view value) {
    const std::string utf8 = utf8Text(value);
    sqlite().bind_text(statement, ++at, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Insert& number(int64_t value) {
    sqlite().bind_int64(statement, ++at, value);
    return *this;
  }
  Insert& null() {
    sqlite().bind_null(statement, ++at);
    return *this;
  }
  Insert& textOrNull(bool present, std::string_view value) { return present ? text(value) : null(); }
  Insert& textOrNull(bool present, std::string&& value) { return present ? copied(value) : null(); }
  void row() {
    if (sqlite().step(statement) != SQLITE_DONE) database.fail();
    sqlite().reset(statement);
    sqlite().clear_bindings(statement);
    at = 0;
  }
};

void writeEditions(const Database& database, const History& history) {
  Insert edition(database, "INSERT INTO editions VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  Insert version(database, "INSERT INTO versions VALUES(?,?,?,?,?)");
  for (size_t k = 0; k < history.editions.size(); ++k) {
    const HistoryEdition& e = history.editions[k];
    edition.number(static_cast<int64_t>(k)).text(e.date).textOrNull(e.timed, e.timed ? utcTimeText(e.time) : "");
    edition.textOrNull(e.stated.stated, e.stated.stated ? isoStatedDate(e.stated) : "");
    if (e.stated.stated)
      edition.number(e.stated.dayNumber);
    else
      edition.null();
    edition.text(e.name).text(e.shown).text(formName(e.form)).text(e.keptIn);
    if (e.crc.stated)
      edition.number(e.crc.statedValue).number(e.crc.computed);
    else
      edition.null().null();
    edition.textOrNull(!e.others.empty(), std::string_view(historyChoiceName(e.chosenBy)));
    edition.number(e.counts.entries).number(e.added).number(e.gone).number(e.back).number(e.changed);
    edition.number(e.faults).row();
    for (const HistoryVersion& other : e.others) {
      version.number(static_cast<int64_t>(k)).text(other.shown);
      if (other.crc.stated)
        version.number(other.crc.statedValue).number(other.crc.computed);
      else
        version.null().null();
      version.textOrNull(other.timed, other.timed ? utcTimeText(other.time) : "").row();
    }
  }
  Insert counts(database, "INSERT INTO net_counts VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  for (const HistoryNet& net : history.nets) {
    const std::string address = ftnAddressText(net.zone, net.net, 0);
    forEachNetEntry(net, [&](uint32_t at, const EntryCounts& c) {
      counts.number(at).number(static_cast<uint32_t>(net.zone)).number(static_cast<uint32_t>(net.net));
      counts.text(address);
      for (const CountRow& row : countRows) counts.number(c.*row.member);
      for (size_t p = 0; p < protocolCount; ++p) counts.number(c.protocols[p]);
      counts.row();
    });
  }
}

void writeNodes(const Database& database, const History& history) {
  Insert node(database, "INSERT INTO nodes VALUES(?,?,?,?,?,?)");
  Insert event(database, "INSERT INTO events VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)");
  for (const HistoryNode& n : history.nodes) {
    const std::string address = ftnAddressText(n.address.zone, n.address.net, n.address.node);
    node.text(address).number(static_cast<uint32_t>(n.address.zone)).number(static_cast<uint32_t>(n.address.net));
    node.number(static_cast<uint32_t>(n.address.node));
    node.text(history.editions[n.first].date).text(history.editions[n.last].date).row();
    for (const HistoryEvent& e : n.events) {
      event.text(address).number(e.edition).text(historyEventName(e.kind));
      event.number(e.kind == HistoryEventKind::Reassigned || e.reassigned ? 1 : 0);
      const std::vector<const char*> names = historyFieldNames(e.fields);
      std::string fields;
      for (const char* name : names) {
        if (!fields.empty()) fields += ',';
        fields += name;
      }
      event.textOrNull(!names.empty(), fields).text(e.line);
      const LineFields split = splitLine(e.line);
      for (const FieldNumber k : {keywordField, systemField, locationField, sysopField, phoneField, speedField})
        event.text(split.field(k));
      event.text(split.from(firstFlagField)).row();
    }
  }
  Insert fault(database, "INSERT INTO faults VALUES(?,?,?,?,?,?,?,?)");
  for (const HistoryFault& f : history.faults) {
    fault.textOrNull(!f.address.empty(), f.address).text(f.kind).text(f.detail).number(f.first).number(f.last);
    // The edition that ended it, as a mend or with its node.
    for (const bool gone : {false, true})
      if (f.mended < 0 || f.gone != gone)
        fault.null();
      else
        fault.number(f.mended);
    fault.textOrNull(!f.address.empty(), f.line).row();
  }
}

std::string nowText() {
  const time_t now = std::time(nullptr);
  return utcTimeText(now);
}

// A path as an SQLite URI names it.
std::string uriOf(const std::string& path) {
  std::string uri = "file:";
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      static const char hex[] = "0123456789ABCDEF";
      uri += '%';
      uri += hex[static_cast<unsigned char>(c) >> 4];
      uri += hex[c & 15];
    } else {
      uri += c;
    }
  }
  return uri;
}

// A database written before the id: a table meta whose program is ours,
// read without writing a byte (read-only, immutable).
bool hasZelkaMeta(const std::string& path) {
  std::string unloaded;
  if (!loadSqlite(unloaded)) return false;
  sqlite3* db = nullptr;
  const std::string uri = uriOf(path) + "?mode=ro&immutable=1";
  bool ours = false;
  if (sqlite().open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    const char* sql =
        "SELECT value FROM meta WHERE key='program' AND "
        "(SELECT type FROM sqlite_master WHERE name='meta')='table'";
    if (sqlite().prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite().step(statement) == SQLITE_ROW) {
      const unsigned char* program = sqlite().column_text(statement, 0);
      ours = program && std::strncmp(reinterpret_cast<const char*>(program), "ZELKA ", 6) == 0;
    }
    sqlite().finalize(statement);
  }
  sqlite().close(db);
  return ours;
}

}  // namespace

DatabaseOwner databaseOwner(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return DatabaseOwner::NoFile;
  if (status.st_size == 0) return DatabaseOwner::Empty;
  unsigned char head[100] = {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  const ssize_t got = fd < 0 ? -1 : pread(fd, head, sizeof head, 0);
  if (fd >= 0) ::close(fd);
  if (got >= static_cast<ssize_t>(applicationIdAt + 4) &&
      std::memcmp(head + applicationIdAt, applicationIdBytes, sizeof applicationIdBytes) == 0)
    return DatabaseOwner::Zelka;
  const bool sqliteFile = got >= 16 && std::memcmp(head, "SQLite format 3", 16) == 0;
  return sqliteFile && hasZelkaMeta(path) ? DatabaseOwner::Zelka : DatabaseOwner::Other;
}

void writeHistoryDatabase(const History& history, const Output& output) {
  Database database;
  database.output = &output;
  std::string unloaded;
  if (!loadSqlite(unloaded)) abortWriteError(output.path, unloaded.c_str());
  if (output.file.target.inPlace) abortWriteError(output.path, "a database is written to a regular file only");
  if (sqlite().open_v2(asidePath(output).c_str(), &database.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    database.fail();
  database.run(schema);
  database.run("BEGIN");
  {
    Insert meta(database, "INSERT INTO meta VALUES(?,?)");
    std::string range = rangeText(history.range);
    while (!range.empty() && range.back() == ' ') range.pop_back();
    for (const auto& [key, value] : {std::pair<const char*, std::string>{"program", programVersion},
                                     {"source", history.source},
                                     {"range", range},
                                     {"created", nowText()},
                                     {"schema", "3"}})
      meta.text(key).text(value).row();
    writeEditions(database, history);
    writeNodes(database, history);
  }
  database.run(indexes);
  database.run(views);
  database.run("COMMIT");
}
