// Where a history's editions come from: a folder (every regular file below
// it) or a git repository (every blob of every commit reachable from a
// ref). Each reader lists its items and reads one again when asked; the
// history knows no more of them, so another reader (a tar of editions, a
// mirror) is one more pair of these.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

enum class SourceKind { Folder, Git };

struct GitRepository;  // libgit2's, held while the source is open
struct GitRepositoryClose {
  void operator()(GitRepository* repository) const;
};

struct HistorySource {
  std::string path;  // as typed
  SourceKind kind = SourceKind::Folder;
  std::unique_ptr<GitRepository, GitRepositoryClose> repository;
};

// One file, or one blob, of the source.
struct SourceItem {
  std::string shown;      // as the console and the outputs name it: the file's path, or "commit:path"
  std::string name;       // its base name, upper-cased, as reports show editions
  time_t time = 0;        // the file's time of last write; a blob's earliest commit's committer time
  bool timed = false;     // `time` is one (in the years 1970 to 9999)
  std::string path;       // a file: its path; a blob: its object id, in hex
  FileIdentity identity;  // a file's, once read
  FileState state;        // a file's when it was first read
  bool read = false;      // read before: a file read again must be as it was
};

// An item that could not be listed or read, with the reason.
struct SourceFailure {
  std::string shown;
  std::string reason;
};

enum class SourceOpening { Opened, Neither, GitFailed };

// Opens a source: a git repository where the folder is one (it holds .git,
// or is a bare repository), else a folder. Neither: no folder stands
// there. GitFailed: libgit2 could not open the repository (`reason`).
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

enum class ItemRead { Read, Failed, Changed };

// Reads an item's bytes; Failed with the reason (nothing larger than the
// largest edition is read). Changed: a file read before is not as it was
// then (a blob, named by its content, cannot change).
ItemRead readHistoryItem(const HistorySource& source, SourceItem& item, std::string& bytes, std::string& reason);
