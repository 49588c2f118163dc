// libFuzzer entry for fuzzUnpack.
#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzUnpack(data, size);
  return 0;
}
