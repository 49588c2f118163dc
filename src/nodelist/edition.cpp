#include "nodelist/edition.h"

#include <cerrno>
#include <cstring>
#include <new>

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
// check after the read tells), into room that `room(size)` makes: a
// string's, or a block's.
template <typename Room>
FileRead readAll(int fd, size_t expected, Room room) {
  // One byte more than expected, so that the end shows without a copy.
  size_t size = expected + 1;
  char* bytes = room(size, 0);
  size_t done = 0;
  for (;;) {
    if (done == size) {
      if (size > largestEdition) return FileRead::Changed;
      size *= 2;
      bytes = room(size, done);
    }
    const ssize_t n = ::read(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileRead::Failed;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  room(done, done);
  return FileRead::Read;
}

FileRead readAll(int fd, std::string& bytes, size_t expected) {
  return readAll(fd, expected, [&](size_t size, size_t) {
    bytes.resize(size);
    return bytes.data();
  });
}

// The block keeps what was read when it grows; its size is set at the end.
FileRead readAll(int fd, TextBytes& text, size_t expected) {
  return readAll(fd, expected, [&](size_t size, size_t kept) {
    if (size <= text.blockRoom) {
      text.blockSize = size;
      return text.block.get();
    }
    TextBytes grown;
    char* room = textRoom(grown, size);
    if (!room) throw std::bad_alloc();
    if (kept) std::memcpy(room, text.block.get(), kept);
    grown.blockSize = size;
    text = std::move(grown);
    return room;
  });
}

template <typename Bytes>
FileRead readFile(const std::string& path, bool real, Bytes& bytes, time_t& modified, FileIdentity* identity,
                  int* error, FileState* state) {
  int ignored = 0;
  int& failure = error ? *error : ignored;
  failure = 0;
  // Not blocking on a FIFO that stands where a nodelist was; only a regular
  // file is read.
  const int fd = real ? openRealPath(path, O_RDONLY | O_NONBLOCK) : openPath(path, O_RDONLY | O_NONBLOCK);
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

}  // namespace

FileRead readEditionFile(const std::string& path, std::string& bytes, time_t& modified, FileIdentity* identity,
                         int* error, FileState* state) {
  return readFile(path, false, bytes, modified, identity, error, state);
}

FileRead readWalkedFile(const std::string& realPath, std::string& bytes, time_t& modified, FileIdentity* identity,
                        int* error, FileState* state) {
  return readFile(realPath, true, bytes, modified, identity, error, state);
}

FileRead readEditionFile(const std::string& path, TextBytes& bytes, time_t& modified, FileIdentity* identity,
                         int* error, FileState* state) {
  return readFile(path, false, bytes, modified, identity, error, state);
}
