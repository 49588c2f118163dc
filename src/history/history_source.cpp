#include "history/history_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>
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
  X(git_, blob_free) \
  X(git_, blob_lookup) \
  X(git_, blob_rawcontent) \
  X(git_, blob_rawsize) \
  X(git_, commit_free) \
  X(git_, commit_lookup) \
  X(git_, commit_parent_id) \
  X(git_, commit_parentcount) \
  X(git_, commit_time) \
  X(git_, commit_tree_id) \
  X(git_, error_last) \
  X(git_, libgit2_init) \
  X(git_, libgit2_shutdown) \
  X(git_, object_free) \
  X(git_, object_id) \
  X(git_, odb_free) \
  X(git_, odb_read_header) \
  X(git_, oid_fromstr) \
  X(git_, oid_tostr) \
  X(git_, reference_free) \
  X(git_, reference_iterator_free) \
  X(git_, reference_iterator_new) \
  X(git_, reference_name_to_id) \
  X(git_, reference_next) \
  X(git_, reference_peel) \
  X(git_, repository_free) \
  X(git_, repository_is_shallow) \
  X(git_, repository_odb) \
  X(git_, repository_open_ext) \
  X(git_, repository_path) \
  X(git_, tree_entry_byindex) \
  X(git_, tree_entry_filemode) \
  X(git_, tree_entry_id) \
  X(git_, tree_entry_name) \
  X(git_, tree_entry_type) \
  X(git_, tree_entrycount) \
  X(git_, tree_free) \
  X(git_, tree_lookup)
// clang-format on

ZELKA_LIBRARY(GitCalls, git, loadGit, "libgit2.so." LIBGIT2_SOVERSION, ZELKA_GIT_CALLS)

}  // namespace

void GitRepositoryClose::operator()(GitRepository* repository) const {
  git().repository_free(reinterpret_cast<git_repository*>(repository));
  git().libgit2_shutdown();
}

namespace {

git_repository* repositoryOf(const HistorySource& source) {
  return reinterpret_cast<git_repository*>(source.repository.get());
}

std::string gitReason() {
  const git_error* error = git().error_last();
  return error && error->message ? error->message : "unknown error";
}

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

// A commit of the walk: its root tree, its time and its parents among the
// commits found.
struct WalkedCommit {
  git_oid id;
  git_oid tree;
  time_t time = 0;
  std::vector<size_t> parents;
};

struct OidHash {
  size_t operator()(const git_oid& id) const {
    size_t hash = 0;
    std::memcpy(&hash, id.id, sizeof hash);
    return hash;
  }
};
struct OidEqual {
  bool operator()(const git_oid& a, const git_oid& b) const { return std::memcmp(a.id, b.id, GIT_OID_RAWSZ) == 0; }
};

// The commits a shallow clone has without their parents, as its `shallow`
// file lists them.
std::unordered_set<git_oid, OidHash, OidEqual> shallowCommits(git_repository* repository) {
  std::unordered_set<git_oid, OidHash, OidEqual> cut;
  std::ifstream listed(std::string(git().repository_path(repository)) + "shallow");
  git_oid id;
  for (std::string line; std::getline(listed, line);)
    if (git().oid_fromstr(&id, line.c_str()) == 0) cut.insert(id);
  return cut;
}

// Where a walk ends the history's reading: a commit, or a commit's root
// tree, that the repository should have and has not.
struct BrokenHistory {
  std::string reason;
};

// The commits that every ref and the head reach, oldest first (a parent
// before its children where times tie). Walked here, not by libgit2's
// revwalk, so that a shallow clone's cut commits are read as having no
// parents, which that walk does not know, and a missing commit is named.
std::vector<WalkedCommit> walkCommits(const HistorySource& source) {
  git_repository* repository = repositoryOf(source);
  std::vector<git_oid> tips;
  git_reference_iterator* references = nullptr;
  if (git().reference_iterator_new(&references, repository) != 0) throw BrokenHistory{gitReason()};
  git_reference* reference = nullptr;
  while (git().reference_next(&reference, references) == 0) {
    git_object* commit = nullptr;
    // A ref to a tag of a blob or a tree leads to no commit.
    if (git().reference_peel(&commit, reference, GIT_OBJECT_COMMIT) == 0) tips.push_back(*git().object_id(commit));
    git().object_free(commit);
    git().reference_free(reference);
  }
  git().reference_iterator_free(references);
  git_oid head;
  if (git().reference_name_to_id(&head, repository, "HEAD") == 0) tips.push_back(head);  // a detached head is no ref
  const auto cut = git().repository_is_shallow(repository) == 1 ? shallowCommits(repository)
                                                                : std::unordered_set<git_oid, OidHash, OidEqual>{};
  std::vector<WalkedCommit> commits;
  std::unordered_map<git_oid, size_t, OidHash, OidEqual> found;
  // Each commit once; its parents listed, then walked in turn.
  std::vector<git_oid> pending(tips.rbegin(), tips.rend());
  std::vector<std::vector<git_oid>> parentIds;
  while (!pending.empty()) {
    const git_oid id = pending.back();
    pending.pop_back();
    if (!found.try_emplace(id, commits.size()).second) continue;
    git_commit* commit = nullptr;
    if (git().commit_lookup(&commit, repository, &id) != 0) throw BrokenHistory{gitReason()};
    WalkedCommit& walked = commits.emplace_back();
    walked.id = id;
    walked.time = static_cast<time_t>(git().commit_time(commit));
    walked.tree = *git().commit_tree_id(commit);
    std::vector<git_oid>& parents = parentIds.emplace_back();
    if (!cut.count(id))
      for (unsigned k = 0; k < git().commit_parentcount(commit); ++k)
        parents.push_back(*git().commit_parent_id(commit, k));
    git().commit_free(commit);
    pending.insert(pending.end(), parents.rbegin(), parents.rend());
  }
  for (size_t k = 0; k < commits.size(); ++k)
    for (const git_oid& parent : parentIds[k]) commits[k].parents.push_back(found.at(parent));
  // Parents before children, then by time: a blob is first met in its
  // earliest commit.
  std::vector<size_t> order;
  std::vector<uint8_t> state(commits.size(), 0);  // 1: its parents being placed, 2: placed
  for (size_t start = 0; start < commits.size(); ++start) {
    std::vector<std::pair<size_t, size_t>> stack{{start, 0}};
    while (!stack.empty()) {
      auto& [k, next] = stack.back();
      if (state[k] == 2) {
        stack.pop_back();
        continue;
      }
      state[k] = 1;
      if (next < commits[k].parents.size()) {
        const size_t parent = commits[k].parents[next++];
        if (state[parent] == 0) stack.push_back({parent, 0});
        continue;
      }
      state[k] = 2;
      order.push_back(k);
      stack.pop_back();
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return commits[a].time < commits[b].time; });
  std::vector<WalkedCommit> sorted;
  sorted.reserve(order.size());
  for (size_t k : order) sorted.push_back(std::move(commits[k]));
  return sorted;
}

// The blobs of one commit's tree that no earlier commit had, under their
// path in it. A tree seen before holds nothing new.
struct TreeWalk {
  git_repository* repository = nullptr;
  std::string commit;  // its short id
  time_t time = 0;
  std::unordered_set<git_oid, OidHash, OidEqual> seenTrees, seenBlobs;
  std::vector<SourceItem>* items = nullptr;
  std::vector<SourceFailure>* failures = nullptr;
};

void walkTree(TreeWalk& walk, const git_tree* tree, const std::string& root) {
  for (size_t k = 0; k < git().tree_entrycount(tree); ++k) {
    const git_tree_entry* entry = git().tree_entry_byindex(tree, k);
    const git_oid& id = *git().tree_entry_id(entry);
    const std::string path = root + git().tree_entry_name(entry);
    const git_object_t type = git().tree_entry_type(entry);
    if (type == GIT_OBJECT_TREE) {
      if (!walk.seenTrees.insert(id).second) continue;
      git_tree* subtree = nullptr;
      if (git().tree_lookup(&subtree, walk.repository, &id) != 0) {
        walk.failures->push_back({walk.commit + ":" + path + "/", gitReason()});
        continue;
      }
      walkTree(walk, subtree, path + "/");
      git().tree_free(subtree);
      continue;
    }
    const git_filemode_t mode = git().tree_entry_filemode(entry);
    if (type != GIT_OBJECT_BLOB || (mode != GIT_FILEMODE_BLOB && mode != GIT_FILEMODE_BLOB_EXECUTABLE)) continue;
    if (!walk.seenBlobs.insert(id).second) continue;
    SourceItem& item = walk.items->emplace_back();
    char hex[GIT_OID_HEXSZ + 1];
    item.shown = walk.commit + ":" + path;
    item.name = upperCased(git().tree_entry_name(entry));
    item.time = walk.time;
    item.timed = showableTime(item.time);
    item.path = git().oid_tostr(hex, sizeof hex, &id);
  }
}

void listBlobs(const HistorySource& source, std::vector<SourceItem>& items, std::vector<SourceFailure>& failures) {
  TreeWalk walk;
  walk.repository = repositoryOf(source);
  walk.items = &items;
  walk.failures = &failures;
  for (const WalkedCommit& walked : walkCommits(source)) {
    // A tree seen before holds nothing new, and is not looked up again.
    if (!walk.seenTrees.insert(walked.tree).second) continue;
    git_tree* tree = nullptr;
    if (git().tree_lookup(&tree, walk.repository, &walked.tree) != 0) throw BrokenHistory{gitReason()};
    char shortId[8];
    walk.commit = git().oid_tostr(shortId, sizeof shortId, &walked.id);
    walk.time = walked.time;
    walkTree(walk, tree, "");
    git().tree_free(tree);
  }
}

}  // namespace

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
  const int opened = git().repository_open_ext(&repository, real.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr);
  if (opened == 0) {
    source.kind = SourceKind::Git;
    source.repository.reset(reinterpret_cast<GitRepository*>(repository));
    return SourceOpening::Opened;
  }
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

bool listHistoryItems(const HistorySource& source, const std::vector<std::string>& leftOut,
                      std::vector<SourceItem>& items, std::vector<SourceFailure>& failures, std::string& broken) {
  if (source.kind == SourceKind::Folder) {
    walkFolder(resolvePath(source.path), leftOut, items, failures);
    return true;
  }
  try {
    listBlobs(source, items, failures);
  } catch (const BrokenHistory& history) {
    broken = history.reason;
    return false;
  }
  return true;
}

bool isShallowSource(const HistorySource& source) {
  return source.kind == SourceKind::Git && git().repository_is_shallow(repositoryOf(source)) == 1;
}

ItemRead readHistoryItem(const HistorySource& source, SourceItem& item, std::string& bytes, std::string& reason) {
  if (source.kind == SourceKind::Folder) {
    time_t modified = 0;
    int error = 0;
    FileState state;
    switch (readEditionFile(item.path, bytes, modified, &item.identity, &error, &state)) {
      case FileRead::Read:
        if (item.read && !(state == item.state)) return ItemRead::Changed;
        item.state = state;
        item.read = true;
        return ItemRead::Read;
      case FileRead::TooLarge:
        reason = "it is larger than 256 MiB";
        return ItemRead::Failed;
      case FileRead::Changed:
        reason = "it changed while it was read";
        return ItemRead::Failed;
      case FileRead::NotOpened:
      case FileRead::Failed:
        reason = error ? std::strerror(error) : "it is no regular file";
        return ItemRead::Failed;
    }
  }
  git_oid id;
  git_odb* odb = nullptr;
  size_t size = 0;
  git_object_t type = GIT_OBJECT_INVALID;
  // Its size from the object's header first: a blob too large is never
  // inflated.
  const bool headed = git().oid_fromstr(&id, item.path.c_str()) == 0 &&
                      git().repository_odb(&odb, repositoryOf(source)) == 0 &&
                      git().odb_read_header(&size, &type, odb, &id) == 0;
  git().odb_free(odb);
  if (!headed) {
    reason = gitReason();
    return ItemRead::Failed;
  }
  if (size > largestEdition) {
    reason = "it is larger than 256 MiB";
    return ItemRead::Failed;
  }
  git_blob* blob = nullptr;
  if (git().blob_lookup(&blob, repositoryOf(source), &id) != 0) {
    reason = gitReason();
    return ItemRead::Failed;
  }
  bytes.assign(static_cast<const char*>(git().blob_rawcontent(blob)), static_cast<size_t>(git().blob_rawsize(blob)));
  git().blob_free(blob);
  return ItemRead::Read;
}
