#include "unpack/unpacker.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "nodelist/edition.h"
#include "unpack/libarchive_reader.h"
#include "unpack/packed_edition.h"
#include "unpack/signatures.h"

namespace {

// What the unpacking child may use beyond what it starts with.
constexpr rlim_t childAddressSpace = rlim_t{1} << 30;
constexpr rlim_t childSeconds = 60;

// The head of the child's answer: a letter (B bare, U unpacked, F failed),
// then for an unpacked edition its time and whether the archive records it.
// The edition's bytes, or the reason of a failure, follow it.
std::string answerHead(Unpacking result, const Unpacked& member) {
  std::string head(1, result == Unpacking::Bare        ? 'B'
                      : result == Unpacking::Unpacked  ? 'U'
                      : result == Unpacking::NoEdition ? 'N'
                                                       : 'F');
  if (result == Unpacking::Unpacked) {
    const int64_t modified = member.modified;
    head.append(reinterpret_cast<const char*>(&modified), sizeof modified);
    head += member.dated ? '1' : '0';
  }
  return head;
}

// The address space the process has now, in bytes.
rlim_t addressSpaceNow() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// The child's answer read: the member, Bare, or the reason of a failure;
// none (the child ended) is one that could not finish.
Unpacking readAnswer(std::string& answer, Unpacked& member, std::string& reason) {
  const size_t head = 1 + sizeof(int64_t) + 1;
  if (answer.empty() || (answer[0] == 'U' && answer.size() <= head)) {
    reason = "it is too large to unpack";
    return Unpacking::Failed;
  }
  switch (answer[0]) {
    case 'B':
      return Unpacking::Bare;
    case 'U': {
      int64_t modified = 0;
      std::memcpy(&modified, answer.data() + 1, sizeof modified);
      member.modified = static_cast<time_t>(modified);
      member.dated = answer[1 + sizeof modified] == '1';
      answer.erase(0, head);
      member.bytes = std::move(answer);
      return Unpacking::Unpacked;
    }
    default:
      reason = answer.substr(1);
      return answer[0] == 'N' ? Unpacking::NoEdition : Unpacking::Failed;
  }
}

void appendSized(std::string& out, std::string_view bytes) {
  const uint64_t size = bytes.size();
  out.append(reinterpret_cast<const char*>(&size), sizeof size);
  out += bytes;
}

// A socket's reads, each bounded by the time an item may take.
bool readExactly(int fd, void* into, size_t size) {
  char* at = static_cast<char*>(into);
  while (size > 0) {
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(childSeconds * 1000));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    const ssize_t n = ::read(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool readAnswerBytes(int fd, std::string& answer, uint64_t size) {
  answer.resize(static_cast<size_t>(size));
  return readExactly(fd, answer.data(), answer.size());
}

// Writes without the signal a closed socket would raise: a child that
// ended is an answer, not the run's end.
bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool readSized(int fd, std::string& bytes) {
  uint64_t size = 0;
  if (!readExactly(fd, &size, sizeof size) || size > largestEdition) return false;
  return readAnswerBytes(fd, bytes, size);
}

// The serving child: item after item, each within its own processor time
// and within the address space it started with and 1 GiB more.
[[noreturn]] void serveUnpacking(int fd) {
  // libarchive and what it brings belong to what the child starts with;
  // where it cannot be loaded, each item is told so.
  std::string unloaded;
  loadArchive(unloaded);
  const rlim_t space = addressSpaceNow() + childAddressSpace;
  const rlimit spaceLimit{space, space};
  setrlimit(RLIMIT_AS, &spaceLimit);
  // The buffers serve item after item, so that the child's memory is not
  // given back and faulted in again for each.
  std::string path, packed, reply;
  for (;;) {
    // The parent's end closed, or a request it did not finish: done.
    if (!readSized(fd, path) || !readSized(fd, packed)) _exit(0);
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    const rlim_t seconds = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + childSeconds + 1;
    const rlimit secondsLimit{seconds, RLIM_INFINITY};
    setrlimit(RLIMIT_CPU, &secondsLimit);
    try {
      Unpacked member;
      std::string reason;
      const Unpacking result = unpackEditionHere(packed, path, member, reason);
      // Its size, then the answer.
      reply.assign(sizeof(uint64_t), '\0');
      reply += answerHead(result, member);
      reply += result == Unpacking::Unpacked ? std::string_view(member.bytes) : std::string_view(reason);
      const uint64_t size = reply.size() - sizeof size;
      std::memcpy(reply.data(), &size, sizeof size);
      if (!sendAll(fd, reply)) _exit(0);
    } catch (...) {
      _exit(1);  // out of memory: the parent gives the reason
    }
  }
}

}  // namespace

struct UnpackerChild {
  pid_t pid = -1;
  int socket = -1;
};

namespace {

UnpackerChild* startUnpacker() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) throw std::bad_alloc();
  const pid_t pid = fork();
  if (pid < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    throw std::bad_alloc();
  }
  if (pid == 0) {
    ::close(ends[0]);
    serveUnpacking(ends[1]);
  }
  ::close(ends[1]);
  return new UnpackerChild{pid, ends[0]};
}

void stopUnpacker(UnpackerChild* child) {
  if (!child) return;
  ::close(child->socket);
  // A child that still works on an item is ended; one that waits ends at
  // the closed socket.
  kill(child->pid, SIGKILL);
  int status = 0;
  while (waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
  }
  delete child;
}

}  // namespace

Unpacking unpackEdition(std::string_view packed, const std::string& path, Unpacked& member, std::string& reason) {
  // A child of its own, for this one file.
  Unpacker unpacker;
  return unpackEditionWith(unpacker, packed, path, member, reason);
}

void UnpackerEnd::operator()(UnpackerChild* child) const { stopUnpacker(child); }

Unpacking unpackEditionWith(Unpacker& unpacker, std::string_view packed, const std::string& path, Unpacked& member,
                            std::string& reason) {
  if (!mayBePacked(packed)) return Unpacking::Bare;
  // libarchive reads untrusted input, and some formats read a whole
  // directory before their first entry: a child process with limits
  // unpacks, and hands the member's bytes back through a socket.
  if (!unpacker) unpacker.reset(startUnpacker());
  UnpackerChild& child = *unpacker;
  // The file's bytes are sent as they stand, not copied into the request.
  std::string head;
  appendSized(head, path);
  const uint64_t packedSize = packed.size();
  head.append(reinterpret_cast<const char*>(&packedSize), sizeof packedSize);
  std::string answer;
  uint64_t size = 0;
  const bool answered = sendAll(child.socket, head) && sendAll(child.socket, packed) &&
                        readExactly(child.socket, &size, sizeof size) && size <= largestEdition + 4096 &&
                        readAnswerBytes(child.socket, answer, size);
  if (!answered) {
    // The child ended (a limit), or will not answer in time: the next
    // item gets a new one.
    unpacker.reset();
    answer.clear();
  }
  return readAnswer(answer, member, reason);
}
