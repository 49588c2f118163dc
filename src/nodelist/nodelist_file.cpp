#include "nodelist/nodelist_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace {

constexpr size_t blockSize = 256 * 1024;

// Loads the block that starts at `offset`; false at the end of the file or
// on a read error.
bool loadBlock(NodelistFile& file, uint64_t offset) {
  if (file.block.size() != blockSize) file.block.resize(blockSize);
  file.blockStart = offset;
  file.blockLength = 0;
  ssize_t n;
  do n = ::pread(file.fd, file.block.data(), blockSize, static_cast<off_t>(offset));
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    file.readFailed = true;
    return false;
  }
  file.blockLength = static_cast<size_t>(n);
  return n > 0;
}

}  // namespace

bool openNodelist(NodelistFile& file, const std::string& path) {
  file = NodelistFile{};
  file.path = path;
  // Not blocking on a FIFO that stands where a nodelist was; only a regular
  // file is read.
  file.fd = openPath(path, O_RDONLY | O_NONBLOCK);
  if (file.fd < 0) return false;
  struct stat status {};
  if (fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    closeNodelist(file);
    return false;
  }
  file.length = static_cast<uint64_t>(status.st_size);
  file.modified = status.st_mtime;
  return true;
}

void closeNodelist(NodelistFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  file.blockLength = 0;
}

size_t readTextLine(NodelistFile& file, uint64_t offset, size_t limit, char* buffer, uint64_t& next) {
  size_t count = 0;
  uint64_t position = offset;
  bool done = count >= limit;
  while (!done) {
    if (position < file.blockStart || position >= file.blockStart + file.blockLength) {
      if (!loadBlock(file, position)) break;
    }
    const char* data = file.block.data() + (position - file.blockStart);
    const char* end = file.block.data() + file.blockLength;
    const char* p = data;
    while (p < end) {
      char c = *p;
      if (c == '\x1a') {
        done = true;
        break;
      }
      ++p;
      if (c == '\r') continue;
      buffer[count++] = c;
      if (c == '\n' || count >= limit) {
        done = true;
        break;
      }
    }
    position += static_cast<uint64_t>(p - data);
    if (done) break;
  }
  buffer[count] = '\0';
  next = position;
  return count;
}
