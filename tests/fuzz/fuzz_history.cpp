// libFuzzer entry for fuzzHistory.
#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzHistory(data, size);
  return 0;
}
