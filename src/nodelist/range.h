// The search range of a run.
#pragma once

#include <cstdint>

// A zone, a region and a net; 0 means not given.
struct SearchRange {
  int32_t zone = 0;
  int32_t region = 0;
  int32_t net = 0;
};
