#include "platform/replaced_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/scratch_file.h"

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

// Marks the text as failed with the system's reason, the first kept.
void fail(ReplacedFile& file) {
  if (!file.failed) file.error = errno;
  file.failed = true;
}

// The folder a text's name stands in: the target's, or the scratch's.
int asideFolderOf(const ReplacedFile& file) { return file.spooled ? file.scratch.folder : file.target.folder; }

// A byte far past anything SQLite locks (its locks stand at 1 GiB): a run
// holds it on each text it made under a name, for as long as it lives, so
// that another run can tell the texts a killed run left.
constexpr off_t aliveByte = off_t{1} << 40;

bool lockByte(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = aliveByte;
  lock.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Holds the named text's lock on a descriptor of its own, which outlives
// the one it is written through.
void holdAlive(ReplacedFile& file) {
  if (file.fd < 0 || !lockByte(file.fd, F_WRLCK)) return;
  file.lockFd = fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
}

void letGo(ReplacedFile& file) {
  if (file.lockFd >= 0) ::close(file.lockFd);
  file.lockFd = -1;
}

// Removes the texts made aside for the target that no live run holds: a
// run killed before it could remove them left them.
void sweepLeftTexts(const ReplacedTarget& target) {
  const int listed = openat(target.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* folder = fdopendir(listed);
  if (!folder) {
    ::close(listed);
    return;
  }
  while (const dirent* entry = readdir(folder)) {
    if (!isAsideName(entry->d_name, target.name)) continue;
    const int fd = openat(target.folder, entry->d_name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && lockByte(fd, F_WRLCK))
      unlinkat(target.folder, entry->d_name, 0);
    ::close(fd);
  }
  closedir(folder);
}

// Gives the text a free name beside the target: `make` makes a file of a
// name, failing with EEXIST where one stands. Armed for removal from before
// the name exists.
bool claimTempName(ReplacedFile& file, const std::function<bool(const std::string& name)>& make) {
  const std::string target = file.target.name.empty() ? "stdout" : file.target.name;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = tempNameFor(target, attempt);
    file.removalSlot = armRemoval(asideFolderOf(file), name);
    if (make(name)) {
      file.tempName = name;
      holdAlive(file);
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
  const int folder = asideFolderOf(file);
  if (unnamedAllowed) {
    file.fd = retried([&] { return ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666); });
    if (file.fd >= 0) {
      file.unnamed = true;
      return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  return claimTempName(file, [&](const std::string& name) {
    file.fd = retried(
        [&] { return ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666); });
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
  if (!file.tempName.empty()) unlinkat(asideFolderOf(file), file.tempName.c_str(), 0);
  file.tempName.clear();
  disarmRemoval(file.removalSlot);
  letGo(file);
}

// A spooled text: in the temporary folder, unnamed where it can be (it
// vanishes with the process), else under a name held and removed on every
// way out.
bool openScratchText(ReplacedFile& file, bool unnamedAllowed) {
  file.spooled = true;
  if (unnamedAllowed) {
    file.fd = openScratch();
    if (file.fd >= 0) {
      file.unnamed = true;
      return true;
    }
  }
  const std::string folder = scratchFolder();
  file.scratch.path = folder;
  file.scratch.folder = retried([&] { return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  return file.scratch.folder >= 0 && openAside(file, false);
}

// Copies the spooled text to a descriptor, from its start.
bool copyText(int from, int to) {
  char block[64 * 1024];
  for (off_t at = 0;;) {
    const ssize_t n = pread(from, block, sizeof block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!writeAll(to, std::string_view(block, static_cast<size_t>(n)))) return false;
    at += n;
  }
}

// The spooled text written over the target: the last step of a run.
Commit writeOver(ReplacedFile& file, const std::vector<FileIdentity>& kept, size_t* keptAt) {
  const ReplacedTarget& target = file.target;
  // A FIFO or a device is opened as it stands; a file without following a
  // link put in its name's place, never cut before it is locked.
  const int out =
      target.inPlace ? retried([&] { return ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC); }) : retried([&] {
        return ::openat(target.folder, target.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      });
  if (out < 0) {
    fail(file);
    return Commit::Failed;
  }
  struct stat status {};
  if (fstat(out, &status) != 0) {
    fail(file);
    ::close(out);
    return Commit::Failed;
  }
  const bool regular = S_ISREG(status.st_mode);
  for (size_t k = 0; regular && k < kept.size(); ++k) {
    if (status.st_dev != kept[k].device || status.st_ino != kept[k].inode) continue;
    if (keptAt) *keptAt = k;
    ::close(out);
    return Commit::WouldOverwrite;
  }
  bool written = (!regular || flock(out, LOCK_EX) == 0) && copyText(file.fd, out);
  if (written && regular) {
    struct stat text {};
    written = fstat(file.fd, &text) == 0 && ftruncate(out, text.st_size) == 0 && fsync(out) == 0;
  }
  if (!written) fail(file);
  if (::close(out) != 0 && written) {
    fail(file);
    written = false;
  }
  return written ? Commit::Done : Commit::Failed;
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
  std::string name = ".";
  name += target.substr(0, asideNameMost - 1 - std::min(tail.size(), asideNameMost - 1));
  return name + tail;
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
  copyTarget(file.target, target);
  if (target.inPlace) return openScratchText(file, unnamedAllowed);
  if (file.target.folder < 0) return false;
  const int folder = file.target.folder;
  const char* name = file.target.name.c_str();
  struct stat status {};
  // A link put in the name's place since is replaced, not followed.
  const bool exists = fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(status.st_mode);
  if (exists && !S_ISREG(status.st_mode)) {
    // A FIFO or a device has come to stand there: written as it stands.
    file.target.inPlace = true;
    return openScratchText(file, unnamedAllowed);
  }
  // What could not be written over is not replaced either.
  if (exists && faccessat(folder, name, W_OK, AT_EACCESS) != 0) return false;
  sweepLeftTexts(file.target);
  if (!openAside(file, unnamedAllowed)) {
    // A folder that takes no new file: an existing file is written over
    // at the end, once every output is complete.
    if (exists && (errno == EACCES || errno == EPERM || errno == EDQUOT)) return openScratchText(file, unnamedAllowed);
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

bool openSpooled(ReplacedFile& file, bool unnamedAllowed) {
  file = ReplacedFile{};
  return openScratchText(file, unnamedAllowed);
}

bool copySpooled(const ReplacedFile& file, int toFd) { return file.fd >= 0 && copyText(file.fd, toFd); }

void startWriteOut(const ReplacedFile& file) {
  // Only a hint: where it fails, the fsync does it all. A spooled text is
  // no file that outlives the run.
  if (file.fd >= 0 && !file.spooled) sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool prepareReplaced(ReplacedFile& file) {
  if (file.spooled || file.fd < 0) return !file.failed;
  // The data on the disk before the text takes a name that outlives the
  // run.
  if (fsync(file.fd) != 0) fail(file);
  if (!file.failed && file.unnamed) {
    // Held from before it has a name, so that no other run takes it for a
    // killed run's.
    lockByte(file.fd, F_WRLCK);
    if (!nameUnnamed(file)) fail(file);
  }
  const int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0) fail(file);
  if (file.failed) forgetTempName(file);
  return !file.failed;
}

Commit checkReplaced(const ReplacedFile& file, const std::vector<FileIdentity>& kept, size_t* keptAt) {
  if (file.target.inPlace || file.target.folder < 0) return Commit::Done;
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
  if (file.fd >= 0 && !file.spooled && !prepareReplaced(file)) return Commit::Failed;
  if (file.failed) return Commit::Failed;
  if (file.spooled) {
    const Commit written = writeOver(file, kept, keptAt);
    discardReplaced(file);
    return written;
  }
  if (file.tempName.empty()) return Commit::Done;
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
  letGo(file);
  return Commit::Done;
}

void discardReplaced(ReplacedFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  forgetTempName(file);
}
