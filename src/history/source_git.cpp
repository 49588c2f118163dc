// A git repository: every blob of every commit that a ref or the head
// reaches, once each, in the order their commits came; read again by its
// object id. libgit2 reads it in the process.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <unordered_map>
#include <unordered_set>

#include <git2.h>
#include <sys/stat.h>

#include "base/letter_case.h"
#include "history/history_source.h"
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
  X(git_, libgit2_opts) \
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
  X(git_, tree_entry_cmp) \
  X(git_, tree_entry_filemode) \
  X(git_, tree_entry_id) \
  X(git_, tree_entry_name) \
  X(git_, tree_entry_type) \
  X(git_, tree_entrycount) \
  X(git_, tree_free) \
  X(git_, tree_lookup)
// clang-format on

ZELKA_LIBRARY(GitCalls, git, loadGit, "libgit2.so." LIBGIT2_SOVERSION, ZELKA_GIT_CALLS)

git_repository* repositoryOf(const HistorySource& source) { return static_cast<git_repository*>(source.handle.get()); }

std::string gitReason() {
  const git_error* error = git().error_last();
  return error && error->message ? error->message : "unknown error";
}

bool exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

// A commit of the walk: its root tree, its time, its parents among the
// commits found, and its first parent's root tree, against which it is
// read.
struct WalkedCommit {
  git_oid id;
  git_oid tree;
  time_t time = 0;
  std::vector<size_t> parents;
  bool hasParent = false;
  git_oid parentTree{};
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
  for (WalkedCommit& commit : commits) {
    commit.hasParent = !commit.parents.empty();
    if (commit.hasParent) commit.parentTree = commits[commit.parents[0]].tree;
  }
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
  // The trees the commit before read, and those this one reads: its child
  // reads them again as its parent's, most often the next commit, and a
  // large tree is parsed once, not twice.
  std::unordered_map<git_oid, git_tree*, OidHash, OidEqual> before, now;
  ~TreeWalk() {
    for (auto* trees : {&before, &now})
      for (const auto& [id, tree] : *trees) git().tree_free(tree);
  }
};

// A tree, from those the walk holds where it can; none where it cannot be
// read.
const git_tree* treeAt(TreeWalk& walk, const git_oid& id) {
  if (const auto held = walk.now.find(id); held != walk.now.end()) return held->second;
  git_tree* tree = nullptr;
  if (const auto kept = walk.before.find(id); kept != walk.before.end()) {
    tree = kept->second;
    walk.before.erase(kept);
  } else if (git().tree_lookup(&tree, walk.repository, &id) != 0) {
    return nullptr;
  }
  walk.now.emplace(id, tree);
  return tree;
}

// The next commit keeps the trees this one read.
void nextCommit(TreeWalk& walk) {
  for (const auto& [id, tree] : walk.before) git().tree_free(tree);
  walk.before.swap(walk.now);
  walk.now.clear();
}

// A tree's entries beside the same tree of the commit's first parent
// (none: a root commit's, or a folder the parent lacks), both in git's
// order, walked together: an entry as the parent had it holds nothing
// new and is not looked at further, so that a folder keeping every edition
// costs its new entries, not all of them again.
void walkTree(TreeWalk& walk, const git_tree* tree, const git_tree* parent, const std::string& root) {
  const size_t parentCount = parent ? git().tree_entrycount(parent) : 0;
  size_t j = 0;
  for (size_t k = 0; k < git().tree_entrycount(tree); ++k) {
    const git_tree_entry* entry = git().tree_entry_byindex(tree, k);
    const git_tree_entry* before = nullptr;
    while (j < parentCount) {
      const git_tree_entry* candidate = git().tree_entry_byindex(parent, j);
      const int order = git().tree_entry_cmp(candidate, entry);
      if (order > 0) break;
      ++j;
      if (order == 0) {
        before = candidate;
        break;
      }
    }
    const git_oid& id = *git().tree_entry_id(entry);
    if (before && OidEqual{}(*git().tree_entry_id(before), id)) continue;
    const git_object_t type = git().tree_entry_type(entry);
    if (type == GIT_OBJECT_TREE) {
      if (!walk.seenTrees.insert(id).second) continue;
      const std::string path = root + git().tree_entry_name(entry);
      const git_tree* subtree = treeAt(walk, id);
      if (!subtree) {
        walk.failures->push_back({walk.commit + ":" + path + "/", gitReason()});
        continue;
      }
      const git_tree* parentSubtree = before && git().tree_entry_type(before) == GIT_OBJECT_TREE
                                          ? treeAt(walk, *git().tree_entry_id(before))
                                          : nullptr;
      walkTree(walk, subtree, parentSubtree, path + "/");
      continue;
    }
    const git_filemode_t mode = git().tree_entry_filemode(entry);
    if (type != GIT_OBJECT_BLOB || (mode != GIT_FILEMODE_BLOB && mode != GIT_FILEMODE_BLOB_EXECUTABLE)) continue;
    if (!walk.seenBlobs.insert(id).second) continue;
    SourceItem& item = walk.items->emplace_back();
    char hex[GIT_OID_HEXSZ + 1];
    item.shown = walk.commit + ":" + root + git().tree_entry_name(entry);
    item.keptIn = gitSource.keptIn;
    item.committed = true;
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
  // The trees are read without hashing each again, as git's own walks
  // read them: the hash of every tree of a folder that keeps every edition
  // was four fifths of the walk. The blobs, an edition's bytes, are still
  // checked when they are read.
  struct Verified {
    Verified() { git().libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 0); }
    ~Verified() { git().libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 1); }
  } treesUnhashed;
  for (const WalkedCommit& walked : walkCommits(source)) {
    // A tree seen before holds nothing new, and is not looked up again.
    if (!walk.seenTrees.insert(walked.tree).second) continue;
    const git_tree* tree = treeAt(walk, walked.tree);
    if (!tree) throw BrokenHistory{gitReason()};
    // The parent's tree was read before (parents come first): a missing one
    // was named there.
    const git_tree* parent = walked.hasParent ? treeAt(walk, walked.parentTree) : nullptr;
    char shortId[8];
    walk.commit = git().oid_tostr(shortId, sizeof shortId, &walked.id);
    walk.time = walked.time;
    walkTree(walk, tree, parent, "");
    nextCommit(walk);
  }
}

// A folder that holds .git, or is a bare repository, means to be one; a
// folder that is none libgit2 can open, and does not mean to be, is left
// to the folder kind.
SourceOpening openRepository(HistorySource& source, const std::string& real, std::string& reason) {
  struct stat status {};
  if (stat(real.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return SourceOpening::NotOfKind;
  const bool meantAsRepository =
      exists(real + "/.git") || (exists(real + "/HEAD") && exists(real + "/objects") && exists(real + "/refs"));
  if (!loadGit(reason)) return meantAsRepository ? SourceOpening::Failed : SourceOpening::NotOfKind;
  git().libgit2_init();
  git_repository* repository = nullptr;
  const int opened = git().repository_open_ext(&repository, real.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr);
  if (opened == 0) {
    source.handle.reset(repository, [](git_repository* open) {
      git().repository_free(open);
      git().libgit2_shutdown();
    });
    return SourceOpening::Opened;
  }
  const std::string failure = gitReason();
  git().libgit2_shutdown();
  if (opened != GIT_ENOTFOUND || meantAsRepository) {
    reason = failure;
    return SourceOpening::Failed;
  }
  return SourceOpening::NotOfKind;
}

bool listRepository(const HistorySource& source, const std::string&, const std::vector<std::string>&,
                    std::vector<SourceItem>& items, std::vector<SourceFailure>& failures, std::string& broken) {
  try {
    listBlobs(source, items, failures);
  } catch (const BrokenHistory& history) {
    broken = history.reason;
    return false;
  }
  return true;
}

bool isShallow(const HistorySource& source) { return git().repository_is_shallow(repositoryOf(source)) == 1; }

ItemRead readBlob(const HistorySource& source, SourceItem& item, std::string& bytes, std::string& reason) {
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

}  // namespace

// Its files are its work tree's and its .git's, or a bare repository's.
const SourceKind gitSource{"git repository", "git",     openRepository, listRepository,
                           readBlob,         isShallow, fileBelowFolder};
