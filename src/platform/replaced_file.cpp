#include "platform/replaced_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The texts with a name of their own (the report's and the JSON's, on a file
// system without unnamed files) are removed when a signal ends the process
// before their names pass to their targets.
constexpr int armedNames = 4;
char namedTexts[armedNames][PATH_MAX + 1];
volatile sig_atomic_t namedTextArmed[armedNames] = {};
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void removeNamedTextsAndEnd(int signalNumber) {
  for (int k = 0; k < armedNames; ++k) {
    if (namedTextArmed[k]) unlink(namedTexts[k]);
    namedTextArmed[k] = 0;
  }
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// Arms the removal of a name; the slot, or -1 when none is free.
int armRemoval(const std::string& path) {
  static bool installed = false;
  if (!installed) {
    installed = true;
    for (int signalNumber : endingSignals) {
      struct sigaction previous {};
      sigaction(signalNumber, nullptr, &previous);
      // A signal the caller chose to ignore stays ignored.
      if (previous.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = removeNamedTextsAndEnd;
      sigemptyset(&action.sa_mask);
      sigaction(signalNumber, &action, nullptr);
    }
  }
  if (path.size() > PATH_MAX) return -1;
  for (int k = 0; k < armedNames; ++k) {
    if (namedTextArmed[k]) continue;
    std::memcpy(namedTexts[k], path.c_str(), path.size() + 1);
    namedTextArmed[k] = 1;
    return k;
  }
  return -1;
}

void disarmRemoval(int& slot) {
  if (slot >= 0) namedTextArmed[slot] = 0;
  slot = -1;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside the target that no file has yet: hidden, and telling whose
// it is.
std::string tempNameFor(const std::string& target, unsigned attempt) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return folder + "." + base + ".zelka-" + std::to_string(getpid()) + "-" +
         std::to_string((static_cast<unsigned long>(now.tv_nsec) + attempt * 7919u) % 1000000u);
}

int openWithRetry(const char* path, int flags, mode_t mode) {
  int fd;
  do fd = ::open(path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool openInPlace(ReplacedFile& file, const std::string& path) {
  file.inPlace = true;
  file.fd = openWithRetry(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  return file.fd >= 0;
}

// Gives the text a free name beside the target: `make` makes a file of a
// name, failing with EEXIST where one stands. Armed for removal from before
// the name exists.
bool claimTempName(ReplacedFile& file, const std::function<bool(const std::string& name)>& make) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = tempNameFor(file.target, attempt);
    file.removalSlot = armRemoval(name);
    if (make(name)) {
      file.tempPath = name;
      return true;
    }
    const int failure = errno;
    disarmRemoval(file.removalSlot);
    if (failure != EEXIST) {
      errno = failure;
      return false;
    }
  }
  return false;
}

// A new text beside the target: unnamed where the file system can, else
// under a name of its own.
bool openAside(ReplacedFile& file, bool unnamedAllowed) {
  if (unnamedAllowed) {
    const std::string folder = folderOf(file.target);
    file.fd = openWithRetry(folder.c_str(), O_TMPFILE | O_WRONLY, 0666);
    if (file.fd >= 0) {
      file.unnamed = true;
      return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  return claimTempName(file, [&file](const std::string& name) {
    file.fd = openWithRetry(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    return file.fd >= 0;
  });
}

// Gives the unnamed text a name beside the target, so that it can take the
// target's.
bool nameUnnamed(ReplacedFile& file) {
  const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
  return claimTempName(file, [&self](const std::string& name) {
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  });
}

void forgetTempName(ReplacedFile& file) {
  if (!file.tempPath.empty()) unlink(file.tempPath.c_str());
  file.tempPath.clear();
  disarmRemoval(file.removalSlot);
}

// A name for one of the process's own descriptors, such as /dev/stdout:
// whatever stands behind it, the descriptor is written, not replaced.
bool namesDescriptor(const std::string& path) {
  return path.rfind("/proc/", 0) == 0 || path.rfind("/dev/fd/", 0) == 0 || path == "/dev/stdout" ||
         path == "/dev/stderr";
}

}  // namespace

bool openReplaced(ReplacedFile& file, const std::string& realPath, bool unnamedAllowed) {
  file = ReplacedFile{};
  file.target = realPath;
  if (namesDescriptor(realPath)) return openInPlace(file, realPath);
  struct stat status {};
  if (lstat(realPath.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    // The link stays; its target takes the new text.
    char* resolved = realpath(realPath.c_str(), nullptr);
    if (!resolved) return openInPlace(file, realPath);  // a link to nothing yet: created through it
    file.target = resolved;
    std::free(resolved);
  }
  const bool exists = stat(file.target.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) return openInPlace(file, file.target);
  // What could not be written in place is not replaced either.
  if (exists && faccessat(AT_FDCWD, file.target.c_str(), W_OK, AT_EACCESS) != 0) return false;
  if (!openAside(file, unnamedAllowed)) {
    // A folder that takes no new file: an existing file is still written,
    // in place.
    if (exists && (errno == EACCES || errno == EPERM)) return openInPlace(file, file.target);
    return false;
  }
  if (exists) {
    if (fchown(file.fd, status.st_uid, status.st_gid) != 0) {
      // Another user's file: the new text is the caller's.
    }
    // Told when the text is put in place.
    if (fchmod(file.fd, status.st_mode & 07777) != 0) file.failed = true;
  }
  return true;
}

bool prepareReplaced(ReplacedFile& file) {
  if (file.fd < 0) return !file.failed;
  bool done = !file.failed;
  // The data on the disk before the text takes a name that outlives the
  // run. A terminal or a pipe written in place has nothing to keep.
  struct stat status {};
  const bool keeps = fstat(file.fd, &status) == 0 && S_ISREG(status.st_mode);
  if (keeps && fsync(file.fd) != 0) done = false;
  if (done && !file.inPlace && file.unnamed) done = nameUnnamed(file);
  const int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0) done = false;
  if (!done) {
    file.failed = true;
    if (!file.inPlace) forgetTempName(file);
  }
  return done;
}

bool commitReplaced(ReplacedFile& file) {
  if (file.fd >= 0 && !prepareReplaced(file)) return false;
  if (file.failed) return false;
  if (file.inPlace || file.tempPath.empty()) return true;
  const bool done = rename(file.tempPath.c_str(), file.target.c_str()) == 0;
  if (done) {
    file.tempPath.clear();
    disarmRemoval(file.removalSlot);
  } else {
    forgetTempName(file);
  }
  return done;
}

void discardReplaced(ReplacedFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  if (!file.inPlace) forgetTempName(file);
}
