// libFuzzer entry for fuzzFieldSplit.
#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzFieldSplit(data, size);
  return 0;
}
