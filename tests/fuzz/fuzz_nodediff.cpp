// libFuzzer entry for fuzzNodediff.
#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzNodediff(data, size);
  return 0;
}
