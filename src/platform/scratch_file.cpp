#include "platform/scratch_file.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include "platform/files.h"

std::string scratchFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}

int openScratch() {
  const std::string folder = scratchFolder();
  const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  // A file system that makes no unnamed file: a named one, unlinked at once.
  std::string name = folder + "/.zelka-scratch-XXXXXX";
  const int named = mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) unlink(name.c_str());
  return named;
}

ScratchFile::~ScratchFile() {
  if (fd >= 0) close(fd);
}

bool putAside(ScratchFile& file, std::string_view bytes, uint64_t& offset) {
  if (file.failed) return false;
  if (file.fd < 0) file.fd = openScratch();
  if (file.fd < 0 || !writeAll(file.fd, bytes)) {
    // A text half written is never read back; the next ones are not tried.
    file.failed = true;
    return false;
  }
  offset = file.end;
  file.end += bytes.size();
  return true;
}

bool takeBack(const ScratchFile& file, uint64_t offset, size_t size, std::string& bytes) {
  bytes.resize(size);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = pread(file.fd, bytes.data() + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}
