// libFuzzer entry for fuzzCommandLine.
#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzCommandLine(data, size);
  return 0;
}
