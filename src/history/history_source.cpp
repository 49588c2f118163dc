#include "history/history_source.h"

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

// The kinds, in the order they are tried: a folder that is a repository is
// read as one.
namespace {
const SourceKind* const sourceKinds[] = {&gitSource, &folderSource};
}  // namespace

SourceOpening openHistorySource(HistorySource& source, const std::string& path, std::string& reason) {
  source.path = path;
  if (path.empty()) return SourceOpening::NotOfKind;
  const std::string real = resolvePath(path);
  for (const SourceKind* kind : sourceKinds) {
    source.kind = kind;
    const SourceOpening opening = kind->open(source, real, reason);
    if (opening != SourceOpening::NotOfKind) return opening;
  }
  source.kind = nullptr;
  return SourceOpening::NotOfKind;
}

std::string sourceFileAt(const HistorySource& source, const std::string& realPath) {
  return source.kind->fileAt(source, realPath);
}

std::string fileBelowFolder(const HistorySource& source, const std::string& realPath) {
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
  return source.kind->list(source, resolvePath(source.path), leftOut, items, failures, broken);
}

bool isShallowSource(const HistorySource& source) { return source.kind->shallow && source.kind->shallow(source); }

ItemRead readHistoryItem(const HistorySource& source, SourceItem& item, std::string& bytes, std::string& reason) {
  return source.kind->read(source, item, bytes, reason);
}
