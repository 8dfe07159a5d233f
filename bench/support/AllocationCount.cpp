#include "bench/support/AllocationCount.h"

#include <atomic>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
}

namespace {

std::atomic<long> gAllocations{0};

}  // namespace

long qdb::bench::AllocationCount() { return gAllocations.load(); }

// These take the place of the C library's own, which they count and then call; the
// C library's free releases what they hand out.
extern "C" void* malloc(size_t size) {
  ++gAllocations;
  return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) {
  ++gAllocations;
  return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size) {
  ++gAllocations;
  return __libc_realloc(block, size);
}
