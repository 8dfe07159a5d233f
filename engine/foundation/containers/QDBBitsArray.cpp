/*
 * Keeps a bit array with a running count of its set bits, searches it in both directions and
 * converts between a bit's number and its rank among the set bits. Scans and counts work on 8
 * bytes at a time and finish bytewise. Two rules hold this together: bits of the last byte past
 * FBitCount are zero, and FNonZeroBitCount equals the set bits in the buffer. Changes in size,
 * bulk sets and loads restore both, and the rank lookup relies on them to end inside the array.
 */
#include "engine/foundation/containers/QDBBitsArray.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/foundation/containers/BufferBits.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/QDBExactTransfer.h"

namespace qdb {

// The stream form's counts are written as they lie in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

std::uint64_t LoadWord(const std::uint8_t* At) {
  // Copied rather than read through a cast pointer, since At need not be aligned for a 64-bit
  // load.
  std::uint64_t word;
  std::memcpy(&word, At, sizeof word);
  return word;
}

std::int32_t CountSetBits(const std::uint8_t* Bits, std::int64_t ByteCount) {
  std::int64_t count = 0;
  std::int64_t at = 0;
  for (; at + 8 <= ByteCount; at += 8) count += std::popcount(LoadWord(Bits + at));
  for (; at < ByteCount; ++at) count += std::popcount(Bits[at]);
  return static_cast<std::int32_t>(count);
}

// Clears the bits of the last byte from BitCount on.
void ClearBitsPastEnd(std::uint8_t* Bits, std::int32_t BitCount) {
  // With 10 bits, byte 1 is masked with 0x03 and keeps bits 8 and 9. A multiple of 8 must be
  // skipped: there is no partial byte, and the index would lie one past the last.
  if (BitCount & 7) Bits[BitCount >> 3] &= static_cast<std::uint8_t>((1u << (BitCount & 7)) - 1);
}

// The bits of a byte from bit 0 up to and including Bit.
unsigned BitsUpTo(std::uint8_t Byte, std::int32_t Bit) { return Byte & (0xFFu >> (7 - (Bit & 7))); }

[[noreturn]] void RaiseInvalidBitCount(std::int32_t BitCount, std::int32_t ErrorCode) {
  throw EQDBException(ErrorCode, "Invalid number of bits = %d", {BitCount});
}

}  // namespace

void TQDBBitsArray::SetSize(std::int32_t n) {
  if (n < 0) RaiseInvalidBitCount(n, 10395);
  const std::int32_t oldBitCount = FBitCount;
  FBits.Resize(ByteCountOf(n));
  FBitCount = n;
  // Only a cut can drop set bits and needs a recount. Growth keeps the count, which relies on the
  // added bits being zero, among them the tail of the old last byte.
  if (n < oldBitCount) {
    if (n > 0) ClearBitsPastEnd(FBits.Data(), n);
    FNonZeroBitCount = CountSetBits(FBits.Data(), ByteCount());
  }
}

void TQDBBitsArray::CheckBitNo(std::int32_t BitNo, std::int32_t ErrorCode) const {
  if (BitNo < 0 || BitNo >= FBitCount)
    throw EQDBException(ErrorCode, "Invalid bit no = %d, number of bits = %d", {BitNo, FBitCount});
}

bool TQDBBitsArray::GetBit(std::int32_t BitNo) const {
  CheckBitNo(BitNo, 10394);
  return GetBufferBit(BitNo, FBits.Data());
}

void TQDBBitsArray::SetBit(std::int32_t BitNo, bool Value) {
  CheckBitNo(BitNo, 10395);
  // An unchanged bit has to return here, or the count below would move without a bit having
  // changed.
  if (GetBufferBit(BitNo, FBits.Data()) == Value) return;
  SetBufferBit(Value, BitNo, FBits.Data());
  FNonZeroBitCount += Value ? 1 : -1;
}

void TQDBBitsArray::SetAllBits() {
  if (FBitCount == 0) return;
  std::memset(FBits.Data(), 0xFF, static_cast<std::size_t>(ByteCount()));
  // The fill also set the unused tail of the last byte, which would break later counts.
  ClearBitsPastEnd(FBits.Data(), FBitCount);
  FNonZeroBitCount = FBitCount;
}

bool TQDBBitsArray::FindBit(bool Value, std::int32_t& BitNo) const {
  if (FBitCount == 0) return false;
  const std::int32_t found = ScanForward(0, Value);
  if (found < 0) return false;
  BitNo = found;
  return true;
}

bool TQDBBitsArray::Find(bool Restart, bool GoForward, std::int32_t CurBitNo, std::int32_t& FoundBitNo) const {
  std::int32_t found;
  if (GoForward) {
    // Added in 64 bits so that the largest CurBitNo does not overflow; a negative one starts at
    // bit 0.
    const std::int64_t from = Restart ? 0 : std::max<std::int64_t>(0, std::int64_t{CurBitNo} + 1);
    if (from >= FBitCount) return false;
    found = ScanForward(static_cast<std::int32_t>(from), true);
  } else {
    // A CurBitNo past the end starts at the last bit. An empty array gives -1 and is turned away
    // below, as the scan reads a byte at once.
    const std::int64_t from = Restart ? FBitCount - 1 : std::min<std::int64_t>(FBitCount - 1, std::int64_t{CurBitNo} - 1);
    if (from < 0) return false;
    found = ScanBackward(static_cast<std::int32_t>(from));
  }
  if (found < 0) return false;
  FoundBitNo = found;
  return true;
}

// Returns the first bit at or after From that equals Value, or -1. From must lie inside the array,
// because its byte is read before any bound is tested.
std::int32_t TQDBBitsArray::ScanForward(std::int32_t From, bool Value) const {
  const std::uint8_t* bits = FBits.Data();
  const std::int64_t byteCount = ByteCount();
  // Looking for a clear bit is looking for a set bit of the inverted bytes.
  const std::uint8_t flip = Value ? 0x00 : 0xFF;
  const std::uint64_t flipWord = Value ? 0 : ~std::uint64_t{0};
  std::int64_t at = From >> 3;
  // Drops the bits below From: for From = 10 the mask 0xFC leaves bits 10 to 15 of byte 1.
  unsigned byte = (bits[at] ^ flip) & (0xFFu << (From & 7)) & 0xFFu;
  while (byte == 0) {
    ++at;
    while (at + 8 <= byteCount && (LoadWord(bits + at) ^ flipWord) == 0) at += 8;
    if (at >= byteCount) return -1;
    byte = bits[at] ^ flip;
  }
  // An inverted last byte shows its bits past the end as found: they are not bits.
  const std::int64_t bitNo = at * 8 + std::countr_zero(byte);
  // With 10 bits, all set, a search for a clear bit sees byte 1 as 0xFC and arrives at bit 10,
  // which is outside and becomes -1.
  return bitNo < FBitCount ? static_cast<std::int32_t>(bitNo) : -1;
}

// Returns the last set bit at or before From, or -1; From must lie inside the array.
std::int32_t TQDBBitsArray::ScanBackward(std::int32_t From) const {
  const std::uint8_t* bits = FBits.Data();
  std::int64_t at = From >> 3;
  unsigned byte = BitsUpTo(bits[at], From);
  while (byte == 0) {
    while (at >= 8 && LoadWord(bits + at - 8) == 0) at -= 8;
    // The byte at this index has already been found empty, so index 0 means that nothing is left.
    // Otherwise the step down comes before the read.
    if (at == 0) return -1;
    byte = bits[--at];
  }
  // The highest set bit is wanted: 0x05 in byte 1 gives 8 + 3 - 1 = 10.
  return static_cast<std::int32_t>(at * 8 + std::bit_width(byte) - 1);
}

// Finds the set bit that has BitPosition set bits before it. With bits 1, 4 and 9 set, position 2
// passes the two in byte 0 and ends at bit 9.
std::int32_t TQDBBitsArray::GetBitNoByBitPosition(std::int32_t BitPosition) const {
  if (BitPosition < 0 || BitPosition >= FNonZeroBitCount)
    throw EQDBException(10428, "Invalid bit no = %d, number of bits = %d", {BitPosition, FNonZeroBitCount});
  if (AllBitsSet()) return BitPosition;
  const std::uint8_t* bits = FBits.Data();
  // Whole words, then whole bytes, are passed while their set bits do not reach the
  // wanted one; the invariant guarantees that it lies inside the array.
  std::int32_t before = BitPosition;
  std::int64_t at = 0;
  for (const std::int64_t byteCount = ByteCount(); at + 8 <= byteCount; at += 8) {
    const int count = std::popcount(LoadWord(bits + at));
    // An equal count is passed too, since the wanted bit is then the first set one further on.
    if (count > before) break;
    before -= count;
  }
  // No bound is tested here; the range check on BitPosition and an exact FNonZeroBitCount are what
  // end the loop.
  for (;; ++at) {
    const int count = std::popcount(bits[at]);
    if (count > before) break;
    before -= count;
  }
  unsigned byte = bits[at];
  for (; before > 0; --before) byte &= byte - 1;  // drops the lowest set bit
  return static_cast<std::int32_t>(at * 8 + std::countr_zero(byte));
}

std::int32_t TQDBBitsArray::GetBitPositionByBitNo(std::int32_t BitNo) const {
  CheckBitNo(BitNo, 10429);
  if (AllBitsSet()) return BitNo;
  const std::uint8_t* bits = FBits.Data();
  // Counts the set bits up to and including BitNo, less one. With bits 1, 4 and 9 set, bit 9 gives
  // 2 + 1 - 1 = 2. A clear bit gets the position of the nearest set bit below it, or -1 if there
  // is none.
  return CountSetBits(bits, BitNo >> 3) + std::popcount(BitsUpTo(bits[BitNo >> 3], BitNo)) - 1;
}

void TQDBBitsArray::SaveToStream(plat::TStream& Stream) const {
  WriteStreamExact(&FBitCount, sizeof FBitCount, Stream, 10398);
  WriteStreamExact(&FNonZeroBitCount, sizeof FNonZeroBitCount, Stream, 10427);
  // An empty array is stored as its two counts alone, and loading skips the bytes in the same way.
  if (FBitCount > 0) WriteStreamExact(FBits.Data(), static_cast<std::int32_t>(ByteCount()), Stream, 10400);
}

void TQDBBitsArray::LoadFromStream(plat::TStream& Stream) {
  std::int32_t bitCount;
  ReadStreamExact(&bitCount, sizeof bitCount, Stream, 10401);
  if (bitCount < 0) RaiseInvalidBitCount(bitCount, 10401);
  // The stored set-bit count is passed over: the bits are counted afresh.
  std::int32_t storedSetBitCount;
  ReadStreamExact(&storedSetBitCount, sizeof storedSetBitCount, Stream, 10426);
  const std::int64_t byteCount = ByteCountOf(bitCount);
  // A damaged count must not claim memory for bytes that are not there.
  const std::int64_t position = Stream.Position();
  const std::int64_t size = Stream.Size();
  if (size - position < byteCount)
    RaiseShortRead(10402, position, size, static_cast<std::int32_t>(byteCount),
                   static_cast<std::int32_t>(std::max<std::int64_t>(size - position, 0)));
  // The bits are read into a block of their own and the members change only after the last read,
  // so a failed load leaves the array as it was.
  TQDBMemoryBlock bits(byteCount);
  if (bitCount > 0) {
    ReadStreamExact(bits.Data(), static_cast<std::int32_t>(byteCount), Stream, 10402);
    // Stray bits past the end in the stored bytes must go before the recount, or they would be
    // counted as set.
    ClearBitsPastEnd(bits.Data(), bitCount);
  }
  FBits = std::move(bits);
  FBitCount = bitCount;
  FNonZeroBitCount = CountSetBits(FBits.Data(), byteCount);
}

}  // namespace qdb
