#include "engine/storage/cache/QDBPageFramePool.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/cache/QDBPageSlabReserve.h"

#if defined(__SANITIZE_ADDRESS__)
#define QDB_FRAME_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QDB_FRAME_POOL_ASAN 1
#endif
#endif
#ifdef QDB_FRAME_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace qdb {

namespace {

constexpr std::size_t kAlignment = alignof(std::max_align_t);
#ifdef QDB_FRAME_POOL_ASAN
constexpr std::size_t kGuardSize = kAlignment;
#else
constexpr std::size_t kGuardSize = 0;
#endif
constexpr std::size_t kSystemPage = 4096;
// Slabs grow from a few frames, so that the many small caches of temporary tables stay
// small, to the reserve's large slabs, a huge page of the system each: a cache that
// grows to a gigabyte then takes a fault per 2 MB of it, not one per 4 KB page.
constexpr std::size_t kFirstSlabFrames = 8;
constexpr std::size_t kLargeSlabBytes = TQDBPageSlabReserve::kSlabBytes;

void Poison(void* At, std::size_t Count) {
#ifdef QDB_FRAME_POOL_ASAN
  ASAN_POISON_MEMORY_REGION(At, Count);
#else
  (void)At, (void)Count;
#endif
}

void Unpoison(void* At, std::size_t Count) {
#ifdef QDB_FRAME_POOL_ASAN
  ASAN_UNPOISON_MEMORY_REGION(At, Count);
#else
  (void)At, (void)Count;
#endif
}

std::size_t RoundUp(std::size_t Size, std::size_t Unit) { return (Size + Unit - 1) / Unit * Unit; }

[[noreturn]] void RaiseOutOfMemory(std::size_t Bytes) {
  throw EQDBException(30015, "GetMem error: %s", {"Out of memory (" + std::to_string(Bytes) + " bytes of page frames)"});
}

}  // namespace

TQDBPageFramePool::TSlab::TSlab(std::size_t Bytes) : Size(Bytes), Large(Bytes == TQDBPageSlabReserve::kSlabBytes) {
  At = Large ? TQDBPageSlabReserve::Process().Take(Fresh) : TQDBPageSlabReserve::MapSmall(Bytes);
  if (At == nullptr) RaiseOutOfMemory(Bytes);
}

TQDBPageFramePool::TSlab::~TSlab() {
  Unpoison(At, Size);
  if (Large)
    TQDBPageSlabReserve::Process().Give(At);
  else
    TQDBPageSlabReserve::UnmapSmall(At, Size);
}

TQDBPageFramePool::TQDBPageFramePool(std::int32_t FrameSize, TQDBSlabGrowth Growth)
    : FFrameSize(FrameSize),
      FStride(RoundUp(std::size_t(std::max(FrameSize, 1)), kAlignment) + kGuardSize),
      FGrowth(Growth) {}

std::uint8_t* TQDBPageFramePool::Next(bool& Zeroed) {
  if (FFree.empty() && FFresh.empty()) AddSlab();
  Zeroed = FFree.empty();
  std::vector<std::uint8_t*>& from = Zeroed ? FFresh : FFree;
  std::uint8_t* frame = from.back();
  from.pop_back();
  Unpoison(frame, std::size_t(FFrameSize));
  return frame;
}

std::uint8_t* TQDBPageFramePool::Take() {
  bool zeroed = false;
  return Next(zeroed);
}

std::uint8_t* TQDBPageFramePool::TakeZeroed() {
  bool zeroed = false;
  std::uint8_t* frame = Next(zeroed);
  if (!zeroed) std::memset(frame, 0, std::size_t(FFrameSize));
  return frame;
}

void TQDBPageFramePool::Give(std::uint8_t* Frame) {
  Poison(Frame, std::size_t(FFrameSize));
  FFree.push_back(Frame);
}

void TQDBPageFramePool::AddSlab() {
  const std::size_t wanted = FGrowth == TQDBSlabGrowth::LargeFromStart
                                 ? kLargeSlabBytes
                                 : (kFirstSlabFrames * FStride) << std::min<std::size_t>(FSlabs.size(), 20);
  const std::size_t bytes = wanted >= kLargeSlabBytes ? kLargeSlabBytes : RoundUp(wanted, kSystemPage);
  const TSlab& slab = FSlabs.emplace_back(bytes);
  auto* first = reinterpret_cast<std::uint8_t*>(slab.At);
  Poison(first, bytes);
  const std::size_t frames = bytes / FStride;
  std::vector<std::uint8_t*>& into = slab.Fresh ? FFresh : FFree;
  into.reserve(into.size() + frames);
  // Handed out from the slab's start: the last pushed is taken first.
  for (std::size_t i = frames; i-- > 0;) into.push_back(first + i * FStride);
  FFrameCount += frames;
}

}  // namespace qdb
