#include "engine/foundation/memory/QDBMemoryManager.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "engine/foundation/memory/AddressSanitizer.h"
#include "engine/foundation/memory/QDBException.h"

namespace qdb {

constinit TQDBMemoryManager MemoryManager;

namespace {

// Layout of a block: header | data (BufferSize bytes) | tail guard. The header is 16
// bytes so that the data keeps the heap's 16-byte alignment; the head guard is its
// last word, right before the data.
struct BlockHeader {
  std::int64_t Size;
  std::uint8_t Method;
  std::uint8_t Reserved[3];
  std::uint32_t HeadGuard;
};
static_assert(sizeof(BlockHeader) == 16);

constexpr std::uint32_t kHeadGuard = 0xACCACCAC;
constexpr std::uint32_t kTailGuard = 0xACCEACCE;
constexpr std::uint32_t kReleasedGuard = 0;
constexpr std::int64_t kOverhead = sizeof(BlockHeader) + sizeof(kTailGuard);
constexpr std::int64_t kMaxBufferSize = std::numeric_limits<std::int64_t>::max() - kOverhead;

// How the block's memory was obtained. Blocks always come from the general heap; any
// other value marks a header that was overwritten, and such a block is not released.
enum TQDBBlockAllocationMethod : std::uint8_t { bamHeap = 0 };

// The free memory as the platform reported it: an unsigned 32-bit count. The page and
// record caches size themselves from it.
constexpr std::int64_t kMaxReportedFreeMemory = 0xFFFFFFFF;

BlockHeader* HeaderOf(const void* Buffer) {
  return reinterpret_cast<BlockHeader*>(static_cast<std::uint8_t*>(const_cast<void*>(Buffer)) - sizeof(BlockHeader));
}

std::uint32_t ReadWord(const void* at) {
  std::uint32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

void WriteWord(void* at, std::uint32_t v) { std::memcpy(at, &v, sizeof v); }

// True when the header before Buffer can be read and holds the head guard. A block
// that was released has its guard destroyed, so a second release fails here; under
// AddressSanitizer its memory is poisoned and is not read at all.
bool HasHeadGuard(const void* Buffer) {
  if (Buffer == nullptr) return false;
  const BlockHeader* header = HeaderOf(Buffer);
#ifdef QDB_ASAN
  if (__asan_region_is_poisoned(const_cast<BlockHeader*>(header), sizeof(BlockHeader)) != nullptr) return false;
#endif
  return ReadWord(&header->HeadGuard) == kHeadGuard;
}

// Each thread owns one slot of every manager's running total while it lives; slot 0 is
// shared by the threads beyond the last slot and is changed atomically.
class ThreadSlots {
public:
  static int Current(int slotCount) {
    int slot = tSlot;
    return slot >= 0 ? slot : Assign(slotCount);
  }

private:
  struct Owner {
    ~Owner() {
      std::lock_guard<std::mutex> lock(Mutex());
      if (tSlot > 0) Free().push_back(tSlot);
      tSlot = 0;
    }
  };

  static int Assign(int slotCount) {
    thread_local Owner owner;
    std::lock_guard<std::mutex> lock(Mutex());
    static int next = 1;
    if (!Free().empty()) {
      tSlot = Free().back();
      Free().pop_back();
    } else {
      tSlot = next < slotCount ? next++ : 0;
    }
    return tSlot;
  }

  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<int>& Free() {
    static std::vector<int> free;
    return free;
  }

  static thread_local int tSlot;
};

thread_local int ThreadSlots::tSlot = -1;

// Raise sites of the allocation and release paths, kept out of line so that the common
// path stays short.
[[noreturn, gnu::cold, gnu::noinline]] void Raise(std::int32_t code, const char* text) {
  throw EQDBException(code, text);
}

[[noreturn, gnu::cold, gnu::noinline]] void RaiseWith(std::int32_t code, const char* tmpl, const std::string& arg) {
  throw EQDBException(code, tmpl, {arg});
}

std::int64_t ReadAvailableMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::int64_t kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes >> unit) {
    if (key == "MemAvailable:") return kilobytes * 1024;
  }
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  return static_cast<std::int64_t>(info.freeram) * info.mem_unit;
}

// The system's available memory, read again at most every quarter second: every table
// a statement opens asks, and reading the system's figures costs far more than the
// rest of an open.
std::int64_t RecentAvailableMemory() {
  using Clock = std::chrono::steady_clock;
  constexpr auto kMaxAge = std::chrono::milliseconds(250);
  static std::atomic<std::int64_t> cachedBytes{0};
  static std::atomic<Clock::rep> readAt{0};
  const Clock::rep now = Clock::now().time_since_epoch().count();
  const Clock::rep last = readAt.load(std::memory_order_acquire);
  if (last != 0 && Clock::duration(now - last) < kMaxAge) return cachedBytes.load(std::memory_order_relaxed);
  const std::int64_t bytes = ReadAvailableMemory();
  cachedBytes.store(bytes, std::memory_order_relaxed);
  readAt.store(now, std::memory_order_release);
  return bytes;
}

}  // namespace

std::int64_t TQDBMemoryManager::TotalMemAllocated() const {
  std::int64_t total = 0;
  for (const TotalSlot& slot : FTotalMemAllocated) total += slot.Bytes.load(std::memory_order_relaxed);
  return total;
}

void TQDBMemoryManager::AddToTotal(std::int64_t Delta) {
  const int slot = FMaxMemorySize == 0 ? ThreadSlots::Current(kTotalSlots) : 0;
  std::atomic<std::int64_t>& bytes = FTotalMemAllocated[slot].Bytes;
  if (slot == 0) {
    bytes.fetch_add(Delta, std::memory_order_relaxed);
  } else {
    bytes.store(bytes.load(std::memory_order_relaxed) + Delta, std::memory_order_relaxed);
  }
}

void TQDBMemoryManager::ReserveBytes(std::int64_t BufferSize) {
  if (FMaxMemorySize == 0) {
    AddToTotal(BufferSize);
    return;
  }
  // The test and the addition are one step, so concurrent allocations cannot pass the
  // limit together.
  std::atomic<std::int64_t>& total = FTotalMemAllocated[0].Bytes;
  std::int64_t current = total.load(std::memory_order_relaxed);
  do {
    if (BufferSize > FMaxMemorySize - current)
      throw EQDBException(30004, "Memory limit exceeded (Limit = %d bytes)", {FMaxMemorySize});
  } while (!total.compare_exchange_weak(current, current + BufferSize, std::memory_order_relaxed));
}

void TQDBMemoryManager::ReleaseBytes(std::int64_t BufferSize) { AddToTotal(-BufferSize); }

void* TQDBMemoryManager::GetMem(std::int64_t BufferSize) {
  if (BufferSize == 0) Raise(30286, "Cannot allocate 0 bytes");
  if (BufferSize < 0 || BufferSize > kMaxBufferSize)
    RaiseWith(30015, "GetMem error: %s", "Invalid block size " + std::to_string(BufferSize));
  ReserveBytes(BufferSize);

  auto* block = static_cast<std::uint8_t*>(std::malloc(static_cast<size_t>(BufferSize + kOverhead)));
  if (block == nullptr) {
    ReleaseBytes(BufferSize);
    RaiseWith(30015, "GetMem error: %s", "Out of memory");
  }
  auto* header = reinterpret_cast<BlockHeader*>(block);
  *header = BlockHeader{BufferSize, bamHeap, {}, kHeadGuard};
  std::uint8_t* data = block + sizeof(BlockHeader);
  WriteWord(data + BufferSize, kTailGuard);
  return data;
}

void* TQDBMemoryManager::AllocMem(std::int64_t BufferSize) {
  void* data = GetMem(BufferSize);
  std::memset(data, 0, static_cast<size_t>(BufferSize));
  return data;
}

void TQDBMemoryManager::FreeAndNillMem(void*& Buffer) {
  if (Buffer == nullptr) RaiseWith(30138, "FreeAndNillMem error: %s", "Nil pointer");
  if (!HasHeadGuard(Buffer)) Raise(30001, "Invalid pointer");

  BlockHeader* header = HeaderOf(Buffer);
  const std::int64_t size = header->Size;
  const bool tailIntact = ReadWord(static_cast<std::uint8_t*>(Buffer) + size) == kTailGuard;
  ReleaseBytes(size);
  header->HeadGuard = kReleasedGuard;
  if (header->Method == bamHeap) std::free(header);
  Buffer = nullptr;
  if (!tailIntact) Raise(30137, "Memory overrun detected");
}

void TQDBMemoryManager::ReallocMem(void*& Buffer, std::int64_t BufferSize, bool ClearTail) {
  try {
    if (!HasHeadGuard(Buffer)) Raise(30002, "Invalid pointer");
    const std::int64_t oldSize = HeaderOf(Buffer)->Size;
    void* newBuffer = GetMem(BufferSize);
    std::memcpy(newBuffer, Buffer, static_cast<size_t>(std::min(oldSize, BufferSize)));
    if (ClearTail && oldSize < BufferSize)
      std::memset(static_cast<std::uint8_t*>(newBuffer) + oldSize, 0, static_cast<size_t>(BufferSize - oldSize));
    try {
      FreeAndNillMem(Buffer);
    } catch (...) {
      FreeAndNillMem(newBuffer);
      throw;
    }
    Buffer = newBuffer;
  } catch (const std::exception& e) {
    RaiseWith(30014, "ReallocMem error: %s", e.what());
  }
}

std::int64_t TQDBMemoryManager::GetMemoryBufferSize(const void* Buffer) const {
  if (Buffer == nullptr) return 0;
  if (!HasHeadGuard(Buffer)) Raise(30005, "Invalid pointer");
  return HeaderOf(Buffer)->Size;
}

std::int64_t TQDBMemoryManager::GetFreeMemorySize() {
  const std::int64_t available = std::min(RecentAvailableMemory(), kMaxReportedFreeMemory);
  FFreeSystemMemorySize.store(available, std::memory_order_relaxed);
  if (FMaxMemorySize == 0) return available;
  return std::min(FMaxMemorySize, available);
}

void SafeMove(const void* Source, void* Dest, std::int64_t Count) {
  // memmove is correct for every overlap, including the areas one to three bytes apart
  // that the B-tree pages shift entries across.
  if (Count > 0) std::memmove(Dest, Source, static_cast<size_t>(Count));
}

}  // namespace qdb
