// History: every edition of a source (history/history_source.h) at once,
// in date order, and what happened to each node from one to the next. The
// scan reads each edition once in order and compares it with the one
// before by FTN address; its records are what the report, the JSON and the
// page of a history render (history/history_*.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/node_address.h"
#include "documents/output.h"
#include "history/history_source.h"
#include "nodelist/edition.h"
#include "nodelist/entry_counts.h"
#include "nodelist/range.h"

// What kept an edition over the other versions of its day, in the order
// the evidence is weighed; None where it had no other.
enum class VersionChoice : uint8_t { None, Crc, Nodediff, Commit, NextEdition, ArchiveTime, FileTime, Name };

// A version of a day that was not kept.
struct HistoryVersion {
  std::string shown;  // its first item's path, or "commit:path"
  CrcCheck crc;
  time_t time = 0;
  bool timed = false;
};

// One edition of the history.
struct HistoryEdition {
  std::string date;    // the day it stands for, "YYYY-MM-DD": its stated date, else its time's (UTC)
  time_t time = 0;     // the earliest time of the items with its text
  bool timed = false;  // any of them has a time
  StatedDate stated;
  std::string name;   // the first item's base name, upper-cased
  std::string shown;  // the first item's path, or "commit:path"
  EditionForm form = EditionForm::Bare;
  const char* keptIn = "";  // where its first item was kept: "file", "git"
  CrcCheck crc;
  VersionChoice chosenBy = VersionChoice::None;
  std::vector<HistoryVersion> others;  // the other versions of its day, not taken
  EntryCounts counts;                  // its lines in range
  uint32_t added = 0, gone = 0, back = 0, changed = 0;
  // Its faults (each kind at each address once), those new in it and those
  // of the edition before that it lacks.
  uint32_t faults = 0, newFaults = 0, mendedFaults = 0, goneFaults = 0;
};

enum class HistoryEventKind { New, Gone, Back, Changed, Coordinator, Reassigned };

struct HistoryEvent {
  uint32_t edition = 0;  // its index in the history's editions
  HistoryEventKind kind = HistoryEventKind::New;
  // What differs in a changed line: bit 0 its status, then a bit for each
  // of the history's compared fields (nodelist/line.h), in their order.
  uint8_t fields = 0;
  bool reassigned = false;  // a "back": its line is another system than the node's last before it went
  // The line then, without its line end; for "gone" the last line seen.
  // It stands in the history's `lines`.
  std::string_view line;
};

// The lines the records keep, in blocks that never move, so that an
// event's line costs its bytes and no allocation of its own.
struct LineStore {
  std::vector<std::unique_ptr<char[]>> blocks;
  size_t used = 0, room = 0;  // in the last block
  std::string_view keep(std::string_view line);
};

// A node by its FTN address (zone, net, node: `region` is 0).
struct HistoryNode {
  NodeAddress address;
  uint32_t first = 0, last = 0;  // the first and last edition it stands in
  std::vector<HistoryEvent> events;
};

// A net's counts in the editions where it has entries, in order: a run of
// editions one after the other with the same counts is held once, as most
// nets stand the same from week to week.
struct NetRun {
  uint32_t first = 0, last = 0;  // the editions' indexes
  EntryCounts counts;
};
struct HistoryNet {
  int32_t zone = 0, net = 0;
  std::vector<NetRun> runs;
};

// The net's counts in edition `at`, after those of the editions before.
void addNetCounts(std::vector<NetRun>& runs, uint32_t at, const EntryCounts& counts);

// Each edition where the net has entries, in order, with its counts.
template <typename Visit>
void forEachNetEntry(const HistoryNet& net, Visit visit) {
  for (const NetRun& run : net.runs)
    for (uint32_t at = run.first; at <= run.last; ++at) visit(at, run.counts);
}

// A fault through the editions: its kind at its address, from the edition
// that first has it to the one that first lacks it again. A fault that
// comes back is another record.
struct HistoryFault {
  const char* kind = nullptr;
  std::string address;  // its FTN address; empty for an edition's own CRC
  NodeAddress at;       // the same in numbers (`region` 0), for their order
  std::string detail;   // as its first edition words it
  std::string line;     // its line there
  uint32_t first = 0, last = 0;
  int64_t mended = -1;  // the edition that lacks it again; -1: still there
  // That edition has no entry at its address (the node left, or its line
  // became a ";" line): the fault went with its node, it was not mended.
  bool gone = false;
};

// The items left out, by why.
struct HistorySkipped {
  uint32_t unreadable = 0, notEdition = 0, noBase = 0, undated = 0, outOfRange = 0, crc = 0, republished = 0;
};

struct History {
  LineStore lines;     // the events' lines
  std::string source;  // as typed
  SearchRange range;
  std::vector<HistoryEdition> editions;  // in date order
  std::vector<HistoryNet> nets;          // in order of zone, then net
  std::vector<HistoryNode> nodes;        // in order of zone, net, node
  std::vector<HistoryFault> faults;      // in order of their first edition, then address
  HistorySkipped skipped;
  bool shallow = false;  // a shallow clone: what came before its oldest commits is not in it
  // The files read, and their paths: no output may take one's name.
  std::vector<FileIdentity> filesRead;
  std::vector<std::string> filesReadShown;
};

struct HistoryOptions {
  SearchRange range;
  bool refuseFailedCrc = false;       // an edition that fails its CRC check is skipped
  void (*betweenPasses)() = nullptr;  // called between the two passes, when set: tests act there
};

// Every item read, editions told apart by their text, ordered and compared.
// Items that cannot be read are named on the console and counted.
History scanHistory(const HistorySource& source, const std::vector<std::string>& leftOut,
                    const HistoryOptions& options);

// The names of a changed line's fields ("status", "name", "site", "sysop",
// "phone", "speed", "flags"), as the outputs show them.
std::vector<const char*> historyFieldNames(uint8_t fields);

const char* historyEventName(HistoryEventKind kind);

// The step that kept an edition over the others of its day, as the JSON
// and the database name it: "crc", ..., "name".
const char* historyChoiceName(VersionChoice choice);

// The history as an SQLite database, into the output's file made aside.
void writeHistoryDatabase(const History& history, const Output& output);

// Whose file a database's target is (its links followed): none there (or
// no regular file), an empty one, ZELKA's (the application id in its
// header, or a table meta whose program begins "ZELKA ", as databases
// before the id have), or another program's, which is never replaced.
enum class DatabaseOwner { NoFile, Empty, Zelka, Other };
DatabaseOwner databaseOwner(const std::string& path);

// The history's report, and its JSON and page where asked for, put in
// place as a comparison's are.
void writeHistory(const History& history, const std::array<OutputRequest, outputCount>& outputs, bool unnamedFiles);
