#pragma once
// The carry-less range coder of the PPM model (top 2^24, bottom 2^15): a symbol is
// the interval [LowCount, HighCount) of Scale. Instead of propagating a carry, the
// coder narrows its range whenever the interval would straddle a byte boundary, so
// the encoder and the decoder keep identical low and range registers.
//
// The encoder writes into a buffer of fixed capacity and reports an overflow instead
// of writing past it; the decoder reads bytes past the end of its input as 0xFF.

#include <cstdint>

namespace qdb {

struct TPPMSubRange {
  std::uint32_t LowCount = 0;
  std::uint32_t HighCount = 0;
  std::uint32_t Scale = 0;
};

class TPPMRangeEncoder {
public:
  TPPMRangeEncoder(std::uint8_t* Out, std::int32_t Capacity) : FOut(Out), FCapacity(Capacity) {}

  // Each returns false when the interval cannot be coded (an empty interval, or a
  // scale larger than the range); the coder is then unusable.
  bool Encode(const TPPMSubRange& Range);
  // The scale is 2^Shift.
  bool EncodeShift(const TPPMSubRange& Range, unsigned Shift);
  void Normalize();
  // The top byte of low, four times.
  void Flush();

  std::int32_t Written() const { return FWritten; }
  bool Overflowed() const { return FOverflowed; }

private:
  bool Narrow(const TPPMSubRange& Range, std::uint32_t Step);
  void Put(std::uint8_t Byte);

  std::uint32_t FLow = 0;
  std::uint32_t FRange = 0xFFFFFFFF;
  std::uint8_t* FOut;
  std::int32_t FCapacity;
  std::int32_t FWritten = 0;
  bool FOverflowed = false;
};

class TPPMRangeDecoder {
public:
  TPPMRangeDecoder(const std::uint8_t* In, std::int32_t Size);

  // The count that the next symbol's interval holds. A count at or above Scale (or,
  // for the shift form, 2^Shift) means the data is not a coded stream.
  std::uint32_t GetCurrentCount(std::uint32_t Scale);
  std::uint32_t GetCurrentShiftCount(unsigned Shift);
  // False for an empty interval, which no coded stream holds.
  bool RemoveSubrange(const TPPMSubRange& Range);
  void Normalize();

private:
  std::uint8_t Next() { return FPosition < FSize ? FIn[FPosition++] : 0xFF; }

  std::uint32_t FLow = 0;
  std::uint32_t FCode = 0;
  std::uint32_t FRange = 0xFFFFFFFF;
  const std::uint8_t* FIn;
  std::int32_t FSize;
  std::int32_t FPosition = 0;
};

}  // namespace qdb
