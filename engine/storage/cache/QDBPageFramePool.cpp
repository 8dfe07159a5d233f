#include "engine/storage/cache/QDBPageFramePool.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/cache/QDBPageSlabReserve.h"
#include "engine/storage/cache/QDBPoolMemory.h"

namespace qdb {

namespace {

constexpr std::size_t kGuardSize = kPoolPoisoning ? kPoolAlignment : 0;
constexpr std::size_t kSystemPage = 4096;
// Slabs grow from a few frames, so that the many small caches of temporary tables stay
// small, to the reserve's large slabs, a huge page of the system each: a cache that
// grows to a gigabyte then takes a fault per 2 MB of it, not one per 4 KB page.
constexpr std::size_t kFirstSlabFrames = 8;
constexpr std::size_t kLargeSlabBytes = TQDBPageSlabReserve::kSlabBytes;

[[noreturn]] void RaiseOutOfMemory(std::size_t Bytes) {
  throw EQDBException(30015, "GetMem error: %s", {"Out of memory (" + std::to_string(Bytes) + " bytes of page frames)"});
}

}  // namespace

TQDBPageFramePool::TSlab::TSlab(std::size_t Bytes) : Size(Bytes), Large(Bytes == TQDBPageSlabReserve::kSlabBytes) {
  At = Large ? TQDBPageSlabReserve::Process().Take(Fresh) : TQDBPageSlabReserve::MapSmall(Bytes);
  if (At == nullptr) RaiseOutOfMemory(Bytes);
}

TQDBPageFramePool::TSlab::~TSlab() {
  UnpoisonPoolMemory(At, Size);
  if (Large)
    TQDBPageSlabReserve::Process().Give(At);
  else
    TQDBPageSlabReserve::UnmapSmall(At, Size);
}

TQDBPageFramePool::TQDBPageFramePool(std::int32_t FrameSize, TQDBSlabGrowth Growth)
    : FFrameSize(FrameSize),
      FStride(RoundUpTo(std::size_t(std::max(FrameSize, 1)), kPoolAlignment) + kGuardSize),
      FGrowth(Growth) {}

std::uint8_t* TQDBPageFramePool::Next(bool& Zeroed) {
  if (FFree.empty() && FFresh.empty()) AddSlab();
  Zeroed = FFree.empty();
  std::vector<std::uint8_t*>& from = Zeroed ? FFresh : FFree;
  std::uint8_t* frame = from.back();
  from.pop_back();
  UnpoisonPoolMemory(frame, std::size_t(FFrameSize));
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
  PoisonPoolMemory(Frame, std::size_t(FFrameSize));
  FFree.push_back(Frame);
}

void TQDBPageFramePool::AddSlab() {
  const std::size_t wanted = FGrowth == TQDBSlabGrowth::LargeFromStart
                                 ? kLargeSlabBytes
                                 : (kFirstSlabFrames * FStride) << std::min<std::size_t>(FSlabs.size(), 20);
  const std::size_t bytes = wanted >= kLargeSlabBytes ? kLargeSlabBytes : RoundUpTo(wanted, kSystemPage);
  const TSlab& slab = FSlabs.emplace_back(bytes);
  auto* first = reinterpret_cast<std::uint8_t*>(slab.At);
  PoisonPoolMemory(first, bytes);
  const std::size_t frames = bytes / FStride;
  std::vector<std::uint8_t*>& into = slab.Fresh ? FFresh : FFree;
  into.reserve(into.size() + frames);
  // Handed out from the slab's start: the last pushed is taken first.
  for (std::size_t i = frames; i-- > 0;) into.push_back(first + i * FStride);
  FFrameCount += frames;
}

}  // namespace qdb
