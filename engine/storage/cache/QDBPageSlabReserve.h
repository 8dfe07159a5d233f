#pragma once
// TQDBPageSlabReserve: the process's memory for page frames in large slabs, mapped from
// the system apart from the heap. A cache that ends gives its large slabs back here,
// and the next cache that grows takes them again before it maps new memory: memory the
// system has just handed out costs a fault and a zeroing per page on first use, which
// a program that closes one book and opens another, or copies a file into a new one,
// would otherwise pay for every page again.
//
// The rule: a few slabs are kept (kKeptSlabsLimit), while all the slabs of the process,
// in caches and kept here, stay within PageCacheMemoryLimit; beyond either a slab given
// back is unmapped. Kept slabs are marked free to the system, which may reclaim them
// when memory runs short. A closed book so gives its cache's memory back to the system,
// but for the few slabs that serve the next small database opened, or the next
// temporary cache, without new memory.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/os/HugePageMemory.h"

namespace qdb {

// The memory the page frames of the process may take: a quarter of the machine's
// physical memory, 1 GB at most. A book that fits is read from the kernel once, and
// most of the memory is left to the rest of the system.
std::int64_t PageCacheMemoryLimit();

class TQDBPageSlabReserve {
public:
  // Large slabs are this size, placed on its boundary (a huge page of the system).
  static constexpr std::size_t kSlabBytes = plat::kHugePageBytes;
  // The most slabs kept for the next cache.
  static constexpr std::size_t kKeptSlabsLimit = 8;

  static TQDBPageSlabReserve& Process();

  // A large slab: a kept one, else newly mapped, and then Fresh: the system gives new
  // memory zeroed. Nil when the system has no memory.
  std::byte* Take(bool& Fresh);
  // A large slab this reserve handed out, no longer in use.
  void Give(std::byte* Slab);

  // Small slabs, never kept, so always zeroed: nil when the system has no memory. Their
  // pages are put in place as they are mapped: the pool hands out a slab's frames one
  // after another, and one call that maps them all costs less than a fault per page on
  // first use.
  static std::byte* MapSmall(std::size_t Bytes);
  static void UnmapSmall(std::byte* Slab, std::size_t Bytes);

  std::size_t KeptSlabs() const;
  std::int64_t MappedBytes() const { return FMappedBytes.load(std::memory_order_relaxed); }

private:
  std::byte* MapLarge();

  mutable std::mutex FMutex;
  std::vector<std::byte*> FKept;
  // Large slabs mapped and not unmapped, in caches or kept.
  std::atomic<std::int64_t> FMappedBytes{0};
};

}  // namespace qdb
