// An allocator for the index's large arrays. Arrays of several megabytes are
// mapped with huge pages where the system allows it: filling an index of a
// million entries then costs a few page faults instead of thousands.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

void* allocateLarge(size_t bytes);
// The bytes that an allocation of `bytes` really takes.
size_t largeAllocationSize(size_t bytes);
void releaseLarge(void* memory, size_t bytes);

template <typename T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) {}
  T* allocate(size_t count) { return static_cast<T*>(allocateLarge(count * sizeof(T))); }
  void deallocate(T* memory, size_t count) { releaseLarge(memory, count * sizeof(T)); }
  template <typename U>
  bool operator==(const LargeAllocator<U>&) const {
    return true;
  }
};
