#include "engine/foundation/compression/CompressionOutput.h"

#include <new>

namespace qdb {

std::int32_t TCompressionOutput::CheckedSize(std::int64_t Size) {
  if (Size < 1 || Size > INT32_MAX) throw std::bad_alloc();
  return static_cast<std::int32_t>(Size);
}

TCompressionOutput::TCompressionOutput(THeapBuffer& Buffer, std::int32_t& Size, std::int64_t Capacity)
    : FBuffer(Buffer), FSize(Size) {
  FBuffer = THeapBuffer::Allocate(CheckedSize(Capacity));
  FSize = static_cast<std::int32_t>(Capacity);
}

void TCompressionOutput::Grow(std::int64_t Step) {
  const std::int32_t size = CheckedSize(FSize + Step);
  FBuffer.Resize(size);
  FSize = size;
}

void TCompressionOutput::Finish(std::uint64_t Produced) {
  FBuffer.Resize(Produced);
  FSize = static_cast<std::int32_t>(Produced);
}

}  // namespace qdb
