// Where a history's editions come from: a folder (every regular file below
// it) or a git repository (every blob of every commit reachable from a
// ref). Each kind of source lists its items and reads one again when
// asked; the history knows no more of them than the items say, so another
// kind (a tar of editions, a mirror) is one more file and one row.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

struct SourceKind;

// A source opened: its kind, and what the kind holds while it is open (a
// repository).
struct HistorySource {
  std::string path;  // as typed
  const SourceKind* kind = nullptr;
  std::shared_ptr<void> handle;
};

// One item of the source (a file, a blob), with what the history needs to
// know of it beside its bytes.
struct SourceItem {
  std::string shown;        // as the console and the outputs name it: the file's path, or "commit:path"
  std::string name;         // its base name, upper-cased, as reports show editions
  const char* keptIn = "";  // its kind's `keptIn`: "file", "git"
  time_t time = 0;          // a file's time of last write; a blob's earliest commit's committer time
  bool timed = false;       // `time` is one (in the years 1970 to 9999)
  // Its time is a commit's: no archive member's time stands for it, and
  // it tells two versions of a day apart before their texts do.
  bool committed = false;
  bool isFile = false;    // a file of the system: no output may take its place
  std::string path;       // where the kind finds it again: a file's path, a blob's object id in hex
  FileIdentity identity;  // a file's, once read
  FileState state;        // a file's when it was first read
  bool read = false;      // read before: a file read again must be as it was
};

// An item that could not be listed or read, with the reason.
struct SourceFailure {
  std::string shown;
  std::string reason;
};

enum class SourceOpening { Opened, NotOfKind, Failed };

enum class ItemRead { Read, Failed, Changed };

// A kind of source, one row each: how one is opened, its items listed,
// and one read again. Kinds are tried in turn (history_source.cpp);
// each stands in a file of its own (history/source_*.cpp).
struct SourceKind {
  // What messages call a source of it: "Cannot open git repository %s: %s".
  const char* word;
  // Where its items are kept, as the JSON's "from" and the database's
  // "origin" store it: "git", "file".
  const char* keptIn;
  // Opens the source at its real path: NotOfKind where it is none of
  // this kind; Failed, with the reason, where it means to be and cannot be
  // read.
  SourceOpening (*open)(HistorySource& source, const std::string& real, std::string& reason);
  // As listHistoryItems below, for this kind; `folder` is the source's
  // real path.
  bool (*list)(const HistorySource& source, const std::string& folder, const std::vector<std::string>& leftOut,
               std::vector<SourceItem>& items, std::vector<SourceFailure>& failures, std::string& broken);
  // As readHistoryItem below.
  ItemRead (*read)(const HistorySource& source, SourceItem& item, std::string& bytes, std::string& reason);
  // Whether the source lacks the history before its oldest items (a
  // shallow clone); none: it never does.
  bool (*shallow)(const HistorySource& source);
  // As sourceFileAt below, for this kind.
  std::string (*fileAt)(const HistorySource& source, const std::string& realPath);
};

// The kinds, each defined in its file: history/source_git.cpp,
// history/source_folder.cpp.
extern const SourceKind gitSource;
extern const SourceKind folderSource;

// The file of a source that is a folder (a repository's work tree and its
// .git included), as sourceFileAt below.
std::string fileBelowFolder(const HistorySource& source, const std::string& realPath);

// Opens a source, by the first kind that takes it: a git repository
// where the folder is one (it holds .git, or is a bare repository), else
// a folder. NotOfKind: no kind takes it (no folder stands there). Failed:
// the kind that means to read it cannot (`reason`; "Cannot open" and its
// `word` say so).
SourceOpening openHistorySource(HistorySource& source, const std::string& path, std::string& reason);

// Every item of the source. A folder's in order of their paths, symbolic
// links not followed, leaving out the files whose place is one of
// `leftOut` (real paths, folder and name) and any file made aside for one
// of them; a repository's blobs once each, in the order their commits came.
// What cannot be listed lands in `failures`. False, with libgit2's reason
// in `broken`, where a repository's history cannot be walked: a commit, or
// a commit's root tree, is missing (a shallow clone's cut is no gap).
bool listHistoryItems(const HistorySource& source, const std::vector<std::string>& leftOut,
                      std::vector<SourceItem>& items, std::vector<SourceFailure>& failures, std::string& broken);

// Whether the source is a shallow clone, whose history before its oldest
// commits is not in it.
bool isShallowSource(const HistorySource& source);

// The existing regular file that a real path names (through any link),
// where it stands below the source's folder (a repository's work tree and
// its .git included): the source's path as typed joined to the file's path
// below it; "" where it stands elsewhere or does not exist.
std::string sourceFileAt(const HistorySource& source, const std::string& realPath);

// Reads an item's bytes; Failed with the reason (nothing larger than the
// largest edition is read). Changed: a file read before is not as it was
// then (a blob, named by its content, cannot change).
ItemRead readHistoryItem(const HistorySource& source, SourceItem& item, std::string& bytes, std::string& reason);
