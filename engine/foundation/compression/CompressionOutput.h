#pragma once
// TCompressionOutput: the output buffer of the zlib and bzip2 routines. It starts
// with a first capacity and grows while the library asks for room, output continuing
// where it stopped, and is finally cut to the bytes produced. Size follows the
// capacity, and ends as the output size.
//
// A decompressor's output has a limit, the expected size when the caller knows it:
// the buffer never grows past it, and once it is full the library gets one probe byte
// outside the buffer, so that a damaged stream that would expand further shows itself
// with its first byte too many instead of claiming memory.

#include <cstdint>

#include "engine/foundation/compression/HeapBuffer.h"

namespace qdb {

class TCompressionOutput {
public:
  // The first capacity of a compressor: InSize plus a tenth plus 12, raised to the
  // next multiple of 256.
  static std::int64_t CompressionCapacity(std::int64_t InSize) { return (InSize + InSize / 10 + 12 + 255) & ~255ll; }
  // The smallest growth step of a decompressor: InSize raised to the next multiple of
  // 256.
  static std::int64_t DecompressionStep(std::int64_t InSize) { return (InSize + 255) & ~255ll; }
  // How a compressor grows.
  static constexpr std::int64_t kCompressionStep = 256;
  // The limit of an output: Expected when it is 1 or more, else the largest buffer.
  static std::int64_t Limit(std::int32_t Expected) { return Expected >= 1 ? Expected : INT32_MAX; }

  // Takes Capacity bytes, at most Limit, of the general heap into Buffer; raises
  // std::bad_alloc when there are none, or when Capacity does not fit Size.
  TCompressionOutput(THeapBuffer& Buffer, std::int32_t& Size, std::int64_t Capacity, std::int64_t Limit = INT32_MAX);

  // Where the library goes on writing and how much room it has there: the probe byte
  // once the buffer holds Limit bytes.
  std::uint8_t* Next(std::uint64_t Produced);
  unsigned Room(std::uint64_t Produced) const;
  // A compressor's growth: Step bytes more.
  void Grow(std::int64_t Step);
  // A decompressor's growth: twice the capacity, or Step bytes more when that is more,
  // but never past the limit.
  void GrowTowardLimit(std::int64_t Step);
  // True when the library wrote more than Limit bytes.
  bool Passed(std::uint64_t Produced) const { return Produced > static_cast<std::uint64_t>(FLimit); }
  // Cuts the buffer to the Produced bytes; none releases it.
  void Finish(std::uint64_t Produced);

private:
  static std::int32_t CheckedSize(std::int64_t Size);
  bool Full(std::uint64_t Produced) const { return Produced >= static_cast<std::uint64_t>(FSize); }

  THeapBuffer& FBuffer;
  std::int32_t& FSize;
  const std::int64_t FLimit;
  std::uint8_t FProbe = 0;
};

}  // namespace qdb
