#include "nodelist/mapped_window.h"

#include <atomic>
#include <csignal>
#include <mutex>

#include <sys/mman.h>

#include "console/fatal.h"

namespace {

// Threads map windows at once: a slot is taken and given back under the
// lock, and the handler sees a slot whole once its start is set.
struct GuardedWindow {
  std::atomic<const char*> start{nullptr};
  size_t length = 0;
  const char* path = nullptr;
};
GuardedWindow guardedWindows[8];
std::mutex guardedWindowsLock;

void onBusError(int, siginfo_t* info, void*) {
  const char* at = static_cast<const char*>(info->si_addr);
  for (const GuardedWindow& window : guardedWindows) {
    const char* start = window.start.load(std::memory_order_acquire);
    if (start && at >= start && at < start + window.length) abortReadErrorInSignal(window.path);
  }
  signal(SIGBUS, SIG_DFL);  // not ours: the fault happens again and ends the process
}

bool guardWindow(const MappedWindow& mapped, const char* path) {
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
    window.length = mapped.length;
    window.path = path;
    window.start.store(mapped.start, std::memory_order_release);
    return true;
  }
  return false;
}

void unguardWindow(const char* start) {
  std::lock_guard<std::mutex> lock(guardedWindowsLock);
  for (GuardedWindow& window : guardedWindows)
    if (window.start.load(std::memory_order_relaxed) == start) window.start.store(nullptr, std::memory_order_release);
}

}  // namespace

bool mapWindow(MappedWindow& window, int fd, uint64_t offset, size_t length, const char* path, bool whole) {
  window = MappedWindow{};
  void* mapped =
      mmap(nullptr, length, PROT_READ, MAP_PRIVATE | (whole ? MAP_POPULATE : 0), fd, static_cast<off_t>(offset));
  if (mapped == MAP_FAILED) return false;
  madvise(mapped, length, MADV_SEQUENTIAL);
  MappedWindow made{static_cast<char*>(mapped), length};
  // Without a free slot the window is not to be used.
  if (!guardWindow(made, path)) {
    munmap(mapped, length);
    return false;
  }
  window = made;
  return true;
}

void unmapWindow(MappedWindow& window) {
  if (!window.start) return;
  unguardWindow(window.start);
  munmap(window.start, window.length);
  window = MappedWindow{};
}
