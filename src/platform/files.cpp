#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "base/letter_case.h"

namespace {

std::string programDirectory;
bool programDirectoryKnown = false;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// One component under a real directory prefix ("" for the current
// directory, else ending in "/"): as written when that exists, otherwise
// upper-cased when that exists, otherwise the first entry in byte order that
// matches ignoring case, otherwise as written.
std::string findComponent(const std::string& prefix, const std::string& component) {
  if (component == "." || component == "..") return component;
  struct stat status {};
  // lstat does not follow links, so a link whose target is gone still counts as existing and keeps
  // its spelling.
  if (lstat((prefix + component).c_str(), &status) == 0) return component;
  const std::string upper = upperCased(component);
  if (lstat((prefix + upper).c_str(), &status) == 0) return upper;
  DIR* directory = opendir(prefix.empty() ? "." : prefix.c_str());
  if (!directory) return component;
  std::string best;
  bool found = false;
  while (dirent* entry = readdir(directory)) {
    std::string_view name = entry->d_name;
    if (!equalIgnoringCase(name, component)) continue;
    // readdir promises no order, so the smallest name is kept to make the choice repeatable: of
    // "List.001" and "list.001" the first wins, as 'L' is 0x4C and 'l' is 0x6C.
    if (!found || name < best) best = name;
    found = true;
  }
  closedir(directory);
  return found ? best : component;
}

}  // namespace

std::string baseNameOf(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool writeAll(int fd, std::string_view bytes) {
  // One write may take fewer bytes than asked: when 4 of 10 are taken, the other 6 go round again.
  // Empty text succeeds without a call.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;  // a write that takes nothing and tells no reason
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void setProgramDirectory(const std::string& directory) {
  programDirectory = directory;
  programDirectoryKnown = true;
}

std::string resolvePath(const std::string& path) {
  std::string result;
  size_t start = 0;
  const std::string& folder = programDirectory;
  // The separator test keeps "/opt/zelka2/x" from passing as a path under "/opt/zelka", and the
  // size test before it keeps that index in range.
  if (programDirectoryKnown && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
      isSeparator(path[folder.size()])) {
    result = folder + "/";
    start = folder.size() + 1;
  } else if (!path.empty() && isSeparator(path[0])) {
    result = "/";
    start = 1;
  }
  // With only "Lists" on disk, "lists\a.txt" first yields "Lists/", and "a.txt" is then looked for
  // in there. Doubled separators collapse to one and a trailing one is kept.
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    if (end > start) {
      result += findComponent(result, path.substr(start, end - start));
      if (end < path.size()) result += '/';
    } else if (end < path.size() && !result.empty() && result.back() != '/') {
      result += '/';
    }
    start = end + 1;
  }
  return result.empty() ? std::string(".") : result;
}

int openRealPath(const std::string& realPath, int flags) {
  int fd;
  do fd = ::open(realPath.c_str(), flags | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int openPath(const std::string& path, int flags, mode_t mode) {
  int fd;
  std::string real = resolvePath(path);
  do fd = ::open(real.c_str(), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool statPath(const std::string& path, struct stat& status) { return ::stat(resolvePath(path).c_str(), &status) == 0; }

bool regularFileExists(const std::string& path) {
  struct stat status {};
  return statPath(path, status) && S_ISREG(status.st_mode);
}

std::string fileHead(const std::string& realPath, size_t most) {
  const int fd = open(realPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "";
  std::string head(most, '\0');
  size_t got = 0;
  while (got < most) {
    const ssize_t n = read(fd, head.data() + got, most - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  head.resize(got);
  return head;
}

bool freeSpaceBytes(const std::string& realDirectory, uint64_t& bytes) {
  struct statvfs figures {};
  if (statvfs(realDirectory.empty() ? "/" : realDirectory.c_str(), &figures) != 0) return false;
  // f_bavail counts units of f_frsize bytes; both are widened first so that the product is made in
  // 64 bits.
  bytes = static_cast<uint64_t>(figures.f_bavail) * static_cast<uint64_t>(figures.f_frsize);
  return true;
}

namespace {

std::string withoutTrailingSlashes(std::string directory) {
  while (!directory.empty() && directory.back() == '/') directory.pop_back();
  return directory;
}

// The folder of the running executable; false when it cannot be told.
bool findExecutableFolder(std::string& folder) {
  std::vector<char> target(PATH_MAX + 1);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", target.data(), target.size());
    if (n < 0) return false;
    // readlink cuts a long target without an error and adds no terminating zero, so only a result
    // shorter than the buffer is known to be whole; a full buffer is doubled and read again.
    if (static_cast<size_t>(n) < target.size()) {
      std::string exe(target.data(), static_cast<size_t>(n));
      size_t slash = exe.rfind('/');
      if (slash == std::string::npos) return false;
      folder = exe.substr(0, slash);
      return true;
    }
    target.resize(target.size() * 2);
  }
}

std::string currentDirectory() {
  std::vector<char> current(PATH_MAX + 1);
  while (!getcwd(current.data(), current.size())) {
    // ERANGE means the buffer is too small and is worth another try; after any other failure "."
    // stands in for the folder.
    if (errno != ERANGE) return ".";
    current.resize(current.size() * 2);
  }
  return withoutTrailingSlashes(current.data());
}

}  // namespace

bool holdsInstalledPrograms(const std::string& folder) {
  static const char* const installed[] = {ZELKA_INSTALL_BINDIR, "/usr/bin",        "/usr/local/bin", "/bin",
                                          "/usr/sbin",          "/usr/local/sbin", "/sbin"};
  for (const char* candidate : installed) {
    if (folder == candidate) return true;
    // Where /bin is a link to /usr/bin, the executable's path names the
    // latter.
    char* real = realpath(candidate, nullptr);
    // realpath returns null for a folder that does not exist, which then matches nothing;
    // otherwise its text is allocated and has to be freed.
    const bool same = real && folder == real;
    std::free(real);
    if (same) return true;
  }
  return false;
}

std::string findProgramDirectory() {
  // A variable set to empty text counts as not set.
  if (const char* given = std::getenv("ZELKA_PROGRAM_DIR"); given && *given) return withoutTrailingSlashes(given);
  // An installed program works where the user stands.
  std::string folder;
  if (findExecutableFolder(folder) && !holdsInstalledPrograms(folder)) return folder;
  return currentDirectory();
}

std::string absolutePath(const std::string& realPath) {
  std::string whole = !realPath.empty() && realPath[0] == '/' ? realPath : currentDirectory() + "/" + realPath;
  std::string result;
  size_t start = 0;
  while (start < whole.size()) {
    size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    const std::string_view name(whole.data() + start, end - start);
    // In "/home/u", "./lists//x/../y" becomes "/home/u/lists/x/../y": empty and "." names go,
    // while ".." stays, since after a link it need not lead back to the folder before.
    if (!name.empty() && name != ".") {
      result += '/';
      result += name;
    }
    start = end + 1;
  }
  return result.empty() ? std::string("/") : result;
}

std::string realFolder(const std::string& realPath) {
  char* real = realpath(realPath.c_str(), nullptr);
  const std::string result = real ? real : realPath;
  std::free(real);
  return result;
}
