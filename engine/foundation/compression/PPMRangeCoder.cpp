/*
 * Codes symbols by narrowing a 32-bit interval held as low and range, and sends or takes in a byte
 * each time NeedsShift says the top one can go. Encoding a symbol is Encode or EncodeShift, then
 * Normalize, with Flush once after the last symbol. Decoding is a count query, RemoveSubrange,
 * then Normalize, in that order, because the query leaves the range divided by the scale for
 * RemoveSubrange to multiply.
 */
#include "engine/foundation/compression/PPMRangeCoder.h"

namespace qdb {

namespace {

constexpr std::uint32_t kTop = 1u << 24;
constexpr std::uint32_t kBottom = 1u << 15;

// True while the top byte of the interval is settled, or the range has become too
// small; a too small range is cut back to the next multiple of kBottom above low.
bool NeedsShift(std::uint32_t Low, std::uint32_t& Range) {
  if ((Low ^ (Low + Range)) < kTop) return true;
  if (Range >= kBottom) return false;
  // With Low 0x12FFFFF0 and Range 0x100 the interval crosses a top-byte boundary, so Range becomes
  // 0x10 and ends exactly at 0x13000000.
  Range = (0u - Low) & (kBottom - 1);
  return true;
}

}  // namespace

bool TPPMRangeEncoder::Narrow(const TPPMSubRange& Range, std::uint32_t Step) {
  if (Step == 0 || Range.HighCount <= Range.LowCount) return false;
  FLow += Range.LowCount * Step;
  FRange = Step * (Range.HighCount - Range.LowCount);
  return true;
}

bool TPPMRangeEncoder::Encode(const TPPMSubRange& Range) {
  return Range.Scale != 0 && Narrow(Range, FRange / Range.Scale);
}

bool TPPMRangeEncoder::EncodeShift(const TPPMSubRange& Range, unsigned Shift) {
  return Narrow(Range, FRange >> Shift);
}

void TPPMRangeEncoder::Put(std::uint8_t Byte) {
  if (FWritten < FCapacity)
    FOut[FWritten++] = Byte;
  else
    FOverflowed = true;
}

void TPPMRangeEncoder::Normalize() {
  while (NeedsShift(FLow, FRange)) {
    Put(static_cast<std::uint8_t>(FLow >> 24));
    FRange <<= 8;
    FLow <<= 8;
  }
}

void TPPMRangeEncoder::Flush() {
  for (int i = 0; i < 4; ++i) {
    Put(static_cast<std::uint8_t>(FLow >> 24));
    FLow <<= 8;
  }
}

TPPMRangeDecoder::TPPMRangeDecoder(const std::uint8_t* In, std::int32_t Size) : FIn(In), FSize(Size) {
  for (int i = 0; i < 4; ++i) FCode = (FCode << 8) | Next();
}

std::uint32_t TPPMRangeDecoder::GetCurrentCount(std::uint32_t Scale) {
  if (Scale == 0 || FRange < Scale) return Scale;
  // The quotient stays in FRange as the width of one count, so a second query before
  // RemoveSubrange would divide it again.
  FRange /= Scale;
  return (FCode - FLow) / FRange;
}

std::uint32_t TPPMRangeDecoder::GetCurrentShiftCount(unsigned Shift) {
  FRange >>= Shift;
  if (FRange == 0) return 1u << Shift;
  return (FCode - FLow) / FRange;
}

bool TPPMRangeDecoder::RemoveSubrange(const TPPMSubRange& Range) {
  if (Range.HighCount <= Range.LowCount) return false;
  FLow += FRange * Range.LowCount;
  FRange *= Range.HighCount - Range.LowCount;
  return true;
}

void TPPMRangeDecoder::Normalize() {
  while (NeedsShift(FLow, FRange)) {
    FCode = (FCode << 8) | Next();
    FRange <<= 8;
    FLow <<= 8;
  }
}

}  // namespace qdb
