// The thin Linux layer of files and paths.
//
// Paths inside the program are kept as typed, with backslashes or forward
// slashes, behind the program directory as found. Every open, create or
// look-up goes through resolvePath, which turns such a path into the real
// one: backslashes become slashes and each component is found without regard
// to letter case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <sys/stat.h>

// Tells the layer where the program directory is: a path that begins with it
// and a separator is looked up under it, the directory taken as it is (a
// backslash in one of its names stays).
void setProgramDirectory(const std::string& directory);

// The real path for a stored path.
std::string resolvePath(const std::string& path);

// A real path made absolute against the current directory, its "." names
// dropped; symbolic links and ".." kept.
std::string absolutePath(const std::string& realPath);

// A real path with every symbolic link and ".." resolved (realpath(3)), or
// the path as it is where it cannot be.
std::string realFolder(const std::string& realPath);

// open(2) on the real path of a stored path.
int openPath(const std::string& path, int flags, mode_t mode = 0);

// Opens a real path exactly as it stands, a "\\" in it a character of a
// name (a folder's walk gives such names); close-on-exec, retried on EINTR.
int openRealPath(const std::string& realPath, int flags);

// stat(2) on the real path of a stored path.
bool statPath(const std::string& path, struct stat& status);

// A regular file (or a link to one) exists at the stored path.
bool regularFileExists(const std::string& path);

// The first bytes of the regular file at a real path, at most `most`; ""
// where it cannot be read.
std::string fileHead(const std::string& realPath, size_t most);

// Free bytes for an unprivileged user on the file system that holds a real
// directory; false when it cannot be asked.
bool freeSpaceBytes(const std::string& realDirectory, uint64_t& bytes);

// The program directory as found: ZELKA_PROGRAM_DIR, else the executable's
// directory unless that holds installed programs, else the current
// directory. Not upper-cased.
std::string findProgramDirectory();

// Whether a folder is one of those that installed programs stand in: the
// bin folder of the prefix the program was built for, /usr/bin,
// /usr/local/bin, /bin and their sbin twins.
bool holdsInstalledPrograms(const std::string& folder);

// The text after the last separator, slash or backslash.
std::string baseNameOf(const std::string& path);

// Which file a path named when it was opened: a file that takes another
// name stays the same file, and one put in its place is another.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A file's state when it was read: which file, its length, its times of
// last write and of last change. The same state later is the same bytes,
// short of a clock set back.
struct FileState {
  FileIdentity identity;
  int64_t size = 0;
  int64_t modified = 0, changed = 0;  // nanoseconds
  bool operator==(const FileState&) const = default;
};

inline FileState fileStateOf(const struct stat& status) {
  const auto nanoseconds = [](const timespec& time) { return int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; };
  return {{status.st_dev, status.st_ino}, status.st_size, nanoseconds(status.st_mtim), nanoseconds(status.st_ctim)};
}

// Writes all the bytes, again after an interruption; false, with errno, when
// the descriptor takes no more.
bool writeAll(int fd, std::string_view bytes);
