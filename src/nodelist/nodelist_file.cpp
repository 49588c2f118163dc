#include "nodelist/nodelist_file.h"

#include <cerrno>
#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

bool isSpecial(char c) { return c == '\n' || c == '\r' || c == '\x1a'; }

// The first line feed, carriage return or 0x1A in [p, stop), or stop.
const char* findSpecial(const char* p, const char* stop) {
#ifdef __SSE2__
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), eof = _mm_set1_epi8('\x1a');
  for (; stop - p >= 16; p += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)),
                                _mm_cmpeq_epi8(bytes, eof));
    int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  while (p < stop && !isSpecial(*p)) ++p;
  return p;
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
    const char* p = file.block.data() + (position - file.blockStart);
    const char* end = file.block.data() + file.blockLength;
    const char* start = p;
    while (p < end) {
      // Ordinary bytes go over in runs, at most as many as may still come.
      const char* stop = p + std::min(static_cast<size_t>(end - p), limit - count);
      const char* special = findSpecial(p, stop);
      std::memcpy(buffer + count, p, static_cast<size_t>(special - p));
      count += static_cast<size_t>(special - p);
      p = special;
      if (count >= limit) {
        done = true;
        break;
      }
      if (p == end) break;
      if (*p == '\x1a') {
        done = true;
        break;
      }
      if (*p++ == '\r') continue;
      buffer[count++] = '\n';
      done = true;
      break;
    }
    position += static_cast<uint64_t>(p - start);
  }
  buffer[count] = '\0';
  next = position;
  return count;
}
