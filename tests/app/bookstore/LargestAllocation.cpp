/*
 * Allocation hooks, installed on first use, feed one process-wide maximum that objects switch on
 * and off. Because that state is shared, a second object resets the first one's maximum, and the
 * end of either stops the watching.
 */
#include "tests/app/bookstore/LargestAllocation.h"

#include <atomic>

#include "engine/foundation/memory/AddressSanitizer.h"

#ifdef QDB_ASAN
// From the sanitizer's allocator interface (not every compiler installs its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                          void (*)(const volatile void*));
#endif

namespace larderix::test {
namespace {

std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gLargest{0};

#ifdef QDB_ASAN
void OnMalloc(const volatile void*, std::size_t Size) {
  if (!gWatching.load(std::memory_order_relaxed)) return;
  std::size_t largest = gLargest.load(std::memory_order_relaxed);
  // A failed exchange reloads largest, so if another thread stores 300 first, a Size of 200 stops
  // here instead of lowering it.
  while (Size > largest && !gLargest.compare_exchange_weak(largest, Size, std::memory_order_relaxed)) {
  }
}

void OnFree(const volatile void*) {}

// The sanitizer keeps a few hooks and cannot remove one: install ours once.
bool InstallHooks() { return __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0; }
#else
bool InstallHooks() { return false; }
#endif

bool HooksInstalled() {
  static const bool installed = InstallHooks();
  return installed;
}

}  // namespace

TLargestAllocation::TLargestAllocation() {
  (void)HooksInstalled();
  // Zeroed before watching starts; the other order could wipe out a block just recorded.
  gLargest = 0;
  gWatching = true;
}

TLargestAllocation::~TLargestAllocation() { gWatching = false; }

bool TLargestAllocation::Measured() { return HooksInstalled(); }

std::size_t TLargestAllocation::Largest() const { return gLargest; }

}  // namespace larderix::test
