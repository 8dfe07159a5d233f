#include "engine/storage/cache/QDBPageSlabReserve.h"

#include <sys/mman.h>

#include <algorithm>

#include "platform/os/HugePageMemory.h"
#include "platform/os/SystemMemory.h"

namespace qdb {

namespace {

constexpr std::int64_t kMaxPageCacheBytes = std::int64_t(1) << 30;

}  // namespace

std::int64_t PageCacheMemoryLimit() {
  // Asked of the system once: every TEMP table of a query makes a page cache, and the
  // machine's memory does not change while the program runs.
  static const std::int64_t limit = std::min(plat::PhysicalMemorySize() / 4, kMaxPageCacheBytes);
  return limit;
}

TQDBPageSlabReserve& TQDBPageSlabReserve::Process() {
  // Never destroyed: caches of static objects give their slabs back during the exit.
  static TQDBPageSlabReserve* const reserve = new TQDBPageSlabReserve;
  return *reserve;
}

std::byte* TQDBPageSlabReserve::Take(bool& Fresh) {
  {
    const std::lock_guard lock(FMutex);
    Fresh = FKept.empty();
    if (!Fresh) {
      std::byte* slab = FKept.back();
      FKept.pop_back();
      return slab;
    }
  }
  return MapLarge();
}

void TQDBPageSlabReserve::Give(std::byte* Slab) {
  {
    const std::lock_guard lock(FMutex);
    if (FKept.size() < kKeptSlabsLimit && FMappedBytes.load(std::memory_order_relaxed) <= PageCacheMemoryLimit()) {
      (void)madvise(Slab, kSlabBytes, MADV_FREE);
      FKept.push_back(Slab);
      return;
    }
  }
  plat::UnmapHugePageMemory(Slab, kSlabBytes);
  FMappedBytes.fetch_sub(std::int64_t(kSlabBytes), std::memory_order_relaxed);
}

std::size_t TQDBPageSlabReserve::KeptSlabs() const {
  const std::lock_guard lock(FMutex);
  return FKept.size();
}

std::byte* TQDBPageSlabReserve::MapLarge() {
  std::byte* slab = plat::MapHugePageMemory(kSlabBytes);
  if (slab != nullptr) FMappedBytes.fetch_add(std::int64_t(kSlabBytes), std::memory_order_relaxed);
  return slab;
}

std::byte* TQDBPageSlabReserve::MapSmall(std::size_t Bytes) {
  void* at = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return at == MAP_FAILED ? nullptr : static_cast<std::byte*>(at);
}

void TQDBPageSlabReserve::UnmapSmall(std::byte* Slab, std::size_t Bytes) { munmap(Slab, Bytes); }

}  // namespace qdb
