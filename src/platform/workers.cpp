/*
 * Runs one group of numbered tasks at a time on threads that start at the first need and are
 * joined when the pool is destroyed. startTasks publishes the group in the pool, the threads take
 * its numbers in turn, and waitForTasks blocks until all are done, then frees the pool. One mutex
 * guards the pool and the group's counters; the tasks run outside it.
 */
#include "platform/workers.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/processors.h"

namespace {

constexpr size_t mostWorkers = 8;

struct Pool {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<std::thread> threads;
  bool started = false;
  bool stop = false;
  TaskGroup* group = nullptr;  // the group at work

  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads) thread.join();
  }
};

Pool pool;

void work() {
  std::unique_lock<std::mutex> lock(pool.mutex);
  for (;;) {
    pool.wake.wait(lock, [] { return pool.stop || (pool.group && pool.group->next < pool.group->count); });
    if (pool.stop) return;
    TaskGroup& group = *pool.group;
    const size_t k = group.next++;
    lock.unlock();
    try {
      group.task(k);
    } catch (...) {
    }
    lock.lock();
    // Notified with the lock held: the waiter cannot return and let the group be destroyed,
    // condition variable included, before this call ends.
    if (++group.done == group.count) group.finished.notify_all();
  }
}

// Under the lock: starts the threads at the first need.
void startPool() {
  if (pool.started) return;
  // Set before any thread is made, so a failed start is not tried again.
  pool.started = true;
  const size_t count = keptThreadCount();
  try {
    pool.threads.reserve(count);
    for (size_t k = 0; k < count; ++k) pool.threads.emplace_back(work);
  } catch (const std::exception&) {
    // Fewer threads, or none.
  }
}

}  // namespace

size_t keptThreadCount() {
  const size_t processors = usableProcessors();
  return processors < 2 ? 0 : std::min<size_t>(processors, mostWorkers);
}

TaskGroup::~TaskGroup() { waitForTasks(*this); }

bool startTasks(TaskGroup& group, size_t count, std::function<void(size_t)> task) {
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    startPool();
    if (pool.threads.empty() || pool.group || count == 0) return false;
    group.task = std::move(task);
    group.count = count;
    group.next = 0;
    group.done = 0;
    pool.group = &group;
  }
  pool.wake.notify_all();
  return true;
}

void waitForTasks(TaskGroup& group) {
  std::unique_lock<std::mutex> lock(pool.mutex);
  // A group never started, or already waited for, returns here.
  if (pool.group != &group) return;
  group.finished.wait(lock, [&] { return group.done == group.count; });
  pool.group = nullptr;
}
