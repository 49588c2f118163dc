#include "nodelist/edition.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace {

constexpr size_t windowSize = 8 << 20;
constexpr size_t wholeFileBlock = 128 * 1024;
constexpr size_t fewLinesBlock = 1024;
// Small enough to stay in the processor's second-level cache.
constexpr size_t blocksBlock = 64 * 1024;

bool readBlock(EditionReader& reader, uint64_t offset, size_t size) {
  if (reader.block.size() < size) reader.block.resize(size);
  ssize_t n;
  do n = ::pread(reader.source.fd, reader.block.data(), size, static_cast<off_t>(offset));
  while (n < 0 && errno == EINTR);
  reader.data = reader.block.data();
  reader.blockStart = offset;
  reader.blockLength = n > 0 ? static_cast<size_t>(n) : 0;
  if (n < 0) reader.readFailed = true;
  return n > 0;
}

bool mapBlock(EditionReader& reader, uint64_t offset) {
  struct stat status {};
  if (fstat(reader.source.fd, &status) != 0) {
    reader.readFailed = true;
    return false;
  }
  // The file as it is now: it may have shrunk since it was indexed.
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  if (offset >= size) {
    reader.blockLength = 0;
    return false;
  }
  static const uint64_t pageSize = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const uint64_t start = offset - offset % pageSize;
  const size_t length = static_cast<size_t>(std::min<uint64_t>(windowSize, size - start));
  if (!mapWindow(reader.window, reader.source.fd, start, length, reader.source.path.c_str()))
    return readBlock(reader, offset, wholeFileBlock);
  reader.data = reader.window.start;
  reader.blockStart = start;
  reader.blockLength = length;
  return true;
}

}  // namespace

EditionSource::~EditionSource() {
  if (fd >= 0) ::close(fd);
}

bool openEditionFile(EditionSource& source, const std::string& path, const std::string& shownPath) {
  source.path = shownPath.empty() ? path : shownPath;
  // Not blocking on a FIFO that stands where a nodelist was; only a regular
  // file is read.
  const int fd = openPath(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return false;
  }
  if (source.fd >= 0) ::close(source.fd);
  source.fd = fd;
  source.inMemory = false;
  source.length = static_cast<uint64_t>(status.st_size);
  source.modified = status.st_mtime;
  source.modifiedExactly = status.st_mtim;
  return true;
}

bool editionChanged(const EditionSource& source) {
  if (source.inMemory) return false;
  struct stat status {};
  if (fstat(source.fd, &status) != 0) return true;
  return static_cast<uint64_t>(status.st_size) != source.length ||
         status.st_mtim.tv_sec != source.modifiedExactly.tv_sec ||
         status.st_mtim.tv_nsec != source.modifiedExactly.tv_nsec;
}

void setEditionBytes(EditionSource& source, const std::string& path, EditionBytes bytes, time_t modified) {
  if (source.fd >= 0) ::close(source.fd);
  source.fd = -1;
  source.path = path;
  source.bytes = std::move(bytes);
  source.inMemory = true;
  source.length = source.bytes.size();
  source.modified = modified;
}

EditionReader::EditionReader(const EditionSource& source, ReadPattern pattern) : source(source), pattern(pattern) {
  if (source.inMemory) {
    data = source.bytes.data();
    blockLength = source.bytes.size();
  }
}

EditionReader::~EditionReader() { unmapWindow(window); }

bool loadBytesAt(EditionReader& reader, uint64_t offset) {
  if (reader.source.inMemory) return offset < reader.blockLength;  // all of it is at hand
  unmapWindow(reader.window);
  reader.data = nullptr;
  reader.blockLength = 0;
  switch (reader.pattern) {
    case ReadPattern::FewLines:
      return readBlock(reader, offset, fewLinesBlock);
    case ReadPattern::Blocks:
      return readBlock(reader, offset, blocksBlock);
    case ReadPattern::WholeFile:
      break;
  }
  return mapBlock(reader, offset);
}

void forEachBlock(const EditionSource& source, ReadPattern pattern,
                  const std::function<bool(std::string_view block)>& visit) {
  EditionReader reader(source, pattern);
  for (uint64_t offset = 0; offset < source.length;) {
    const std::string_view block = bytesFrom(reader, offset);
    if (block.empty() || !visit(block)) return;
    offset += block.size();
  }
}
