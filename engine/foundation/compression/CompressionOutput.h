#pragma once
// TCompressionOutput: the output buffer of the zlib and bzip2 routines. It starts
// with a first capacity, grows by a step while the library asks for room, output
// continuing where it stopped, and is finally cut to the bytes produced. Size follows
// the capacity, and ends as the output size.

#include <cstdint>

#include "engine/foundation/compression/HeapBuffer.h"

namespace qdb {

class TCompressionOutput {
public:
  // The first capacity of a compressor: InSize plus a tenth plus 12, raised to the
  // next multiple of 256.
  static std::int64_t CompressionCapacity(std::int64_t InSize) { return (InSize + InSize / 10 + 12 + 255) & ~255ll; }
  // The growth step of a decompressor: InSize raised to the next multiple of 256.
  static std::int64_t DecompressionStep(std::int64_t InSize) { return (InSize + 255) & ~255ll; }
  // How a compressor grows.
  static constexpr std::int64_t kCompressionStep = 256;

  // Takes Capacity bytes of the general heap into Buffer; raises std::bad_alloc when
  // there are none, or when Capacity does not fit Size.
  TCompressionOutput(THeapBuffer& Buffer, std::int32_t& Size, std::int64_t Capacity);

  std::uint8_t* Next(std::uint64_t Produced) const { return FBuffer.Data() + Produced; }
  unsigned Room(std::uint64_t Produced) const { return static_cast<unsigned>(FSize - Produced); }
  void Grow(std::int64_t Step);
  // Cuts the buffer to the Produced bytes; none releases it.
  void Finish(std::uint64_t Produced);

private:
  static std::int32_t CheckedSize(std::int64_t Size);

  THeapBuffer& FBuffer;
  std::int32_t& FSize;
};

}  // namespace qdb
