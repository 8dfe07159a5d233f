#pragma once
// TQDBBitsArray: a bit array that keeps the count of its set bits, with rank and
// select over them (record bitmaps, page maps of the in-memory and temporary engines).
//
// Bits are stored as in BufferBits.h, in ceil(Size / 8) bytes from the engine memory
// manager. The bits of the last byte past Size are always clear, and NonZeroBitCount
// is always the number of set bits below Size.
//
// Stream form, little-endian: the 32-bit bit count, the 32-bit set-bit count, then the
// ceil(count / 8) bytes of bits.

#include <cstdint>

#include "engine/foundation/memory/QDBMemoryBlock.h"
#include "platform/rtl/Stream.h"

namespace qdb {

class TQDBBitsArray {
public:
  TQDBBitsArray() = default;
  TQDBBitsArray(const TQDBBitsArray&) = delete;
  TQDBBitsArray& operator=(const TQDBBitsArray&) = delete;

  std::int32_t Size() const { return FBitCount; }
  // Bits added at the end are clear; a smaller size drops the bits past it.
  void SetSize(std::int32_t n);
  std::int32_t NonZeroBitCount() const { return FNonZeroBitCount; }

  // Both raise "Invalid bit no = %d, number of bits = %d" (10394 / 10395) for a bit
  // outside 0 to Size - 1.
  bool GetBit(std::int32_t BitNo) const;
  void SetBit(std::int32_t BitNo, bool Value);
  void SetAllBits();

  // The first bit from 0 upward whose value is Value.
  bool FindBit(bool Value, std::int32_t& BitNo) const;
  // The next set bit forward or backward: from the first or last bit with Restart,
  // otherwise from the neighbour of CurBitNo in that direction.
  bool Find(bool Restart, bool GoForward, std::int32_t CurBitNo, std::int32_t& FoundBitNo) const;

  // Select: the set bit that has BitPosition set bits before it. Raises 10428 for a
  // position outside 0 to NonZeroBitCount - 1.
  std::int32_t GetBitNoByBitPosition(std::int32_t BitPosition) const;
  // Rank: the number of set bits among bits 0 to BitNo, minus 1. Raises 10429 for a
  // bit outside 0 to Size - 1.
  std::int32_t GetBitPositionByBitNo(std::int32_t BitNo) const;

  // Loading refuses a negative bit count, and recounts the set bits and clears the
  // bits past the end instead of trusting the stream. The array stays as it was when
  // loading fails.
  void LoadFromStream(plat::TStream& Stream);
  void SaveToStream(plat::TStream& Stream) const;

private:
  std::int64_t ByteCount() const { return ByteCountOf(FBitCount); }
  static std::int64_t ByteCountOf(std::int32_t BitCount) { return (std::int64_t{BitCount} + 7) / 8; }
  bool AllBitsSet() const { return FNonZeroBitCount == FBitCount; }
  void CheckBitNo(std::int32_t BitNo, std::int32_t ErrorCode) const;
  // The first bit at or after From that equals Value, or -1.
  std::int32_t ScanForward(std::int32_t From, bool Value) const;
  // The last set bit at or before From, or -1.
  std::int32_t ScanBackward(std::int32_t From) const;

  TQDBMemoryBlock FBits;
  std::int32_t FBitCount = 0;
  std::int32_t FNonZeroBitCount = 0;
};

}  // namespace qdb
