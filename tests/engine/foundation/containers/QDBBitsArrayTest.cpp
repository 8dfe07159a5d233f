/*
 * Pins down the bit array's numbering, searches, error codes and stream form. Several tests start
 * from the ten-bit array of MakeTenBits and compare what Saved returns with a byte string written
 * out by hand. Stream failures are provoked by strings that end early or by FullStream, which runs
 * out of room, while WatchedStream samples the engine's memory use during a load. The oracle test
 * then checks rank, select and the searches on random contents against a plain vector.
 */
#include "engine/foundation/containers/QDBBitsArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/containers/BufferBits.h"
#include "engine/foundation/memory/QDBMemoryManager.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/StringStream.h"

namespace qdb {
namespace {

using namespace std::string_literals;
using test::StringStream;

// Bits 3 and 9 of ten, and their stream form.
const std::string kTenBitsStream = "\x0A\0\0\0\x02\0\0\0\x08\x02"s;

void MakeTenBits(TQDBBitsArray& bits) {
  bits.SetSize(10);
  bits.SetBit(3, true);
  bits.SetBit(9, true);
}

std::string Saved(const TQDBBitsArray& bits) {
  StringStream stream;
  bits.SaveToStream(stream);
  return stream.Data;
}

// Positions count the set bits from 0. The position of a bit number is the number of set bits up
// to and including it, less one: clear bit 5 has only bit 3 at or below it and gives 0, and bit 0
// has none and gives -1.
TEST(TQDBBitsArray, RankAndSelectOfTenBits) {
  TQDBBitsArray bits;
  MakeTenBits(bits);
  bits.SetBit(9, true);  // writing the present value changes nothing
  EXPECT_EQ(bits.NonZeroBitCount(), 2);
  EXPECT_EQ(bits.GetBitNoByBitPosition(0), 3);
  EXPECT_EQ(bits.GetBitNoByBitPosition(1), 9);
  EXPECT_EQ(bits.GetBitPositionByBitNo(9), 1);
  EXPECT_EQ(bits.GetBitPositionByBitNo(5), 0);
  EXPECT_EQ(bits.GetBitPositionByBitNo(0), -1);
}

TEST(TQDBBitsArray, TenBitStreamExampleRoundTripsByteForByte) {
  TQDBBitsArray bits;
  MakeTenBits(bits);
  EXPECT_EQ(Saved(bits), kTenBitsStream);

  StringStream stream(kTenBitsStream);
  TQDBBitsArray loaded;
  loaded.LoadFromStream(stream);
  // Four bytes of size, four of set-bit count, then two bytes for ten bits. Bit 3 is 0x08 in the
  // first byte and bit 9 is 0x02 in the second, so the lowest bit of a byte comes first.
  EXPECT_EQ(stream.Pos, 10);
  EXPECT_EQ(loaded.Size(), 10);
  EXPECT_EQ(loaded.NonZeroBitCount(), 2);
  EXPECT_EQ(Saved(loaded), kTenBitsStream);

  TQDBBitsArray empty;
  EXPECT_EQ(Saved(empty), std::string(8, '\0'));
}

// Bits dropped by a shrink must not come back when the array grows again over the same byte, and
// the set-bit count has to follow both changes.
TEST(TQDBBitsArray, ResizingClearsTheBitsPastTheEnd) {
  TQDBBitsArray bits;
  bits.SetSize(5);
  bits.SetAllBits();
  // Bits 5 to 7 share the first byte with the five set ones, so they show whether SetAllBits or
  // the growth left stray bits there.
  bits.SetSize(12);
  EXPECT_EQ(bits.NonZeroBitCount(), 5);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(bits.GetBit(i), i < 5) << i;

  bits.SetSize(0);
  bits.SetSize(16);
  for (int i : {0, 2, 3, 5, 7, 8, 11, 14, 15}) bits.SetBit(i, true);
  EXPECT_EQ(bits.NonZeroBitCount(), 9);
  // Of the nine set bits only 0, 2 and 3 lie below 4. After growing back to 16 the rank of bit 15
  // is therefore 2, the position of the third set bit.
  bits.SetSize(4);
  EXPECT_EQ(bits.NonZeroBitCount(), 3);
  bits.SetSize(16);
  EXPECT_EQ(bits.NonZeroBitCount(), 3);
  EXPECT_EQ(bits.GetBitPositionByBitNo(15), 2);
  bits.SetSize(0);
  EXPECT_EQ(bits.NonZeroBitCount(), 0);
  EXPECT_EQ(Saved(bits), std::string(8, '\0'));
}

// Find takes a flag to ignore the start number, a flag for the direction (true is upwards), the
// start and the result. The start itself is not examined: upwards from 3 finds 9, not 3. With the
// first flag set, the search begins at the end of the array that suits the direction.
TEST(TQDBBitsArray, FindsSetAndClearBits) {
  TQDBBitsArray bits;
  std::int32_t found = -7;
  EXPECT_FALSE(bits.FindBit(true, found));
  EXPECT_FALSE(bits.Find(true, true, 0, found));
  EXPECT_FALSE(bits.Find(true, false, 0, found));

  MakeTenBits(bits);
  EXPECT_FALSE(bits.Find(false, false, 0, found));
  EXPECT_FALSE(bits.Find(false, true, 9, found));
  EXPECT_FALSE(bits.Find(false, false, 3, found));
  // A search that fails leaves the result variable alone, so the -7 from the start is still there
  // after six misses.
  EXPECT_EQ(found, -7);
  EXPECT_TRUE(bits.Find(false, false, 9, found));
  EXPECT_EQ(found, 3);
  EXPECT_TRUE(bits.Find(false, true, 3, found));
  EXPECT_EQ(found, 9);
  EXPECT_TRUE(bits.Find(true, false, 3, found));
  EXPECT_EQ(found, 9);
  EXPECT_TRUE(bits.Find(true, true, 9, found));
  EXPECT_EQ(found, 3);
  EXPECT_TRUE(bits.FindBit(false, found));
  EXPECT_EQ(found, 0);

  // The clear bits past the end of the last byte are no bits of the array.
  bits.SetAllBits();
  EXPECT_FALSE(bits.FindBit(false, found));
  // Bit 8 lies in the partly used last byte, so a real clear bit there must be found although the
  // unused ones beside it are ignored.
  bits.SetBit(8, false);
  EXPECT_TRUE(bits.FindBit(false, found));
  EXPECT_EQ(found, 8);
}

// The position lookup reports the number of set bits as its bound, here 2, whereas the other
// lookups report the array size. SetSize shares code 10395 with SetBit, and only the text tells
// them apart.
TEST(TQDBBitsArray, OutOfRangeBitsAreRefused) {
  TQDBBitsArray bits;
  MakeTenBits(bits);
  EXPECT_QDB_ERROR(bits.GetBit(10), 10394, "Invalid bit no = 10, number of bits = 10 - Native error: 10394");
  EXPECT_QDB_ERROR(bits.GetBit(-1), 10394, "Invalid bit no = -1, number of bits = 10 - Native error: 10394");
  EXPECT_QDB_ERROR(bits.SetBit(10, true), 10395, "Invalid bit no = 10, number of bits = 10 - Native error: 10395");
  EXPECT_QDB_ERROR(bits.GetBitNoByBitPosition(2), 10428,
                   "Invalid bit no = 2, number of bits = 2 - Native error: 10428");
  EXPECT_QDB_ERROR(bits.GetBitNoByBitPosition(-1), 10428,
                   "Invalid bit no = -1, number of bits = 2 - Native error: 10428");
  EXPECT_QDB_ERROR(bits.GetBitPositionByBitNo(10), 10429,
                   "Invalid bit no = 10, number of bits = 10 - Native error: 10429");
  EXPECT_QDB_ERROR(bits.SetSize(-3), 10395, "Invalid number of bits = -3 - Native error: 10395");
  EXPECT_EQ(bits.Size(), 10);
}

struct LoadCase {
  const char* Name;
  std::string Stream;
  std::int32_t Size;
  std::int32_t NonZeroBitCount;
  std::string SavedAgain;
};

// The stored set-bit count is not believed: 7 becomes 2. In the second case 0xFE sets bits 9 to
// 15, of which only bit 9 is inside the array, so saving again writes 0x02.
TEST(TQDBBitsArray, LoadingTrustsOnlyTheBits) {
  const LoadCase cases[] = {
      {"a wrong set-bit count is recounted", "\x0A\0\0\0\x07\0\0\0\x08\x02"s, 10, 2, kTenBitsStream},
      {"bits past the end are cleared", "\x0A\0\0\0\x02\0\0\0\x08\xFE"s, 10, 2, kTenBitsStream},
      {"an empty array has no bytes", "\0\0\0\0\x05\0\0\0"s, 0, 0, std::string(8, '\0')},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StringStream stream(c.Stream);
    TQDBBitsArray bits;
    bits.LoadFromStream(stream);
    EXPECT_EQ(bits.Size(), c.Size);
    EXPECT_EQ(bits.NonZeroBitCount(), c.NonZeroBitCount);
    EXPECT_EQ(Saved(bits), c.SavedAgain);
  }
}

struct StreamErrorCase {
  std::string Stream;
  std::int32_t Code;
  std::string Message;
};

// The code tells which element could not be read: 10401 for the size, 10426 for the set-bit count,
// 10402 for the bits. A negative size gets the size's code too, with its own text. The three-bit
// array must come through unchanged, so a load may not alter it before the whole stream has been
// read.
TEST(TQDBBitsArray, FailedLoadRaisesAndKeepsTheArray) {
  const StreamErrorCase cases[] = {
      {"\xFF\xFF\xFF\xFF\0\0\0\0"s, 10401, "Invalid number of bits = -1 - Native error: 10401"},
      {"\x0A\0"s, 10401,
       "Cannot read from stream. Position = 0, Stream size = 2, Block size = 4, Bytes Read = 2 - Native error: 10401"},
      {"\x0A\0\0\0\x02\0"s, 10426,
       "Cannot read from stream. Position = 4, Stream size = 6, Block size = 4, Bytes Read = 2 - Native error: 10426"},
      {"\x0A\0\0\0\x02\0\0\0\x08"s, 10402,
       "Cannot read from stream. Position = 8, Stream size = 9, Block size = 2, Bytes Read = 1 - Native error: 10402"},
  };
  for (const StreamErrorCase& c : cases) {
    SCOPED_TRACE(c.Message);
    TQDBBitsArray bits;
    bits.SetSize(3);
    bits.SetBit(1, true);
    StringStream stream(c.Stream);
    EXPECT_QDB_ERROR(bits.LoadFromStream(stream), c.Code, c.Message);
    EXPECT_EQ(bits.Size(), 3);
    EXPECT_EQ(bits.NonZeroBitCount(), 1);
    EXPECT_TRUE(bits.GetBit(1));
  }
}

// A stream that notes the most engine memory in use whenever it is read.
class WatchedStream : public StringStream {
public:
  using StringStream::StringStream;
  std::int32_t Read(void* Buffer, std::int32_t Count) override {
    // Sampled before the bytes are delivered, so a buffer allocated for this very read is already
    // counted.
    PeakAllocated = std::max(PeakAllocated, MemoryManager.TotalMemAllocated());
    return StringStream::Read(Buffer, Count);
  }
  std::int64_t PeakAllocated = 0;
};

// A damaged bit count must not claim memory for bytes that the stream does not hold.
TEST(TQDBBitsArray, AHugeBitCountFailsBeforeTakingMemory) {
  const std::int64_t before = MemoryManager.TotalMemAllocated();
  // The size is 0x7FFFFFFF bits, which needs 268435456 bytes, but the stream holds one. The error
  // still names the full block size, while the memory in use during the reads must stay less than
  // 1 MiB above the start.
  WatchedStream stream("\xFF\xFF\xFF\x7F\x01\0\0\0\x01"s);
  TQDBBitsArray bits;
  EXPECT_QDB_ERROR(bits.LoadFromStream(stream), 10402,
                   "Cannot read from stream. Position = 8, Stream size = 9, Block size = 268435456, Bytes Read = 1"
                   " - Native error: 10402");
  EXPECT_LT(stream.PeakAllocated - before, 1 << 20);
  EXPECT_EQ(bits.Size(), 0);
}

// A stream that takes bytes until it holds Capacity of them.
class FullStream : public StringStream {
public:
  explicit FullStream(std::int32_t capacity) : Capacity(capacity) {}
  std::int32_t Write(const void* Buffer, std::int32_t Count) override {
    // The room left is worked out anew for each write because Pos has moved on. With a capacity of
    // 6 the first four-byte write fits and the second finds room for 2.
    MaxTransfer = Capacity - static_cast<std::int32_t>(Pos);
    return StringStream::Write(Buffer, Count);
  }
  std::int32_t Capacity;
};

struct WriteErrorCase {
  std::int32_t Capacity;
  std::int32_t Code;
  std::string Message;
};

// The capacities 2, 6 and 9 end inside the size, the set-bit count and the bits in turn. Each
// element has its own write code, different from its read code.
TEST(TQDBBitsArray, ShortWritesRaiseWithTheElementsCode) {
  TQDBBitsArray bits;
  MakeTenBits(bits);
  const WriteErrorCase cases[] = {
      {2, 10398,
       "Cannot write to stream. Position = 0, Stream size = 2, Block size = 4, Bytes Write = 2 - Native error: 10398"},
      {6, 10427,
       "Cannot write to stream. Position = 4, Stream size = 6, Block size = 4, Bytes Write = 2 - Native error: 10427"},
      {9, 10400,
       "Cannot write to stream. Position = 8, Stream size = 9, Block size = 2, Bytes Write = 1 - Native error: 10400"},
  };
  for (const WriteErrorCase& c : cases) {
    SCOPED_TRACE(c.Message);
    FullStream stream(c.Capacity);
    EXPECT_QDB_ERROR(bits.SaveToStream(stream), c.Code, c.Message);
  }
}

// Rank, select and the searches against a plain vector of bools.
TEST(TQDBBitsArray, AgreesWithABruteForceOracle) {
  std::mt19937 random(7);
  // The sizes lie on and beside multiples of 8 and 64, where a slip in byte or word arithmetic
  // would show. Densities 0 and 1 give arrays with no set bit and no clear bit.
  for (std::int32_t size : {1, 7, 8, 9, 63, 64, 65, 130, 1000, 4099}) {
    for (double density : {0.0, 0.03, 0.5, 0.97, 1.0}) {
      SCOPED_TRACE(testing::Message() << size << " bits, density " << density);
      std::bernoulli_distribution isSet(density);
      std::vector<bool> oracle(size);
      TQDBBitsArray bits;
      bits.SetSize(size);
      for (std::int32_t i = 0; i < size; ++i) {
        oracle[i] = isSet(random);
        bits.SetBit(i, oracle[i]);
      }
      std::vector<std::int32_t> setBits;
      for (std::int32_t i = 0; i < size; ++i)
        if (oracle[i]) setBits.push_back(i);
      ASSERT_EQ(bits.NonZeroBitCount(), static_cast<std::int32_t>(setBits.size()));

      // Starting at -1 makes the running count equal the expected rank, including the -1 before
      // the first set bit.
      std::int32_t rank = -1;
      for (std::int32_t i = 0; i < size; ++i) {
        rank += oracle[i];
        ASSERT_EQ(bits.GetBitPositionByBitNo(i), rank) << "rank of " << i;
      }
      for (std::size_t p = 0; p < setBits.size(); ++p)
        ASSERT_EQ(bits.GetBitNoByBitPosition(static_cast<std::int32_t>(p)), setBits[p]) << "select " << p;

      // The starts run one past both ends: upwards from -1 must reach bit 0, and downwards from
      // size must reach the last bit.
      for (std::int32_t i = -1; i <= size; ++i) {
        std::int32_t next = -1, previous = -1, found = -1;
        for (std::int32_t j = i + 1; j < size && next < 0; ++j)
          if (oracle[j]) next = j;
        for (std::int32_t j = std::min(i - 1, size - 1); j >= 0 && previous < 0; --j)
          if (oracle[j]) previous = j;
        // Reset before each search, since a miss leaves it untouched; comparing it with next or
        // previous then covers hits and misses alike.
        found = -1;
        ASSERT_EQ(bits.Find(false, true, i, found), next >= 0) << "after " << i;
        ASSERT_EQ(found, next);
        found = -1;
        ASSERT_EQ(bits.Find(false, false, i, found), previous >= 0) << "before " << i;
        ASSERT_EQ(found, previous);
      }
      for (bool value : {false, true}) {
        std::int32_t first = -1, found = -1;
        for (std::int32_t j = 0; j < size && first < 0; ++j)
          if (oracle[j] == value) first = j;
        ASSERT_EQ(bits.FindBit(value, found), first >= 0);
        ASSERT_EQ(found, first);
      }
    }
  }
}

// Bit n is in byte n / 8 under the mask 1 << n % 8. Clearing bit 9 takes 0x02 out of 0xFF and
// leaves 0xFD, and setting bit 15, already set, changes nothing.
TEST(BufferBits, ReadAndWriteOneBitOfAByte) {
  std::uint8_t buffer[2] = {0x00, 0xFF};
  SetBufferBit(true, 3, buffer);
  SetBufferBit(false, 9, buffer);
  SetBufferBit(true, 15, buffer);
  EXPECT_EQ(buffer[0], 0x08);
  EXPECT_EQ(buffer[1], 0xFD);
  EXPECT_TRUE(GetBufferBit(3, buffer));
  EXPECT_FALSE(GetBufferBit(9, buffer));
  EXPECT_TRUE(GetBufferBit(10, buffer));
}

}  // namespace
}  // namespace qdb
