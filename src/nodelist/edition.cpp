#include "nodelist/edition.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace {

bool sameFileState(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Reads to the end of the file, however long it has grown meanwhile (the
// check after the read tells).
FileRead readAll(int fd, std::string& bytes, size_t expected) {
  // One byte more than expected, so that the end shows without a copy.
  bytes.resize(expected + 1);
  size_t done = 0;
  for (;;) {
    if (done == bytes.size()) {
      if (bytes.size() > largestEdition) return FileRead::Changed;
      bytes.resize(bytes.size() * 2);
    }
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileRead::Failed;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return FileRead::Read;
}

}  // namespace

FileRead readEditionFile(const std::string& path, std::string& bytes, time_t& modified, FileIdentity* identity,
                         int* error, FileState* state) {
  int ignored = 0;
  int& failure = error ? *error : ignored;
  failure = 0;
  // Not blocking on a FIFO that stands where a nodelist was; only a regular
  // file is read.
  const int fd = openPath(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    failure = errno;
    return FileRead::NotOpened;
  }
  struct stat before {};
  if (fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
    ::close(fd);
    return FileRead::NotOpened;
  }
  if (static_cast<uint64_t>(before.st_size) > largestEdition) {
    ::close(fd);
    return FileRead::TooLarge;
  }
  FileRead result = readAll(fd, bytes, static_cast<size_t>(before.st_size));
  if (result == FileRead::Failed) failure = errno;
  struct stat after {};
  if (result == FileRead::Read && (fstat(fd, &after) != 0 || !sameFileState(before, after))) result = FileRead::Changed;
  ::close(fd);
  modified = before.st_mtime;
  if (identity) *identity = {before.st_dev, before.st_ino};
  if (state) *state = fileStateOf(before);
  return result;
}
