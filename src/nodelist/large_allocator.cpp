/*
 * Serves requests below 2 MiB from malloc and larger ones from anonymous mappings; the size alone
 * decides which, so a release must pass the size that was allocated.
 */
#include "nodelist/large_allocator.h"

#include <sys/mman.h>

namespace {

constexpr size_t hugePage = 2 << 20;

// Rounds up to whole huge pages: 2 MiB and one byte take 4 MiB.
size_t mappedSize(size_t bytes) { return (bytes + hugePage - 1) / hugePage * hugePage; }

}  // namespace

size_t largeAllocationSize(size_t bytes) { return bytes < hugePage ? bytes : mappedSize(bytes); }

void* allocateLarge(size_t bytes) {
  if (bytes < hugePage) {
    void* memory = std::malloc(bytes == 0 ? 1 : bytes);
    if (!memory) throw std::bad_alloc();
    return memory;
  }
  // Pages that are never touched cost no memory, huge or not.
  void* memory = mmap(nullptr, mappedSize(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  // Only a hint: where it is refused, ordinary pages serve.
  madvise(memory, mappedSize(bytes), MADV_HUGEPAGE);
  return memory;
}

void releaseLarge(void* memory, size_t bytes) {
  if (bytes < hugePage)
    std::free(memory);
  else
    munmap(memory, mappedSize(bytes));
}
