#include "nodelist/nodelist_file.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/console.h"
#include "platform/files.h"

namespace {

constexpr size_t windowSize = 8 << 20;
constexpr size_t wholeFileBlock = 128 * 1024;
constexpr size_t fewLinesBlock = 1024;
// Small enough to stay in the processor's second-level cache.
constexpr size_t blocksBlock = 64 * 1024;

// A file that shrinks while its window is mapped would fault on the lost
// pages. The windows are known here, so such a fault ends the run like any
// other read error instead of killing the process. Threads map windows at
// once: a slot is taken and given back under the lock, and the handler sees
// a slot whole once its start is set.
struct GuardedWindow {
  std::atomic<const char*> start{nullptr};
  size_t length = 0;
  const char* path = nullptr;
};
GuardedWindow guardedWindows[8];
std::mutex guardedWindowsLock;

void writeText(const char* text) {
  size_t length = std::strlen(text);
  while (length > 0) {
    ssize_t n = ::write(STDERR_FILENO, text, length);
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

void onBusError(int, siginfo_t* info, void*) {
  const char* at = static_cast<const char*>(info->si_addr);
  for (const GuardedWindow& window : guardedWindows) {
    const char* start = window.start.load(std::memory_order_acquire);
    if (!start || at < start || at >= start + window.length) continue;
    // A transcript stands at the start of a line; a terminal may show a
    // counter there.
    const char* lineEnd = consoleOnTerminal() ? "\r\n" : "\n";
    if (consoleOnTerminal()) writeText("\r\x1b[K");
    writeText("Error reading file \"");
    writeText(window.path);
    writeText("\"");
    writeText(lineEnd);
    writeText("ERROR! Aborting ZELKA");
    writeText(lineEnd);
    writeText(lineEnd);
    _exit(3);
  }
  signal(SIGBUS, SIG_DFL);  // not ours: the fault happens again and ends the process
}

// False when every slot is taken; the window is then not to be used.
bool guardWindow(const NodelistFile& file) {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
  });
  std::lock_guard<std::mutex> lock(guardedWindowsLock);
  for (GuardedWindow& window : guardedWindows) {
    if (window.start.load(std::memory_order_relaxed)) continue;
    window.length = file.blockLength;
    window.path = file.path.c_str();
    window.start.store(file.window, std::memory_order_release);
    return true;
  }
  return false;
}

void unguardWindow(const char* start) {
  std::lock_guard<std::mutex> lock(guardedWindowsLock);
  for (GuardedWindow& window : guardedWindows)
    if (window.start.load(std::memory_order_relaxed) == start) window.start.store(nullptr, std::memory_order_release);
}

void unmapWindow(NodelistFile& file) {
  if (!file.window) return;
  unguardWindow(file.window);
  munmap(file.window, file.blockLength);
  file.window = nullptr;
  file.data = nullptr;
  file.blockLength = 0;
}

bool readBlock(NodelistFile& file, uint64_t offset, size_t size) {
  if (file.block.size() < size) file.block.resize(size);
  ssize_t n;
  do n = ::pread(file.fd, file.block.data(), size, static_cast<off_t>(offset));
  while (n < 0 && errno == EINTR);
  file.data = file.block.data();
  file.blockStart = offset;
  file.blockLength = n > 0 ? static_cast<size_t>(n) : 0;
  if (n < 0) file.readFailed = true;
  return n > 0;
}

// Makes the bytes from `offset` on available; false at the end of the file
// or on a read error.
bool loadBlock(NodelistFile& file, uint64_t offset) {
  unmapWindow(file);
  if (file.pattern == ReadPattern::FewLines) return readBlock(file, offset, fewLinesBlock);
  if (file.pattern == ReadPattern::Blocks) return readBlock(file, offset, blocksBlock);
  struct stat status {};
  if (fstat(file.fd, &status) != 0) {
    file.readFailed = true;
    return false;
  }
  // The file as it is now: it may have shrunk since it was indexed.
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  if (offset >= size) {
    file.blockLength = 0;
    return false;
  }
  static const uint64_t pageSize = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const uint64_t start = offset - offset % pageSize;
  const size_t length = static_cast<size_t>(std::min<uint64_t>(windowSize, size - start));
  void* mapped = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.fd, static_cast<off_t>(start));
  if (mapped == MAP_FAILED) return readBlock(file, offset, wholeFileBlock);
  madvise(mapped, length, MADV_SEQUENTIAL);
  file.window = static_cast<char*>(mapped);
  file.data = file.window;
  file.blockStart = start;
  file.blockLength = length;
  if (guardWindow(file)) return true;
  munmap(mapped, length);
  file.window = nullptr;
  return readBlock(file, offset, wholeFileBlock);
}

// Copies bytes from [p, end) to `out`, at most `room` of them, up to the
// first control byte up to 0x1A (line feed, carriage return and 0x1A among
// them). Returns how many were copied. Sixteen bytes at a time, or 32 where
// the processor has AVX2.
size_t copyOrdinaryScalar(const char* p, const char* end, char* out, size_t room, size_t copied) {
  p += copied;
  while (p < end && copied < room && static_cast<unsigned char>(*p) > 0x1a) out[copied++] = *p++;
  return copied;
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) size_t copyOrdinaryAvx2(const char* p, const char* end, char* out, size_t room) {
  size_t copied = 0;
  const __m256i highestControl = _mm256_set1_epi8('\x1a');
  for (size_t chunks = std::min(static_cast<size_t>(end - p), room) / 32; chunks > 0; --chunks) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + copied));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + copied), bytes);
    unsigned low = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(bytes, highestControl), bytes)));
    if (low != 0) return copied + static_cast<size_t>(__builtin_ctz(low));
    copied += 32;
  }
  return copyOrdinaryScalar(p, end, out, room, copied);
}
#endif

size_t copyOrdinarySse2(const char* p, const char* end, char* out, size_t room) {
  size_t copied = 0;
#ifdef __SSE2__
  const __m128i highestControl = _mm_set1_epi8('\x1a');
  for (size_t chunks = std::min(static_cast<size_t>(end - p), room) / 16; chunks > 0; --chunks) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + copied));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + copied), bytes);
    int low = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, highestControl), bytes));
    if (low != 0) return copied + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(low)));
    copied += 16;
  }
#endif
  return copyOrdinaryScalar(p, end, out, room, copied);
}

// The number of bytes before the first control byte up to 0x1A in
// [p, p + length), with the places of the first ';' and ',' before it
// (npos where there is none). Scalar; see below for 32 bytes at a time.
size_t scanPlainScalar(const char* p, size_t length, size_t& semicolon, size_t& comma, size_t from) {
  size_t k = from;
  for (; k < length && static_cast<unsigned char>(p[k]) > 0x1a; ++k) {
    if (p[k] == ';' && semicolon == std::string_view::npos) semicolon = k;
    if (p[k] == ',' && comma == std::string_view::npos) comma = k;
  }
  return k;
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) size_t scanPlainAvx2(const char* p, size_t length, size_t& semicolon,
                                                      size_t& comma) {
  const __m256i highestControl = _mm256_set1_epi8('\x1a'), semicolons = _mm256_set1_epi8(';'),
                commas = _mm256_set1_epi8(',');
  size_t k = 0;
  for (; k + 32 <= length; k += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
    unsigned control = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(bytes, highestControl), bytes)));
    // Marks after the first control byte do not count.
    const unsigned before = control ? (control & (0u - control)) - 1 : ~0u;
    const unsigned semi = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, semicolons))) & before;
    const unsigned com = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, commas))) & before;
    if (semi && semicolon == std::string_view::npos) semicolon = k + static_cast<size_t>(__builtin_ctz(semi));
    if (com && comma == std::string_view::npos) comma = k + static_cast<size_t>(__builtin_ctz(com));
    if (control) return k + static_cast<size_t>(__builtin_ctz(control));
  }
  return scanPlainScalar(p, length, semicolon, comma, k);
}
#endif

size_t scanPlainPortable(const char* p, size_t length, size_t& semicolon, size_t& comma) {
  return scanPlainScalar(p, length, semicolon, comma, 0);
}

using ScanPlain = size_t (*)(const char*, size_t, size_t&, size_t&);
using CopyOrdinary = size_t (*)(const char*, const char*, char*, size_t);

// The widest code the processor runs.
#if defined(__x86_64__) || defined(__i386__)
const bool haveAvx2 = __builtin_cpu_supports("avx2");
const ScanPlain scanPlain = haveAvx2 ? scanPlainAvx2 : scanPlainPortable;
const CopyOrdinary copyOrdinary = haveAvx2 ? copyOrdinaryAvx2 : copyOrdinarySse2;
#else
const ScanPlain scanPlain = scanPlainPortable;
const CopyOrdinary copyOrdinary = copyOrdinarySse2;
#endif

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
  unmapWindow(file);
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
}

bool seePlainLine(const NodelistFile& file, uint64_t offset, size_t limit, PlainLine& line) {
  if (limit == 0 || offset < file.blockStart || offset >= file.blockStart + file.blockLength) return false;
  const char* p = file.data + (offset - file.blockStart);
  const size_t available = static_cast<size_t>(file.blockStart + file.blockLength - offset);
  // At most limit - 1 characters and the line end's first byte.
  const size_t span = std::min(available, limit);
  size_t semicolon = std::string_view::npos, comma = std::string_view::npos;
  const size_t k = scanPlain(p, span, semicolon, comma);
  if (k >= span) return false;  // too long, or not all at hand
  size_t end = k;
  if (p[end] == '\r') ++end;
  if (end >= available || p[end] != '\n') return false;
  line.text = std::string_view(p, k);
  line.semicolon = semicolon != std::string_view::npos;
  line.comma = comma;
  line.next = offset + end + 1;
  return true;
}

size_t readTextLine(NodelistFile& file, uint64_t offset, size_t limit, char* buffer, uint64_t& next) {
  size_t count = 0;
  uint64_t position = offset;
  bool done = count >= limit;
  while (!done) {
    if (position < file.blockStart || position >= file.blockStart + file.blockLength) {
      if (!loadBlock(file, position)) break;
    }
    const char* start = file.data + (position - file.blockStart);
    const char* end = file.data + file.blockLength;
    const char* p = start;
    while (p < end) {
      size_t copied = copyOrdinary(p, end, buffer + count, limit - count);
      p += copied;
      count += copied;
      if (count >= limit) {
        done = true;
        break;
      }
      if (p == end) break;
      if (*p == '\x1a') {
        done = true;
        break;
      }
      if (*p != '\r' && *p != '\n') {
        buffer[count++] = *p++;  // another control byte: an ordinary one here
        continue;
      }
      if (*p == '\r') {
        ++p;
        if (p == end || *p != '\n') continue;
      }
      buffer[count++] = '\n';
      ++p;
      done = true;
      break;
    }
    position += static_cast<uint64_t>(p - start);
  }
  buffer[count] = '\0';
  next = position;
  return count;
}
