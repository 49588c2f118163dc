#include "nodelist/history_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <git2.h>
#include <sys/stat.h>

#include "base/letter_case.h"
#include "nodelist/edition.h"
#include "platform/clock.h"
#include "platform/library.h"

namespace {

// libgit2 is loaded when a history reads a repository, and only then: the
// libraries it brings (TLS, SSH, Kerberos) would otherwise add their loading
// to the start of every comparison. Its calls are looked up once by name,
// each typed as its header declares it.
// clang-format off
#define ZELKA_GIT_CALLS(X) \
  X(blob_free) \
  X(blob_lookup) \
  X(blob_rawcontent) \
  X(blob_rawsize) \
  X(commit_free) \
  X(commit_lookup) \
  X(commit_time) \
  X(commit_tree) \
  X(error_last) \
  X(libgit2_init) \
  X(libgit2_shutdown) \
  X(object_free) \
  X(object_id) \
  X(oid_fromstr) \
  X(oid_tostr) \
  X(reference_free) \
  X(reference_iterator_free) \
  X(reference_iterator_new) \
  X(reference_next) \
  X(reference_peel) \
  X(repository_free) \
  X(repository_open_ext) \
  X(revwalk_free) \
  X(revwalk_new) \
  X(revwalk_next) \
  X(revwalk_push) \
  X(revwalk_push_head) \
  X(revwalk_sorting) \
  X(tree_entry_filemode) \
  X(tree_entry_id) \
  X(tree_entry_name) \
  X(tree_entry_type) \
  X(tree_free) \
  X(tree_id) \
  X(tree_walk)
// clang-format on

struct GitCalls {
// The type comes from the header by decltype, which doesn't evaluate its operand, so naming the
// function here creates no link-time need for the library.
#define ZELKA_GIT_CALL(name) decltype(&::git_##name) name = nullptr;
  ZELKA_GIT_CALLS(ZELKA_GIT_CALL)
#undef ZELKA_GIT_CALL
};

// The calls, filled once loadGit has loaded them.
GitCalls& git() {
  static GitCalls calls;
  return calls;
}

// Loads libgit2 on the first call; false, with the loader's reason, where it
// cannot be had.
bool loadGit(std::string& reason) {
#define ZELKA_GIT_LOOKUP(name) LibraryCall{"git_" #name, &git().name},
  // Being static, the load runs once and its outcome stays: after a failure, later calls return
  // the same reason without a second try.
  static const std::string failure = loadLibrary("libgit2.so." LIBGIT2_SOVERSION, {ZELKA_GIT_CALLS(ZELKA_GIT_LOOKUP)});
#undef ZELKA_GIT_LOOKUP
  reason = failure;
  return failure.empty();
}

}  // namespace

// The repository must be freed while the library is still up. The shutdown balances the
// libgit2_init that openHistorySource made for this repository.
void GitRepositoryClose::operator()(GitRepository* repository) const {
  git().repository_free(reinterpret_cast<git_repository*>(repository));
  git().libgit2_shutdown();
}

namespace {

git_repository* repositoryOf(const HistorySource& source) {
  return reinterpret_cast<git_repository*>(source.repository.get());
}

// Ask right after the failing call, since a later libgit2 call may replace the message.
std::string gitReason() {
  const git_error* error = git().error_last();
  return error && error->message ? error->message : "unknown error";
}

// lstat doesn't follow links, so a dangling link counts as existing; so does a .git that is a file
// and not a folder.
bool exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

std::string realFolder(const std::string& folder) {
  char* real = realpath(folder.c_str(), nullptr);
  const std::string result = real ? real : folder;
  std::free(real);
  return result;
}

// A file to leave out: an output's place, or a file made aside for one
// (".NAME.zelka-...").
bool leftOutPlace(const std::string& folder, const std::string& name, const std::vector<std::string>& leftOut) {
  // With the place "/out/report.txt" and the folder "/out", slash is 4 and the first four
  // characters match. The names left out are then "report.txt" and, say, ".report.txt.zelka-1". A
  // place without a slash gives npos, which the size test rejects.
  for (const std::string& place : leftOut) {
    const size_t slash = place.rfind('/');
    if (place.compare(0, slash, folder) != 0 || slash != folder.size()) continue;
    const std::string outputName = place.substr(slash + 1);
    if (name == outputName || name.rfind("." + outputName + ".zelka-", 0) == 0) return true;
  }
  return false;
}

void walkFolder(const std::string& folder, const std::vector<std::string>& leftOut, std::vector<SourceItem>& items,
                std::vector<SourceFailure>& failures) {
  DIR* directory = opendir(folder.c_str());
  if (!directory) {
    failures.push_back({folder, std::strerror(errno)});
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(directory);
  std::sort(names.begin(), names.end());
  const std::string real = realFolder(folder);
  for (const std::string& name : names) {
    const std::string path = folder + (folder.ends_with('/') ? "" : "/") + name;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
      failures.push_back({path, std::strerror(errno)});
      continue;
    }
    if (S_ISDIR(status.st_mode)) {
      walkFolder(path, leftOut, items, failures);
    } else if (S_ISREG(status.st_mode) && !leftOutPlace(real, name, leftOut)) {
      SourceItem& item = items.emplace_back();
      item.shown = item.path = path;
      item.name = upperCased(name);
      item.time = status.st_mtime;
      item.timed = showableTime(item.time);
      item.identity = {status.st_dev, status.st_ino};
    }
  }
}

// The blobs of one commit's tree that no earlier commit had, under their
// path in it. A tree seen before holds nothing new.
struct TreeWalk {
  std::string commit;  // its short id
  time_t time = 0;
  // Hex ids, kept across all commits of one listing.
  std::unordered_set<std::string> seenTrees, seenBlobs;
  std::vector<SourceItem>* items = nullptr;
};

int visitTreeEntry(const char* root, const git_tree_entry* entry, void* payload) {
  TreeWalk& walk = *static_cast<TreeWalk*>(payload);
  char hex[GIT_OID_HEXSZ + 1];
  git().oid_tostr(hex, sizeof hex, git().tree_entry_id(entry));
  const git_object_t type = git().tree_entry_type(entry);
  if (type == GIT_OBJECT_TREE) return walk.seenTrees.insert(hex).second ? 0 : 1;
  const git_filemode_t mode = git().tree_entry_filemode(entry);
  if (type != GIT_OBJECT_BLOB || (mode != GIT_FILEMODE_BLOB && mode != GIT_FILEMODE_BLOB_EXECUTABLE)) return 0;
  if (!walk.seenBlobs.insert(hex).second) return 0;
  SourceItem& item = walk.items->emplace_back();
  const char* name = git().tree_entry_name(entry);
  item.shown = walk.commit + ":" + root + name;
  item.name = upperCased(name);
  item.time = walk.time;
  item.timed = showableTime(item.time);
  item.path = hex;
  return 0;
}

void listBlobs(const HistorySource& source, std::vector<SourceItem>& items, std::vector<SourceFailure>& failures) {
  git_repository* repository = repositoryOf(source);
  git_revwalk* commits = nullptr;
  git_reference_iterator* references = nullptr;
  if (git().revwalk_new(&commits, repository) != 0 || git().reference_iterator_new(&references, repository) != 0) {
    failures.push_back({source.path, gitReason()});
    git().revwalk_free(commits);
    return;
  }
  // Oldest first, so that a blob is first met in its earliest commit.
  git().revwalk_sorting(commits, GIT_SORT_TIME | GIT_SORT_REVERSE);
  git_reference* reference = nullptr;
  while (git().reference_next(&reference, references) == 0) {
    git_object* commit = nullptr;
    // A ref that leads to no commit, such as a tag on a blob, is passed over without a failure.
    if (git().reference_peel(&commit, reference, GIT_OBJECT_COMMIT) == 0)
      git().revwalk_push(commits, git().object_id(commit));
    git().object_free(commit);
    git().reference_free(reference);
  }
  git().reference_iterator_free(references);
  git().revwalk_push_head(commits);  // a detached head is no ref
  TreeWalk walk;
  walk.items = &items;
  git_oid id;
  while (git().revwalk_next(&id, commits) == 0) {
    git_commit* commit = nullptr;
    git_tree* tree = nullptr;
    if (git().commit_lookup(&commit, repository, &id) != 0 || git().commit_tree(&tree, commit) != 0) {
      // Room for seven hex digits and the NUL; oid_tostr cuts the id to fit.
      char hex[8];
      failures.push_back({git().oid_tostr(hex, sizeof hex, &id), gitReason()});
      git().commit_free(commit);
      continue;
    }
    char hex[GIT_OID_HEXSZ + 1];
    git().oid_tostr(hex, sizeof hex, git().tree_id(tree));
    // The tree walk doesn't call back for the root itself, so it is checked here. A commit whose
    // whole tree was met before, such as an empty commit, is skipped.
    if (walk.seenTrees.insert(hex).second) {
      char shortId[8];
      walk.commit = git().oid_tostr(shortId, sizeof shortId, &id);
      walk.time = static_cast<time_t>(git().commit_time(commit));
      if (git().tree_walk(tree, GIT_TREEWALK_PRE, visitTreeEntry, &walk) != 0)
        failures.push_back({walk.commit, gitReason()});
    }
    git().tree_free(tree);
    git().commit_free(commit);
  }
  git().revwalk_free(commits);
}

}  // namespace

// Neither means no folder is there; GitFailed means a repository that can't be used. Judge by the
// result and not by the reason, which is also filled when libgit2 is missing but a plain folder
// opens.
SourceOpening openHistorySource(HistorySource& source, const std::string& path, std::string& reason) {
  source.path = path;
  const std::string real = resolvePath(path);
  struct stat status {};
  if (path.empty() || stat(real.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return SourceOpening::Neither;
  // A folder that holds .git, or is a bare repository, needs libgit2.
  const bool meantAsRepository =
      exists(real + "/.git") || (exists(real + "/HEAD") && exists(real + "/objects") && exists(real + "/refs"));
  if (!loadGit(reason)) {
    source.kind = SourceKind::Folder;
    return meantAsRepository ? SourceOpening::GitFailed : SourceOpening::Opened;
  }
  git().libgit2_init();
  git_repository* repository = nullptr;
  // Without a search of the parent folders, a subfolder of a working tree is read as a plain
  // folder.
  const int opened = git().repository_open_ext(&repository, real.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr);
  if (opened == 0) {
    source.kind = SourceKind::Git;
    source.repository.reset(reinterpret_cast<GitRepository*>(repository));
    return SourceOpening::Opened;
  }
  // Copied before the shutdown, which may free the library's error message.
  const std::string failure = gitReason();
  git().libgit2_shutdown();
  // A folder that means to be a repository, and is none libgit2 can open.
  if (opened != GIT_ENOTFOUND || meantAsRepository) {
    reason = failure;
    return SourceOpening::GitFailed;
  }
  source.kind = SourceKind::Folder;
  return SourceOpening::Opened;
}

std::string sourceFileAt(const HistorySource& source, const std::string& realPath) {
  struct stat file {};
  if (stat(realPath.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return "";
  const std::string root = realFolder(resolvePath(source.path));
  const std::string joined = source.path + (source.path.ends_with('/') ? "" : "/");
  const std::string real = realFolder(realPath);
  if (real.size() > root.size() && real.compare(0, root.size(), root) == 0 && (root == "/" || real[root.size()] == '/'))
    return joined + real.substr(root == "/" ? 1 : root.size() + 1);
  // Another name of a file below it: a hard link.
  if (file.st_nlink < 2) return "";
  namespace fs = std::filesystem;
  std::error_code error;
  for (fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, error), end;
       !error && walk != end; walk.increment(error)) {
    struct stat status {};
    if (lstat(walk->path().c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_dev == file.st_dev &&
        status.st_ino == file.st_ino)
      return joined + walk->path().string().substr(root == "/" ? 1 : root.size() + 1);
  }
  return "";
}

// The left-out places apply to folders only. Items and failures can both come back from one
// listing.
std::vector<SourceItem> listHistoryItems(const HistorySource& source, const std::vector<std::string>& leftOut,
                                         std::vector<SourceFailure>& failures) {
  std::vector<SourceItem> items;
  if (source.kind == SourceKind::Git)
    listBlobs(source, items, failures);
  else
    walkFolder(resolvePath(source.path), leftOut, items, failures);
  return items;
}

// For a git item the source's repository must still be open. On false, the reason says why and the
// bytes are not to be used.
bool readHistoryItem(const HistorySource& source, SourceItem& item, std::string& bytes, std::string& reason) {
  if (source.kind == SourceKind::Folder) {
    time_t modified = 0;
    int error = 0;
    // The identity noted at listing is replaced by that of the file actually opened, which may
    // differ if the path was replaced in between.
    switch (readEditionFile(item.path, bytes, modified, &item.identity, &error)) {
      case FileRead::Read:
        return true;
      case FileRead::TooLarge:
        reason = "it is larger than 256 MiB";
        return false;
      case FileRead::Changed:
        reason = "it changed while it was read";
        return false;
      case FileRead::NotOpened:
      case FileRead::Failed:
        reason = error ? std::strerror(error) : "it is no regular file";
        return false;
    }
  }
  git_oid id;
  git_blob* blob = nullptr;
  if (git().oid_fromstr(&id, item.path.c_str()) != 0 || git().blob_lookup(&blob, repositoryOf(source), &id) != 0) {
    reason = gitReason();
    return false;
  }
  const git_object_size_t size = git().blob_rawsize(blob);
  const bool fits = size <= largestEdition;
  // The size is tested before the copy, and the copy is made before the blob that owns the content
  // is freed.
  if (fits) bytes.assign(static_cast<const char*>(git().blob_rawcontent(blob)), static_cast<size_t>(size));
  git().blob_free(blob);
  if (!fits) reason = "it is larger than 256 MiB";
  return fits;
}
