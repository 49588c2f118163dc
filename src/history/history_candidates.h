// A history's candidates: every text of its source that may be one of its
// editions, as the first pass finds them (history/history_candidates.cpp),
// the one kept of each day (history/history_versions.cpp), and what the
// second pass (history/history_scan.cpp) needs to have each text again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "history/history.h"
#include "history/history_source.h"
#include "nodelist/loader.h"
#include "platform/scratch_file.h"
#include "unpack/unpacker.h"

// A text that may be an edition of the history.
struct HistoryCandidate {
  size_t item = 0;         // the item it was read from (a rebuilt one: its nodediff)
  int base = -1;           // a rebuilt one: the candidate its nodediff applies to
  uint64_t identity = 0;   // its text as its CRC reads it
  uint64_t firstLine = 0;  // its whole first line, hashed
  HistoryEdition edition;
  EditionHolding holding = EditionHolding::InRange;
  uint32_t items = 1;  // the items found with its text
  // What tells it from another version of its day: a nodediff of the
  // source names it or makes it, and the earliest recorded time of its
  // copies of each kind (a commit's is `edition.time`).
  bool nodediff = false;
  bool archived = false, filed = false;
  time_t archiveTime = 0, fileTime = 0;
  // A rebuilt one: how often its text is still to be had (as a base, or
  // as an edition), and where it waits in the scratch file, if it does.
  uint32_t uses = 0;
  bool stored = false;
  uint64_t storedAt = 0;
  size_t size = 0;
};

// A nodediff found, and the first line it names, hashed.
struct NodediffItem {
  size_t item = 0;
  uint64_t names = 0;
};

// A text in memory that a nodediff may apply to: the last one rebuilt, or
// the edition before in the second pass.
struct HeldText {
  int candidate = -1;
  std::string_view bytes;
};

struct HistoryScan {
  HistoryScan(const HistorySource& from, const HistoryOptions& asked) : source(from), options(asked) {}
  const HistorySource& source;
  const HistoryOptions& options;
  Unpacker unpacker;  // one child unpacks every packed item
  std::vector<SourceItem> items;
  std::vector<HistoryCandidate> candidates;
  std::unordered_map<uint64_t, size_t> byIdentity;
  std::unordered_map<uint64_t, size_t> byFirstLine;  // the first candidate with each first line
  ScratchFile scratch;
  History history;
};

// One of a text's uses had (a text read to choose among versions has none).
void consume(HistoryCandidate& candidate);

// Sets a rebuilt text aside while it is still to be had.
void keepIfNeeded(HistoryScan& scan, size_t k, std::string_view bytes);

// A candidate's text, read again, taken from the scratch file, or made
// again from the nearest text of its nodediffs' chain that is at hand: a
// file read again must be as the first pass read it, or the run ends.
// `held`: a text in memory a nodediff may apply to. Each rebuilt text made
// on the way that is still to be had afterwards is set aside.
void candidateText(HistoryScan& scan, size_t k, std::string& bytes, const HeldText& held);

// Every item read once; nodediffs set aside, then applied.
void findCandidates(HistoryScan& scan);

// The editions of the history: in range, dated where any is, passing their
// CRC check under "/C", one a day; in date order.
std::vector<size_t> chooseEditions(HistoryScan& scan);
