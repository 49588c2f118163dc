// A folder of editions: every regular file below it, in order of their
// paths, each read again by its path.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

#include "base/letter_case.h"
#include "history/history_source.h"
#include "nodelist/edition.h"
#include "platform/clock.h"
#include "platform/replaced_file.h"

namespace {

// A file to leave out: an output's place, or a file made aside for one
// (".NAME.zelka-...").
bool leftOutPlace(const std::string& folder, const std::string& name, const std::vector<std::string>& leftOut) {
  for (const std::string& place : leftOut) {
    const size_t slash = place.rfind('/');
    if (place.compare(0, slash, folder) != 0 || slash != folder.size()) continue;
    const std::string outputName = place.substr(slash + 1);
    if (name == outputName || isAsideName(name, outputName)) return true;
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
      item.keptIn = folderSource.keptIn;
      item.isFile = true;
      item.name = upperCased(name);
      item.time = status.st_mtime;
      item.timed = showableTime(item.time);
      item.identity = {status.st_dev, status.st_ino};
    }
  }
}

SourceOpening openFolder(HistorySource&, const std::string& real, std::string&) {
  struct stat status {};
  return stat(real.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? SourceOpening::Opened : SourceOpening::NotOfKind;
}

bool listFolder(const HistorySource&, const std::string& folder, const std::vector<std::string>& leftOut,
                std::vector<SourceItem>& items, std::vector<SourceFailure>& failures, std::string&) {
  walkFolder(folder, leftOut, items, failures);
  return true;
}

ItemRead readFile(const HistorySource&, SourceItem& item, std::string& bytes, std::string& reason) {
  time_t modified = 0;
  int error = 0;
  FileState state;
  switch (readWalkedFile(item.path, bytes, modified, &item.identity, &error, &state)) {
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
  return ItemRead::Failed;
}

}  // namespace

// A folder that stands there always opens.
const SourceKind folderSource{"folder", "file", openFolder, listFolder, readFile, nullptr, fileBelowFolder};
