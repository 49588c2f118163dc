#include "platform/replaced_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The texts with a name of their own (the report's and the JSON's, on a file
// system without unnamed files) are removed when a signal ends the process
// before their names pass to their targets.
constexpr int armedNames = 4;
char namedTexts[armedNames][NAME_MAX + 1];
int namedFolders[armedNames];
volatile sig_atomic_t namedTextArmed[armedNames] = {};
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void removeNamedTextsAndEnd(int signalNumber) {
  for (int k = 0; k < armedNames; ++k) {
    if (namedTextArmed[k]) unlinkat(namedFolders[k], namedTexts[k], 0);
    namedTextArmed[k] = 0;
  }
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// Arms the removal of a name in a folder; the slot, or -1 when none is free.
int armRemoval(int folder, const std::string& name) {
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
  if (name.size() > NAME_MAX) return -1;
  for (int k = 0; k < armedNames; ++k) {
    if (namedTextArmed[k]) continue;
    std::memcpy(namedTexts[k], name.c_str(), name.size() + 1);
    namedFolders[k] = folder;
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

std::string nameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name beside the target that no file has yet: hidden, and telling whose
// it is.
std::string tempNameFor(const std::string& name, unsigned attempt) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return asideName(name, getpid(), (static_cast<unsigned long>(now.tv_nsec) + attempt * 7919u) % 1000000u);
}

int retried(const std::function<int()>& call) {
  int fd;
  do fd = call();
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool openInPlace(ReplacedFile& file, const std::string& path) {
  file.inPlace = true;
  file.fd = retried([&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); });
  return file.fd >= 0;
}

// An existing file written where it stands, in the held folder.
bool openInPlaceThere(ReplacedFile& file) {
  file.inPlace = true;
  const ReplacedTarget& target = file.target;
  file.fd = retried(
      [&] { return ::openat(target.folder, target.name.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC); });
  return file.fd >= 0;
}

// Gives the text a free name beside the target: `make` makes a file of a
// name, failing with EEXIST where one stands. Armed for removal from before
// the name exists.
bool claimTempName(ReplacedFile& file, const std::function<bool(const std::string& name)>& make) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = tempNameFor(file.target.name, attempt);
    file.removalSlot = armRemoval(file.target.folder, name);
    if (make(name)) {
      file.tempName = name;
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
  const int folder = file.target.folder;
  if (unnamedAllowed) {
    file.fd = retried([&] { return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
    if (file.fd >= 0) {
      file.unnamed = true;
      return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  return claimTempName(file, [&](const std::string& name) {
    file.fd = retried(
        [&] { return ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666); });
    return file.fd >= 0;
  });
}

// Gives the unnamed text a name beside the target, so that it can take the
// target's.
bool nameUnnamed(ReplacedFile& file) {
  const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
  return claimTempName(file, [&](const std::string& name) {
    return linkat(AT_FDCWD, self.c_str(), file.target.folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  });
}

void forgetTempName(ReplacedFile& file) {
  if (!file.tempName.empty()) unlinkat(file.target.folder, file.tempName.c_str(), 0);
  file.tempName.clear();
  disarmRemoval(file.removalSlot);
}

// Marks the text as failed with the system's reason, the first kept.
void fail(ReplacedFile& file) {
  if (!file.failed) file.error = errno;
  file.failed = true;
}

void copyTarget(ReplacedTarget& copy, const ReplacedTarget& target) {
  copy = ReplacedTarget{};
  copy.folder = target.folder < 0 ? -1 : fcntl(target.folder, F_DUPFD_CLOEXEC, 0);
  copy.name = target.name;
  copy.path = target.path;
  copy.inPlace = target.inPlace;
}

}  // namespace

// SQLite names its journal beside a database by adding "-journal", which
// must fit too.
constexpr size_t asideNameMost = NAME_MAX - 8;

std::string asideName(const std::string& target, long pid, unsigned long number) {
  const std::string tail = ".zelka-" + std::to_string(pid) + "-" + std::to_string(number);
  return "." + target.substr(0, asideNameMost - 1 - std::min(tail.size(), asideNameMost - 1)) + tail;
}

bool isAsideName(const std::string& name, const std::string& target) {
  const size_t tail = name.rfind(".zelka-");
  if (name.empty() || name[0] != '.' || tail == std::string::npos || tail == 0) return false;
  // ".zelka-PID-N": digits, a dash, digits.
  const std::string rest = name.substr(tail + 7);
  const size_t dash = rest.find('-');
  const auto digits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (dash == std::string::npos || !digits(std::string_view(rest).substr(0, dash)) ||
      !digits(std::string_view(rest).substr(dash + 1)))
    return false;
  // The target's whole name, or as much of it as fitted.
  const std::string_view kept = std::string_view(name).substr(1, tail - 1);
  return kept == target || (name.size() == asideNameMost && std::string_view(target).starts_with(kept));
}

ReplacedTarget::ReplacedTarget(ReplacedTarget&& other) noexcept { *this = std::move(other); }

ReplacedTarget& ReplacedTarget::operator=(ReplacedTarget&& other) noexcept {
  if (this == &other) return *this;
  if (folder >= 0) ::close(folder);
  folder = other.folder;
  name = std::move(other.name);
  path = std::move(other.path);
  inPlace = other.inPlace;
  other.folder = -1;
  return *this;
}

ReplacedTarget::~ReplacedTarget() {
  if (folder >= 0) ::close(folder);
}

bool resolveTarget(ReplacedTarget& target, const std::string& realPath) {
  target = ReplacedTarget{};
  target.path = realPath;
  struct stat status {};
  if (stat(realPath.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    target.inPlace = true;
    return true;
  }
  // Links followed to the final name, which a dangling link's target may be.
  std::string final = realPath;
  for (int hops = 0; hops < 40; ++hops) {
    if (lstat(final.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    char linked[PATH_MAX + 1];
    const ssize_t n = readlink(final.c_str(), linked, PATH_MAX);
    if (n <= 0) break;
    const std::string next(linked, static_cast<size_t>(n));
    final = next[0] == '/' ? next : folderOf(final) + "/" + next;
  }
  target.name = nameOf(final);
  if (target.name.empty() || target.name == "." || target.name == "..") {
    errno = EISDIR;
    return false;
  }
  target.folder = retried([&] { return ::open(folderOf(final).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  return target.folder >= 0;
}

bool openReplaced(ReplacedFile& file, const std::string& realPath, bool unnamedAllowed) {
  ReplacedTarget target;
  if (!resolveTarget(target, realPath)) return false;
  return openReplaced(file, target, unnamedAllowed);
}

bool openReplaced(ReplacedFile& file, const ReplacedTarget& target, bool unnamedAllowed) {
  file = ReplacedFile{};
  if (target.inPlace) return openInPlace(file, target.path);
  copyTarget(file.target, target);
  if (file.target.folder < 0) return false;
  const int folder = file.target.folder;
  const char* name = file.target.name.c_str();
  struct stat status {};
  // A link put in the name's place since is replaced, not followed.
  const bool exists = fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(status.st_mode);
  if (exists && !S_ISREG(status.st_mode)) return openInPlaceThere(file);
  // What could not be written in place is not replaced either.
  if (exists && faccessat(folder, name, W_OK, AT_EACCESS) != 0) return false;
  if (!openAside(file, unnamedAllowed)) {
    // A folder that takes no new file: an existing file is still written,
    // in place.
    if (exists && (errno == EACCES || errno == EPERM)) return openInPlaceThere(file);
    return false;
  }
  if (exists) {
    if (fchown(file.fd, status.st_uid, status.st_gid) != 0) {
      // Another user's file: the new text is the caller's.
    }
    // Told when the text is put in place.
    if (fchmod(file.fd, status.st_mode & 07777) != 0) fail(file);
  }
  return true;
}

void startWriteOut(const ReplacedFile& file) {
  // Only a hint: where it fails, the fsync does it all.
  if (file.fd >= 0 && !file.inPlace) sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool prepareReplaced(ReplacedFile& file) {
  if (file.fd < 0) return !file.failed;
  // The data on the disk before the text takes a name that outlives the
  // run. A terminal or a pipe written in place has nothing to keep.
  struct stat status {};
  const bool keeps = fstat(file.fd, &status) == 0 && S_ISREG(status.st_mode);
  if (keeps && fsync(file.fd) != 0) fail(file);
  if (!file.failed && !file.inPlace && file.unnamed && !nameUnnamed(file)) fail(file);
  const int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0) fail(file);
  if (file.failed && !file.inPlace) forgetTempName(file);
  return !file.failed;
}

Commit checkReplaced(const ReplacedFile& file, const std::vector<FileIdentity>& kept, size_t* keptAt) {
  if (file.inPlace || file.target.folder < 0) return Commit::Done;
  struct stat status {};
  if (fstatat(file.target.folder, file.target.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return Commit::Done;
  for (size_t k = 0; k < kept.size(); ++k) {
    if (status.st_dev != kept[k].device || status.st_ino != kept[k].inode) continue;
    if (keptAt) *keptAt = k;
    return Commit::WouldOverwrite;
  }
  if (S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    return Commit::Failed;
  }
  return Commit::Done;
}

Commit commitReplaced(ReplacedFile& file, const std::vector<FileIdentity>& kept, size_t* keptAt) {
  if (file.fd >= 0 && !prepareReplaced(file)) return Commit::Failed;
  if (file.failed) return Commit::Failed;
  if (file.inPlace || file.tempName.empty()) return Commit::Done;
  const int folder = file.target.folder;
  if (checkReplaced(file, kept, keptAt) == Commit::WouldOverwrite) {
    forgetTempName(file);
    return Commit::WouldOverwrite;
  }
  if (renameat(folder, file.tempName.c_str(), folder, file.target.name.c_str()) != 0) {
    fail(file);
    forgetTempName(file);
    return Commit::Failed;
  }
  file.tempName.clear();
  disarmRemoval(file.removalSlot);
  return Commit::Done;
}

void discardReplaced(ReplacedFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  if (!file.inPlace) forgetTempName(file);
}
