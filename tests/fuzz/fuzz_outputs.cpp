// libFuzzer entry for fuzzOutputs.
#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzOutputs(data, size);
  return 0;
}
