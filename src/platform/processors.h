// Where threads run.
#pragma once

// The processors this process may run on: those of its affinity mask (a
// cpuset or taskset may leave fewer than the machine has), at least 1.
unsigned usableProcessors();

// The processor the calling thread runs on, or -1 when it cannot be told.
int currentProcessor();

// Keeps the calling thread off `processor`, the one its starter runs on,
// when other processors may be had. Left alone, the scheduler may let a new
// thread share its starter's processor for many milliseconds, which halves
// the speed of both.
void avoidProcessor(int processor);
