/*
 * Keeps a caller's buffer and size in step while a compression library writes into it. The
 * constructor allocates, Next and Room describe the free space after the bytes produced, the
 * growth methods enlarge it, and Finish trims it.
 */
#include "engine/foundation/compression/CompressionOutput.h"

#include <algorithm>
#include <new>

namespace qdb {

std::int32_t TCompressionOutput::CheckedSize(std::int64_t Size) {
  if (Size < 1 || Size > INT32_MAX) throw std::bad_alloc();
  return static_cast<std::int32_t>(Size);
}

TCompressionOutput::TCompressionOutput(THeapBuffer& Buffer, std::int32_t& Size, std::int64_t Capacity,
                                       std::int64_t Limit)
    : FBuffer(Buffer), FSize(Size), FLimit(Limit) {
  const std::int32_t size = CheckedSize(std::min(Capacity, Limit));
  FBuffer = THeapBuffer::Allocate(size);
  FSize = size;
}

std::uint8_t* TCompressionOutput::Next(std::uint64_t Produced) {
  return Full(Produced) ? &FProbe : FBuffer.Data() + Produced;
}

unsigned TCompressionOutput::Room(std::uint64_t Produced) const {
  // A full buffer below its limit offers no room, so the caller has to grow it first.
  if (!Full(Produced)) return static_cast<unsigned>(FSize - Produced);
  return FSize == FLimit ? sizeof FProbe : 0;
}

void TCompressionOutput::Grow(std::int64_t Step) {
  const std::int32_t size = CheckedSize(FSize + Step);
  FBuffer.Resize(size);
  FSize = size;
}

void TCompressionOutput::GrowTowardLimit(std::int64_t Step) {
  // With 1000 bytes, Step 256 and limit 1500, doubling gives 2000, cut to 1500; at the limit
  // nothing changes.
  const std::int64_t size = std::min(FSize + std::max<std::int64_t>(Step, FSize), FLimit);
  if (size > FSize) Grow(size - FSize);
}

void TCompressionOutput::Finish(std::uint64_t Produced) {
  FBuffer.Resize(Produced);
  FSize = static_cast<std::int32_t>(Produced);
}

}  // namespace qdb
