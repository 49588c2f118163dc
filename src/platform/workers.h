// Threads kept for the whole run. The comparison and the scans hand them
// tasks instead of starting threads of their own each time, which would cost
// a millisecond or so per scan.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>

// Tasks handed out together; the group lives until they are done.
struct TaskGroup {
  std::function<void(size_t)> task;
  size_t count = 0;
  size_t next = 0;  // the next task to hand out
  size_t done = 0;
  std::condition_variable finished;
  ~TaskGroup();  // waits for the tasks
};

// How many threads are kept for the run: one per processor the process may
// use, at most 8, and none with a single processor, where everything runs
// in turn. The one place that decides how many threads work at once.
size_t keptThreadCount();

// Hands task(0) .. task(count - 1) to the kept threads and returns at once;
// a task must not throw. Returns false, and runs nothing, when no thread can
// be had or another group is at work: the caller then does without.
bool startTasks(TaskGroup& group, size_t count, std::function<void(size_t)> task);

// Waits until every task of the group has run.
void waitForTasks(TaskGroup& group);
