/*
 * Checks a stream that stores one value as a chain of separately compressed blocks, or as raw
 * bytes, inside a region of another stream. Tests build a descriptor, open the stream over a
 * holding stream, write to it, and compare contents, sizes and block counts with expected values.
 * Damage tests edit the holding bytes directly and then open the value again with a saved
 * descriptor, because a stream that is already open keeps the headers it has loaded. Tests of
 * failing writes and cuts use a temporary file instead of memory, so that faults can be set on the
 * system calls underneath. Many tests end by opening the value once more from the holding stream
 * and the current descriptor, which shows that the two agree.
 */
#include "engine/foundation/compression/QDBCompressedBLOBStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/streams/QDBCRC32.h"
#include "engine/foundation/streams/QDBFileStream.h"
#include "engine/foundation/streams/QDBMemoryStream.h"
#include "platform/rtl/Format.h"
#include "platform/os/OSError.h"
#include "tests/support/ExpandingBZip2Block.h"
#include "tests/support/FileFaults.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/RecipeText.h"
#include "tests/support/StreamContent.h"

namespace qdb {
namespace {

using test::FileFaults;
using test::RecipeText;
using test::StreamContent;

// Three 4-byte fields and one 8-byte field make 20 bytes. Being a literal, it doesn't follow a
// change of the stored layout; the offset checks would fail instead.
constexpr std::int32_t kHeaderSize = 20;

// The start of 0 suits tests whose holding stream is empty. Tests built on TValue need At() as
// well, since their region begins after a prefix.
TQDBBLOBDescriptor Descriptor(TQDBCompressionAlgorithm algorithm, std::int32_t blockSize, std::uint8_t mode = 1,
                              std::int64_t start = 0) {
  TQDBBLOBDescriptor d;
  d.BlockSize = blockSize;
  d.StartPosition = start;
  d.CompressionAlgorithm = algorithm;
  d.CompressionMode = mode;
  return d;
}

// The whole value, read from its start a block at a time (every read decompresses
// the blocks it touches); the position ends at the end.
std::string Content(TQDBCompressedBLOBStream& s) {
  // Callers rely on the final position: several append right after calling this, without a seek of
  // their own.
  std::string bytes;
  s.SetPosition(0);
  // The lower limit of 4096 keeps the chunk from being empty when the block size is 0, as it can
  // be for a raw value. An empty chunk would end the loop at once and make every value look empty.
  std::string chunk(std::max(s.BlockSize(), 4096), '\0');
  for (std::int32_t n; (n = s.Read(chunk.data(), static_cast<std::int32_t>(chunk.size()))) > 0;) bytes.append(chunk, 0, n);
  return bytes;
}

// A failed ASSERT in a helper leaves only the helper, so the calling test goes on after a short
// write. Errors thrown by the stream pass through to the caller.
void Write(TQDBCompressedBLOBStream& s, const std::string& bytes) {
  ASSERT_EQ(s.Write(bytes.data(), static_cast<std::int32_t>(bytes.size())), static_cast<std::int32_t>(bytes.size()));
}

// A holding stream in memory with a value in it, and the stream over that value.
struct TValue {
  // The prefix goes in before the stream is opened, because a region may not start past the end of
  // the holding stream. With it in place, kStart is exactly the end, where a new value can be
  // added.
  explicit TValue(const TQDBBLOBDescriptor& descriptor, bool create = true, bool repair = false) {
    holding.WriteBuffer(kPrefix, sizeof kPrefix - 1);
    Open(descriptor, create, repair);
  }
  // The new stream is constructed before the old one is released. If the constructor throws, the
  // assignment doesn't happen and the former stream stays in place, so a test can expect an error
  // here and then call Open again.
  void Open(const TQDBBLOBDescriptor& descriptor, bool create = false, bool repair = false) {
    stream = std::make_unique<TQDBCompressedBLOBStream>(holding, descriptor, create, repair);
  }
  // The holding stream's bytes, for changes behind the stream's back.
  std::string Bytes() { return StreamContent(holding); }
  // Emptying first matters when the new bytes are fewer than the old ones; otherwise the old tail
  // would remain behind them. The open stream isn't told, so a test has to call Open before the
  // change counts.
  void SetBytes(const std::string& bytes) {
    holding.SetSize(0);
    holding.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  }
  // The position counts from the start of the holding stream, not of the region, so the first
  // header is at kStart. Nothing checks the range: at least 20 bytes must follow the position.
  TQDBCompressedStreamBlockHeader Header(std::int64_t at) {
    TQDBCompressedStreamBlockHeader header;
    header.LoadFrom(reinterpret_cast<const std::uint8_t*>(Bytes().data()) + at);
    return header;
  }
  // Replaces the header bytes in a copy and writes the whole copy back, so the length and all
  // other bytes stay as they were.
  void SetHeader(std::int64_t at, const TQDBCompressedStreamBlockHeader& header) {
    std::string bytes = Bytes();
    header.SaveTo(reinterpret_cast<std::uint8_t*>(bytes.data()) + at);
    SetBytes(bytes);
  }

  // Bytes before the region, which the stream must leave alone.
  static constexpr char kPrefix[] = "prefix!";
  // Leaves out the terminating zero: 8 array elements minus 1 gives 7.
  static constexpr std::int64_t kStart = sizeof kPrefix - 1;
  // Declared before the stream that refers to it, so it is destroyed after that stream.
  TQDBMemoryStream holding;
  std::unique_ptr<TQDBCompressedBLOBStream> stream;
};

// Moves a descriptor's region behind the prefix that TValue writes; with a start of 0 the value
// would lie over the prefix.
TQDBBLOBDescriptor At(TQDBBLOBDescriptor d) {
  d.StartPosition = TValue::kStart;
  return d;
}

// Random writes, seeks past the end, reads and size changes, each checked against a
// plain string; then the value is opened again from a copy of the holding bytes.
void RunAgainstReferenceModel(TQDBCompressionAlgorithm algorithm, std::int32_t blockSize, int operations,
                              unsigned seed) {
  TValue value(At(Descriptor(algorithm, blockSize)));
  TQDBCompressedBLOBStream& s = *value.stream;
  // A raw value has no blocks; its sizes are scaled like those of the engine's default.
  const std::int32_t block = s.BlockSize() > 0 ? s.BlockSize() : TQDBStream::kDefaultBlockSize;
  // Long enough for every slice taken below. With blocks of 1000 a slice starts at 999 at most and
  // is at most 2500 long, so it ends by 3499, within the 4010 characters asked for.
  const std::string text = RecipeText(4 * block + 10, seed);
  std::mt19937 random(seed);
  std::string model;
  std::int64_t position = 0;
  auto size = [&] { return static_cast<std::int64_t>(model.size()); };
  // Mostly small transfers, some across several blocks.
  auto amount = [&] {
    // With blocks of 1000 this gives up to 2500 bytes about one time in four and up to 125
    // otherwise. The limit itself can be drawn, and so can 0, so empty reads and writes occur too.
    const std::int32_t limit = random() % 4 == 0 ? block * 5 / 2 : block / 8;
    return static_cast<std::int32_t>(random() % (limit + 1));
  };
  for (int i = 0; i < operations; ++i) {
    SCOPED_TRACE(testing::Message() << "operation " << i);
    switch (random() % 5) {
      case 0:
      case 1: {  // write, with random bytes now and then
        // Slices of the recipe text start anywhere in its first block, so successive writes differ
        // in content as well as in length.
        std::string bytes = text.substr(random() % block, amount());
        if (random() % 4 == 0)
          for (char& c : bytes) c = static_cast<char>(random());
        const std::int32_t written = s.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        // A refused write returns 0 without an error and leaves the position and the model alone.
        // At the end or beyond it, a compressed value takes the bytes just as a raw one does.
        if (algorithm != acaNone && position < size()) {
          ASSERT_EQ(written, 0);  // only the end of a compressed value grows
        } else {
          ASSERT_EQ(written, static_cast<std::int32_t>(bytes.size()));
          // The gap between the old end and the position becomes zeros. This happens even if the
          // drawn write is empty: at position 1200 in a value of 1000 bytes, the size is then
          // expected to be 1200.
          if (position > size()) model.resize(position, '\0');
          model.replace(position, bytes.size(), bytes);
          position += bytes.size();
        }
        break;
      }
      case 2:  // seek, also past the end
        // Reaches from the start to one block past the end. Such a seek is legal and doesn't
        // change the size; only a later write does.
        position = random() % (size() + block + 1);
        ASSERT_EQ(s.Seek(position, plat::TSeekOrigin::soBeginning), position);
        break;
      case 3: {  // read
        std::string bytes(amount(), '\0');
        const std::int32_t read = s.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        // Past the end the difference is negative and becomes 0; near the end it is the bytes that
        // are left. At position 950 of 1000, a request for 125 must return 50.
        const std::int64_t expected = std::clamp<std::int64_t>(size() - position, 0, bytes.size());
        ASSERT_EQ(read, expected);
        // The minimum is needed because substr throws when its start lies beyond the string, as it
        // would after a seek past the end. Comparing inside ASSERT_TRUE keeps binary data out of
        // the failure message.
        ASSERT_TRUE(bytes.substr(0, read) == model.substr(std::min(position, size()), read));
        position += read;
        break;
      }
      default: {  // size change
        // Anything from 0 to two blocks more than the present size, so both cutting and growing
        // occur, and now and then no change.
        const std::int64_t newSize = random() % (size() + block * 2 + 1);
        s.SetSize(newSize);
        if (algorithm != acaNone && newSize > size()) position = newSize;  // growing moves to the end
        model.resize(newSize, '\0');
        // Cutting pulls a position beyond the new end back to it, for raw and compressed values
        // alike. A raw value that grows keeps its position unless it was beyond the new end.
        position = std::min(position, newSize);
      }
    }
    // Checked after every operation, refused writes included, so the trace names the first step at
    // which stream and model part. The descriptor must follow the size at once, since callers save
    // it for the next open.
    ASSERT_EQ(s.Position(), position);
    ASSERT_EQ(s.Size(), size());
    ASSERT_EQ(s.BLOBDescriptor().UncompressedSize, size());
  }
  ASSERT_TRUE(Content(s) == model);
  if (algorithm != acaNone) {
    // Rounds up, since only the last block may be partly filled: 2001 bytes in blocks of 1000 give
    // (2001 + 999) / 1000 = 3, and an empty value gives 0.
    EXPECT_EQ(s.BLOBDescriptor().NumBlocks, (size() + block - 1) / block);
  }
  EXPECT_EQ(value.Bytes().substr(0, TValue::kStart), TValue::kPrefix);

  // The second stream gets its own copy of the bytes, so it can rely only on what was stored and
  // on the descriptor, not on anything the first stream holds in memory.
  TQDBMemoryStream copy;
  const std::string bytes = value.Bytes();
  copy.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  TQDBCompressedBLOBStream reopened(copy, s.BLOBDescriptor(), false, false);
  EXPECT_EQ(reopened.Size(), size());
  EXPECT_TRUE(Content(reopened) == model);
}

class ReferenceModelTest : public ::testing::TestWithParam<TQDBCompressionAlgorithm> {};

// Adding the algorithm to the seed gives each algorithm its own sequence of operations, and the
// same one on each run.
TEST_P(ReferenceModelTest, SmallBlocks) { RunAgainstReferenceModel(GetParam(), 1000, 150, 1 + GetParam()); }

// A block size of 0 lets the stream choose by the mode, which is 1 here; for a compressed value
// that is 524288 bytes, so single transfers can exceed a megabyte.
TEST_P(ReferenceModelTest, DefaultBlockSize) { RunAgainstReferenceModel(GetParam(), 0, 25, 10 + GetParam()); }

INSTANTIATE_TEST_SUITE_P(TQDBCompressedBLOBStream, ReferenceModelTest,
                         ::testing::Values(acaNone, acaZLIB, acaBZIP, acaPPM),
                         [](const auto& info) { return std::string(CompressionAlgorithmNames[info.param]); });

TEST(TQDBCompressedBLOBStream, BlockSizeByModeWhenCreated) {
  // Both ends of each group of modes: 0 gives 100 KB, 1 to 3 give 512 KB, 4 to 6 give 1 MB and 7
  // to 9 give 1.5 MB.
  const std::pair<int, std::int32_t> sizes[] = {{0, 102400},   {1, 524288},   {3, 524288},   {4, 1048576},
                                                {6, 1048576}, {7, 1572864}, {9, 1572864}};
  for (auto [mode, size] : sizes) {
    TValue value(At(Descriptor(acaZLIB, 0, static_cast<std::uint8_t>(mode))));
    EXPECT_EQ(value.stream->BlockSize(), size) << "mode " << mode;
    // The chosen size must reach the descriptor too. A later open takes the size from there and
    // refuses 0.
    EXPECT_EQ(value.stream->BLOBDescriptor().BlockSize, size) << "mode " << mode;
  }
  // An existing value has its block size; none is no block size at all.
  TValue value(At(Descriptor(acaZLIB, 100)));
  for (std::int32_t bad : {0, -5}) {
    TQDBBLOBDescriptor d = At(Descriptor(acaZLIB, bad));
    EXPECT_QDB_ERROR(value.Open(d), 10084, plat::Format("Stream block size = %d is not allowed - Native error: 10084", {bad}));
  }
  // Creating replaces only a size of 0 by the one for the mode; a negative size is an error even
  // then.
  EXPECT_QDB_ERROR(value.Open(At(Descriptor(acaPPM, -1)), true), 10084,
                   "Stream block size = -1 is not allowed - Native error: 10084");
}

TEST(TQDBCompressedBLOBStream, BlocksFillUpAndAppendsRewriteOnlyTheLastBlock) {
  TValue value(At(Descriptor(acaZLIB, 100)));
  TQDBCompressedBLOBStream& s = *value.stream;
  Write(s, "0123456789");
  Write(s, "abcdefghij");
  // One block of 20 bytes, rewritten in place at the region's start.
  EXPECT_EQ(s.BLOBDescriptor().NumBlocks, 1);
  // The header shows the merged block: 20 bytes and a checksum over the uncompressed text of both
  // writes. The offset counts from the start of this header, so it covers the header as well as
  // the data.
  TQDBCompressedStreamBlockHeader first = value.Header(TValue::kStart);
  EXPECT_EQ(first.UncompressedSize, 20);
  EXPECT_EQ(first.Crc32, CalcCRC32(0, "0123456789abcdefghij", 20));
  EXPECT_EQ(first.OffsetToNextHeader, kHeaderSize + first.CompressedSize);

  const std::string more = RecipeText(280, 3);
  // The first 80 bytes fill block 0 and the other 200 make two full blocks. The single byte
  // written next finds no room and starts a fourth.
  Write(s, more);
  EXPECT_EQ(s.Size(), 300);
  EXPECT_EQ(s.BLOBDescriptor().NumBlocks, 3);
  Write(s, "!");
  EXPECT_EQ(s.BLOBDescriptor().NumBlocks, 4);
  // The blocks lie back to back; each but the last holds 100 bytes.
  std::int64_t at = TValue::kStart;
  for (int i = 0; i < 4; ++i) {
    const TQDBCompressedStreamBlockHeader header = value.Header(at);
    EXPECT_EQ(header.UncompressedSize, i < 3 ? 100 : 1) << "block " << i;
    at += header.OffsetToNextHeader;
  }
  // Following the offsets from header to header has to end exactly at the end of the holding
  // stream, which rules out gaps and leftovers.
  EXPECT_EQ(at, value.holding.Size());
  EXPECT_TRUE(Content(s) == "0123456789abcdefghij" + more + "!");
  EXPECT_GT(s.CompressionRate(), 0);
  // The compressed size equals the whole holding stream here, so it includes the 7 prefix bytes.
  EXPECT_EQ(s.CompressedSize(), value.holding.Size());
}

TEST(TQDBCompressedBLOBStream, OnlyARawValueCanBeOverwritten) {
  for (TQDBCompressionAlgorithm algorithm : {acaZLIB, acaNone}) {
    TValue value(At(Descriptor(algorithm, 100)));
    TQDBCompressedBLOBStream& s = *value.stream;
    Write(s, "0123456789");
    s.SetPosition(5);
    const std::int32_t written = s.Write("xyz", 3);
    if (algorithm == acaNone) {
      EXPECT_EQ(written, 3);
      EXPECT_EQ(Content(s), "01234xyz89");
      EXPECT_EQ(s.CompressionRate(), 0);
    } else {
      EXPECT_EQ(written, 0);
      // The position must stay at 5, so a caller can tell from the result of 0 that nothing moved.
      EXPECT_EQ(s.Position(), 5);
      EXPECT_EQ(Content(s), "0123456789");
    }
  }
}

TEST(TQDBCompressedBLOBStream, WritingPastTheEndFillsTheGapWithZeros) {
  for (TQDBCompressionAlgorithm algorithm : {acaPPM, acaNone}) {
    TValue value(At(Descriptor(algorithm, 64)));
    TQDBCompressedBLOBStream& s = *value.stream;
    EXPECT_EQ(s.CompressionRate(), 0);
    EXPECT_EQ(s.Seek(100, plat::TSeekOrigin::soBeginning), 100);
    // Beyond the end there is nothing to copy, so the null buffer isn't touched.
    EXPECT_EQ(s.Read(nullptr, 10), 0);
    Write(s, "Z");
    EXPECT_EQ(s.Size(), 101);
    EXPECT_EQ(s.Position(), 101);
    // For the compressed value the 100 zeros and the Z make 101 bytes in two blocks, of 64 and 37.
    // The expected string is built by length because a literal would stop at the first zero.
    EXPECT_EQ(Content(s), std::string(100, '\0') + "Z");
  }
}

TEST(TQDBCompressedBLOBStream, SizeChangesMoveThePosition) {
  TValue value(At(Descriptor(acaBZIP, 100)));
  TQDBCompressedBLOBStream& s = *value.stream;
  Write(s, RecipeText(250, 4));
  s.SetPosition(10);
  s.SetSize(400);  // growing stands at the new end
  EXPECT_EQ(s.Position(), 400);
  EXPECT_EQ(s.BLOBDescriptor().NumBlocks, 4);
  s.SetSize(120);  // shrinking below the position moves it to the new end
  EXPECT_EQ(s.Position(), 120);
  // From 120 this would lead to -380; the stream stops at 0 instead of raising. The next seek
  // counts back from the end, 120 - 20 = 100.
  EXPECT_EQ(s.Seek(-500, plat::TSeekOrigin::soCurrent), 0);
  EXPECT_EQ(s.Seek(-20, plat::TSeekOrigin::soEnd), 100);
  // A negative size is taken as 0.
  s.SetSize(-3);
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.BLOBDescriptor().NumBlocks, 0);
}

TEST(TQDBCompressedBLOBStream, CuttingRewritesOnlyAPartialLastBlock) {
  TValue value(At(Descriptor(acaZLIB, 100)));
  TQDBCompressedBLOBStream& s = *value.stream;
  const std::string text = RecipeText(250, 5);
  Write(s, text);
  // Taken before the cut and still valid afterwards, because block 0 stays whole and isn't
  // rewritten.
  const std::int64_t second = TValue::kStart + value.Header(TValue::kStart).OffsetToNextHeader;

  s.SetSize(150);  // 2.5 blocks to 1.5: block 1 keeps its first half, the holding stream ends after it
  EXPECT_EQ(s.BLOBDescriptor().NumBlocks, 2);
  EXPECT_EQ(value.Header(second).UncompressedSize, 50);
  EXPECT_EQ(value.holding.Size(), second + value.Header(second).OffsetToNextHeader);
  EXPECT_TRUE(Content(s) == text.substr(0, 150));

  const std::int64_t length = value.holding.Size();
  // Only the block count goes down; the bytes of the dropped block stay in the holding stream.
  // Where the value ends therefore follows from the descriptor's count, not from the length of the
  // holding stream.
  s.SetSize(100);  // a block boundary: the holding stream keeps its length
  EXPECT_EQ(s.BLOBDescriptor().NumBlocks, 1);
  EXPECT_EQ(value.holding.Size(), length);
  EXPECT_TRUE(Content(s) == text.substr(0, 100));
  s.SetPosition(100);
  Write(s, "tail");  // the next block overwrites what lay after the first
  EXPECT_TRUE(Content(s) == text.substr(0, 100) + "tail");
  // Opening again follows the stored headers, so it would stumble if the new block and the old
  // bytes behind it didn't fit the descriptor.
  value.Open(s.BLOBDescriptor());
  EXPECT_TRUE(Content(*value.stream) == text.substr(0, 100) + "tail");
}

TEST(TQDBCompressedBLOBStream, AFlippedCrcRaisesOnTheFirstReadOfThatBlockOnly) {
  TValue value(At(Descriptor(acaPPM, 100)));
  const std::string text = RecipeText(300, 6);
  Write(*value.stream, text);
  const TQDBBLOBDescriptor descriptor = value.stream->BLOBDescriptor();
  const std::int64_t second = TValue::kStart + value.Header(TValue::kStart).OffsetToNextHeader;
  TQDBCompressedStreamBlockHeader header = value.Header(second);
  const std::uint32_t crc = header.Crc32;
  // Flips one bit of the stored checksum and leaves the compressed data intact. Decompression
  // therefore succeeds, and the checksum computed in the error message is the original one.
  header.Crc32 ^= 0x00010000;
  value.SetHeader(second, header);

  value.Open(descriptor);  // opening reads headers only
  TQDBCompressedBLOBStream& s = *value.stream;
  std::string bytes(100, '\0');
  EXPECT_EQ(s.Read(bytes.data(), 100), 100);
  EXPECT_TRUE(bytes == text.substr(0, 100));
  // The position is 100 after the first read, so even a single byte needs block 1, and the whole
  // block is decompressed and checked.
  EXPECT_QDB_ERROR(s.Read(bytes.data(), 1), 10089,
                   plat::Format("Decompress buffer failed. CheckSum = %d, Header.Crc32 = %d - Native error: 10089",
                                {crc, header.Crc32}));
  s.SetPosition(200);
  EXPECT_EQ(s.Read(bytes.data(), 100), 100);
  EXPECT_TRUE(bytes == text.substr(200));
  // Back in the middle of block 1 after block 2 was read without trouble: the error must come
  // again, and bytes decompressed for another block must not be served in its place.
  s.SetPosition(150);
  EXPECT_QDB_ERROR(s.Read(bytes.data(), 1), 10089,
                   plat::Format("Decompress buffer failed. CheckSum = %d, Header.Crc32 = %d - Native error: 10089",
                                {crc, header.Crc32}));
}

TEST(TQDBCompressedBLOBStream, RepairKeepsTheWholeBlocksOfACutHoldingStream) {
  TValue value(At(Descriptor(acaBZIP, 100)));
  const std::string text = RecipeText(500, 7);
  Write(*value.stream, text);
  const TQDBBLOBDescriptor descriptor = value.stream->BLOBDescriptor();
  std::int64_t third = TValue::kStart;
  // Two steps along the offsets lead from the header of block 0 to that of block 2.
  for (int i = 0; i < 2; ++i) third += value.Header(third).OffsetToNextHeader;
  value.SetBytes(value.Bytes().substr(0, third + 11));  // ends inside the third header

  // The descriptor still promises five blocks, but only 11 of the 20 bytes of the third header are
  // there. The message names the length that this header would need.
  EXPECT_QDB_ERROR(value.Open(descriptor), 10082,
                   plat::Format("Stream size = %d too small. Should be at least = %d - Native error: 10082",
                                {third + 11, third + kHeaderSize}));
  // Repair mode takes the same bytes without an error and lowers the block count to what was
  // found.
  value.Open(descriptor, false, true);
  TQDBCompressedBLOBStream& s = *value.stream;
  EXPECT_EQ(s.BLOBDescriptor().NumBlocks, 2);
  EXPECT_EQ(s.BLOBDescriptor().UncompressedSize, 500);  // left as it was given
  // The size comes from the two blocks found, so from here on it differs from the 500 in the
  // descriptor.
  EXPECT_EQ(s.Size(), 200);
  EXPECT_TRUE(Content(s) == text.substr(0, 200));
}

// Stored headers are checked before any of their sizes is used; in repair mode the
// blocks end before the first unsound header.
TEST(TQDBCompressedBLOBStream, UnsoundHeadersRaiseOrEndTheBlocksInRepairMode) {
  TValue value(At(Descriptor(acaZLIB, 100)));
  const std::string text = RecipeText(300, 8);
  Write(*value.stream, text);
  const TQDBBLOBDescriptor descriptor = value.stream->BLOBDescriptor();
  const std::string intact = value.Bytes();
  const std::int64_t second = TValue::kStart + value.Header(TValue::kStart).OffsetToNextHeader;
  // Each entry spoils one field of the second of three headers. With blocks of 100, 101 is too
  // large, and 99 would be allowed only in the last block. An offset of 19 doesn't even pass the
  // 20-byte header, and INT64_MAX would overflow when added to the header's position.
  const struct {
    const char* name;
    void (*damage)(TQDBCompressedStreamBlockHeader&);
  } damages[] = {
      {"negative compressed size", [](TQDBCompressedStreamBlockHeader& h) { h.CompressedSize = -1; }},
      {"empty block", [](TQDBCompressedStreamBlockHeader& h) { h.UncompressedSize = 0; }},
      {"block larger than the block size", [](TQDBCompressedStreamBlockHeader& h) { h.UncompressedSize = 101; }},
      {"short block before the last", [](TQDBCompressedStreamBlockHeader& h) { h.UncompressedSize = 99; }},
      {"next header inside the data", [](TQDBCompressedStreamBlockHeader& h) { h.OffsetToNextHeader = 19; }},
      {"next header beyond any position", [](TQDBCompressedStreamBlockHeader& h) { h.OffsetToNextHeader = INT64_MAX; }},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.name);
    // Every round starts from the undamaged bytes, so one damage doesn't add to the next.
    value.SetBytes(intact);
    TQDBCompressedStreamBlockHeader header = value.Header(second);
    d.damage(header);
    value.SetHeader(second, header);
    EXPECT_QDB_ERROR(value.Open(descriptor), 10082,
                     plat::Format("Invalid block header at position %d: CompressedSize = %d, UncompressedSize = %d, "
                                  "OffsetToNextHeader = %d - Native error: 10082",
                                  {second, header.CompressedSize, header.UncompressedSize, header.OffsetToNextHeader}));
    // Block 0 lies before the bad header and remains readable. The third block is lost although
    // its bytes are intact, since it is found only through the second header.
    value.Open(descriptor, false, true);
    EXPECT_EQ(value.stream->BLOBDescriptor().NumBlocks, 1);
    EXPECT_TRUE(Content(*value.stream) == text.substr(0, 100));
  }
}

// A last block that claims more compressed bytes than the holding stream has fails
// when read, without asking for memory for them.
TEST(TQDBCompressedBLOBStream, CompressedBytesPastTheEndFailWhenRead) {
  TValue value(At(Descriptor(acaZLIB, 100)));
  Write(*value.stream, RecipeText(150, 9));
  const TQDBBLOBDescriptor descriptor = value.stream->BLOBDescriptor();
  const std::int64_t second = TValue::kStart + value.Header(TValue::kStart).OffsetToNextHeader;
  TQDBCompressedStreamBlockHeader header = value.Header(second);
  // What really follows the second header: the number of bytes the read will get before the
  // holding stream ends.
  const std::int64_t available = value.holding.Size() - second - kHeaderSize;
  // Staying 100 below the maximum leaves room for the sum in the next line, which is computed in
  // 32 bits: 2147483547 + 20 = 2147483567 still fits.
  header.CompressedSize = INT32_MAX - 100;
  header.OffsetToNextHeader = kHeaderSize + header.CompressedSize;
  value.SetHeader(second, header);

  // Opening succeeds because the offset agrees with the claimed size; the missing data shows only
  // once the block is read. Position 120 lies in that second block.
  value.Open(descriptor);
  value.stream->SetPosition(120);
  char byte;
  EXPECT_QDB_ERROR(value.stream->Read(&byte, 1), 10086,
                   plat::Format("Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read "
                                "= %d - Native error: 10086",
                                {second + kHeaderSize, value.holding.Size(), header.CompressedSize, available}));
}

// A block whose compressed bytes decode to more than the block holds fails as soon as
// its output passes the header's size: bytes of a larger value, and for bzip2 the
// damaged 40 MB block of zeros.
TEST(TQDBCompressedBLOBStream, ABlockThatExpandsPastItsSizeFailsWhenRead) {
  const std::string larger = RecipeText(3 * 4096, 10);
  const struct {
    TQDBCompressionAlgorithm algorithm;
    std::string payload;
  } cases[] = {
      {acaZLIB, ""}, {acaBZIP, ""}, {acaPPM, ""}, {acaBZIP, test::ExpandingBZip2Block()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.algorithm) << " with " << c.payload.size() << " bytes given");
    TValue value(At(Descriptor(c.algorithm, 4096, 9)));
    Write(*value.stream, larger.substr(0, 4096));
    const TQDBBLOBDescriptor descriptor = value.stream->BLOBDescriptor();
    std::string payload = c.payload;
    if (payload.empty()) {
      // Blocks of 12288 bytes take the whole larger text in one block, so everything after its
      // header is a single run of compressed data that decodes to three times 4096 bytes.
      TValue other(At(Descriptor(c.algorithm, 3 * 4096, 9)));
      Write(*other.stream, larger);
      payload = other.Bytes().substr(TValue::kStart + kHeaderSize);
    }
    // Only the compressed size and the offset are adapted to the new data. The header still claims
    // 4096 uncompressed bytes, so it passes the checks made on opening and the failure comes from
    // decompression.
    TQDBCompressedStreamBlockHeader header = value.Header(TValue::kStart);
    header.CompressedSize = static_cast<std::int32_t>(payload.size());
    header.OffsetToNextHeader = kHeaderSize + header.CompressedSize;
    value.SetBytes(value.Bytes().substr(0, TValue::kStart + kHeaderSize) + payload);
    value.SetHeader(TValue::kStart, header);

    value.Open(descriptor);
    char byte;
    EXPECT_QDB_ERROR(value.stream->Read(&byte, 1), 10087,
                     plat::Format("Decompress buffer failed. CompAlg = %d, InSize = %d, OutSize = %d - Native error: "
                                  "10087",
                                  {int(c.algorithm), header.CompressedSize, 4096}));
  }
}

TEST(TQDBCompressedBLOBStream, ARawValueMustLieWithinTheHoldingStream) {
  TValue value(At(Descriptor(acaNone, 100)));
  Write(*value.stream, "raw bytes");
  TQDBBLOBDescriptor descriptor = value.stream->BLOBDescriptor();
  EXPECT_EQ(descriptor.UncompressedSize, 9);
  descriptor.UncompressedSize = 20;
  // The region starts at 7 and holds 9 bytes, so the holding stream ends at 16, while the
  // descriptor asks for 7 + 20 = 27. A raw value has no headers, so this length is what can be
  // checked on opening.
  EXPECT_QDB_ERROR(value.Open(descriptor), 10081,
                   plat::Format("Stream size = %d too small. Should be at least = %d - Native error: 10081",
                                {TValue::kStart + 9, TValue::kStart + 20}));
  value.Open(descriptor, false, true);
  // Repair mode accepts the claimed size as it is; a read then returns just the 9 bytes that
  // exist.
  EXPECT_EQ(value.stream->Size(), 20);
  EXPECT_EQ(Content(*value.stream), "raw bytes");
}

// A descriptor whose region starts past the end of the holding stream is refused
// before anything is read or written, whatever else it says: the next write would grow
// the holding stream up to that start. A start at the end is where a value is added.
TEST(TQDBCompressedBLOBStream, ARegionMustStartInsideTheHoldingStream) {
  const std::int64_t size = TValue::kStart;
  // The starts just past the end use size + 1, which is 8, to catch a limit that is off by one.
  // Repair and create are tried as well, because neither may bypass the check.
  const struct {
    const char* name;
    TQDBCompressionAlgorithm algorithm;
    std::int64_t start;
    std::int64_t blocks;
    bool create;
    bool repair;
  } cases[] = {
      {"an empty compressed value far out", acaZLIB, 1780000000, 0, false, false},
      {"a compressed value in repair mode", acaZLIB, 1780000000, 3, false, true},
      {"a raw value in repair mode", acaNone, size + 1, 0, false, true},
      {"a new value past the end", acaBZIP, size + 1, 0, true, false},
      {"a negative start", acaZLIB, -1, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQDBMemoryStream holding;
    holding.WriteBuffer(TValue::kPrefix, static_cast<std::int32_t>(size));
    TQDBBLOBDescriptor descriptor = Descriptor(c.algorithm, 100, 1, c.start);
    descriptor.NumBlocks = c.blocks;
    descriptor.UncompressedSize = c.blocks * 100;
    // Position and size are both 7 in the message, as writing the prefix left them, so the holding
    // stream wasn't moved before the refusal.
    EXPECT_QDB_ERROR(TQDBCompressedBLOBStream(holding, descriptor, c.create, c.repair), 10103,
                     plat::Format("Cannot set stream position to %d. Position = %d, Size = %d - Native error: 10103",
                                  {c.start, size, size}));
    EXPECT_EQ(StreamContent(holding), TValue::kPrefix);
  }
  // A start equal to the size is accepted both for a new value and for an existing one that is
  // still empty.
  for (const bool create : {true, false}) {
    TQDBMemoryStream holding;
    holding.WriteBuffer(TValue::kPrefix, static_cast<std::int32_t>(size));
    TQDBCompressedBLOBStream value(holding, Descriptor(acaZLIB, 100, 1, size), create, false);
    Write(value, "appended");
    EXPECT_EQ(Content(value), "appended");
  }
}

// A full disk in the middle of a write raises; the value keeps the blocks written
// before, and the holding stream still opens with the descriptor.
TEST(TQDBCompressedBLOBStream, AFailedWriteKeepsTheBlocksWrittenBefore) {
  // Each block takes two writes, its header and then its data. Four that pass store blocks 0 and
  // 1, so the fifth, a header, fails with 10100; with five passing, the sixth, data, fails with
  // 10101.
  const struct {
    int passingWrites;
    std::int32_t code;
  } cases[] = {{4, 10100}, {5, 10101}};  // block 2's header, then its data
  for (const auto& c : cases) {
    TQDBFileStream holding(GetTemporaryFileName());
    TQDBCompressedBLOBStream s(holding, Descriptor(acaZLIB, 100), true, false);
    const std::string text = RecipeText(300, 10);
    {
      FileFaults faults;
      // Each call lets one write through, and SIZE_MAX shortens nothing. The failure is queued
      // last, so it hits the write after those.
      for (int i = 0; i < c.passingWrites; ++i) faults.Limit(FileFaults::Call::PWrite, SIZE_MAX);
      faults.Fail(FileFaults::Call::PWrite, ENOSPC);
      try {
        s.Write(text.data(), 300);
        ADD_FAILURE() << "no error";
      } catch (const EQDBException& e) {
        EXPECT_EQ(e.NativeError, c.code);
      }
    }
    EXPECT_EQ(s.Size(), 200);
    EXPECT_EQ(s.BLOBDescriptor().NumBlocks, 2);
    EXPECT_EQ(s.BLOBDescriptor().UncompressedSize, 200);
    EXPECT_TRUE(Content(s) == text.substr(0, 200));
    // Content left the position at the end, 200, so this appends. It also shows that the stream is
    // still usable once the faults are gone and that new data goes where the failed block was.
    Write(s, "more");
    TQDBCompressedBLOBStream reopened(holding, s.BLOBDescriptor(), false, false);
    EXPECT_TRUE(Content(reopened) == text.substr(0, 200) + "more");
  }
}

// Rewriting the partial last block in place overwrites its stored bytes. When the
// rewrite fails after some of them were overwritten, the block is gone and the value
// holds its whole blocks, also when opened again; when nothing was written, the block
// stays.
TEST(TQDBCompressedBLOBStream, AFailedRewriteOfThePartialLastBlock) {
  const struct {
    const char* name;
    // An empty list makes the first write fail, before any stored byte changes. A limit of 10 lets
    // half of the new 20-byte header overwrite the old one before the next write fails. SIZE_MAX
    // lets the header through and stops the data.
    std::vector<std::size_t> writeLimits;  // before the write that fails
    std::int32_t code;
    std::int64_t keptSize;
  } cases[] = {
      {"header refused", {}, 10100, 150},
      {"header cut short", {10}, 10100, 100},
      {"data refused", {SIZE_MAX}, 10101, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQDBFileStream holding(GetTemporaryFileName());
    TQDBCompressedBLOBStream s(holding, Descriptor(acaZLIB, 100), true, false);
    const std::string text = RecipeText(160, 14);
    Write(s, text.substr(0, 150));  // block 1 holds 50 bytes
    {
      FileFaults faults;
      for (std::size_t limit : c.writeLimits) faults.Limit(FileFaults::Call::PWrite, limit);
      faults.Fail(FileFaults::Call::PWrite, ENOSPC);
      try {
        // Block 1 has room for these 10 bytes, so it is compressed again as 60 bytes and written
        // over its old form.
        s.Write(text.data() + 150, 10);
        ADD_FAILURE() << "no error";
      } catch (const EQDBException& e) {
        EXPECT_EQ(e.NativeError, c.code);
      }
    }
    const std::string kept = text.substr(0, c.keptSize);
    EXPECT_EQ(s.Size(), c.keptSize);
    // Rounds up to whole blocks: (150 + 99) / 100 = 2 when the partial block survives, and (100 +
    // 99) / 100 = 1 when it is lost.
    EXPECT_EQ(s.BLOBDescriptor().NumBlocks, (c.keptSize + 99) / 100);
    EXPECT_EQ(s.BLOBDescriptor().UncompressedSize, c.keptSize);
    EXPECT_TRUE(Content(s) == kept);
    TQDBCompressedBLOBStream reopened(holding, s.BLOBDescriptor(), false, false);
    EXPECT_TRUE(Content(reopened) == kept);
    s.Seek(0, plat::TSeekOrigin::soEnd);
    Write(s, "more");
    // Opened from the stored bytes after the append, so remains of the failed rewrite would show
    // up here as a bad header or wrong content.
    TQDBCompressedBLOBStream extended(holding, s.BLOBDescriptor(), false, false);
    EXPECT_TRUE(Content(extended) == kept + "more");
  }
}

// The inherited block size is only the chunk of whole-stream copies; the value's
// blocks keep the size they were made with.
TEST(TQDBCompressedBLOBStream, ChangingTheCopyChunkLeavesTheBlocksAlone) {
  TValue value(At(Descriptor(acaBZIP, 100)));
  TQDBCompressedBLOBStream& s = *value.stream;
  const std::string text = RecipeText(260, 15);
  Write(s, text.substr(0, 150));
  s.SetBlockSize(64);
  Write(s, text.substr(150));
  s.SetSize(250);
  // 250 bytes in blocks of 100 make three; blocks of 64 would have made more.
  EXPECT_EQ(s.BLOBDescriptor().NumBlocks, 3);
  TQDBMemoryStream copy;
  // The position stands at the end after the cut, yet the copy must hold the value from its start.
  s.SaveToStream(copy);
  EXPECT_TRUE(StreamContent(copy) == text.substr(0, 250));
  value.Open(s.BLOBDescriptor());
  EXPECT_TRUE(Content(*value.stream) == text.substr(0, 250));
}

// A holding stream that cannot be cut leaves the value with its whole blocks.
TEST(TQDBCompressedBLOBStream, AFailedCutKeepsTheWholeBlocks) {
  TQDBFileStream holding(GetTemporaryFileName());
  TQDBCompressedBLOBStream s(holding, Descriptor(acaBZIP, 100), true, false);
  const std::string text = RecipeText(250, 12);
  Write(s, text);
  {
    FileFaults faults;
    // 150 isn't a block boundary, so the cut has to shorten the holding stream and reaches this
    // call. A cut to a boundary leaves the length alone.
    faults.Fail(FileFaults::Call::FTruncate, EIO);
    EXPECT_THROW(s.SetSize(150), plat::EOSError);
  }
  // The size is neither the old 250 nor the requested 150: block 1 was being replaced, so only
  // block 0 counts.
  EXPECT_EQ(s.Size(), 100);
  EXPECT_EQ(s.BLOBDescriptor().NumBlocks, 1);
  EXPECT_EQ(s.BLOBDescriptor().UncompressedSize, 100);
  EXPECT_TRUE(Content(s) == text.substr(0, 100));
  TQDBCompressedBLOBStream reopened(holding, s.BLOBDescriptor(), false, false);
  EXPECT_TRUE(Content(reopened) == text.substr(0, 100));
}

// The stored forms, field by field.
TEST(TQDBCompressedBLOBStream, StoredDescriptorAndHeaderLayout) {
  // Every byte within a number differs, so a wrong byte order or swapped fields would show.
  // Numbers are stored with the lowest byte first: 0x01020304 becomes 04 03 02 01. The sizes add
  // up to 4 + 3 * 8 + 1 + 1 + 2 = 32.
  const TQDBBLOBDescriptor d{0x01020304, 0x1112131415161718, 0x2122232425262728, 0x3132333435363738, acaPPM, 9,
                             {0x42, 0x41}};
  std::string stored(TQDBBLOBDescriptor::kStoredSize, '\0');
  d.SaveTo(reinterpret_cast<std::uint8_t*>(stored.data()));
  EXPECT_EQ(stored, std::string("\x04\x03\x02\x01"
                                "\x18\x17\x16\x15\x14\x13\x12\x11"
                                "\x28\x27\x26\x25\x24\x23\x22\x21"
                                "\x38\x37\x36\x35\x34\x33\x32\x31"
                                "\x03\x09\x42\x41",
                                32));
  TQDBBLOBDescriptor back;
  back.LoadFrom(reinterpret_cast<const std::uint8_t*>(stored.data()));
  EXPECT_EQ(back.NumBlocks, d.NumBlocks);
  EXPECT_EQ(back.StartPosition, d.StartPosition);
  EXPECT_EQ(back.CompressionAlgorithm, acaPPM);

  // The same byte order in 20 bytes: three 4-byte fields, then the 8-byte offset. The checksum has
  // its top bit set, so it must come back as an unsigned number.
  const TQDBCompressedStreamBlockHeader h{0x01020304, 0x11121314, 0xA1A2A3A4, 0x2122232425262728};
  std::string header(TQDBCompressedStreamBlockHeader::kStoredSize, '\0');
  h.SaveTo(reinterpret_cast<std::uint8_t*>(header.data()));
  EXPECT_EQ(header, std::string("\x04\x03\x02\x01\x14\x13\x12\x11\xA4\xA3\xA2\xA1"
                                "\x28\x27\x26\x25\x24\x23\x22\x21",
                                20));
  TQDBCompressedStreamBlockHeader headerBack;
  headerBack.LoadFrom(reinterpret_cast<const std::uint8_t*>(header.data()));
  EXPECT_EQ(headerBack.Crc32, 0xA1A2A3A4u);
  EXPECT_EQ(headerBack.OffsetToNextHeader, h.OffsetToNextHeader);
}

TEST(TQDBCompressedStreamBlockHeadersArray, GrowsByTheRuleOfTheIntegerArray) {
  TQDBCompressedStreamBlockHeadersArray headers;
  // Each count is the first that no longer fits the capacity before it. The capacities match twice
  // the old one plus 20: 0 gives 20, 20 gives 60 and 60 gives 140.
  const std::pair<int, std::int64_t> growth[] = {{1, 20}, {21, 60}, {61, 140}};
  int appended = 0;
  for (auto [count, capacity] : growth) {
    // Item i gets i as its compressed size and i * 100 as its position, so item 60 can be told
    // from its neighbours after the array has grown.
    for (; appended < count; ++appended) headers.AppendItem({appended, 0, 0, 0}, appended * 100);
    EXPECT_EQ(headers.AllocItemCount(), capacity) << count << " items";
  }
  EXPECT_EQ(headers.Items(60).CompressedSize, 60);
  EXPECT_EQ(headers.Positions(60), 6000);
  // Setting the size to 0 also gives up the capacity, not only the items.
  headers.SetSize(0);
  EXPECT_EQ(headers.ItemCount(), 0);
  EXPECT_EQ(headers.AllocItemCount(), 0);
}

}  // namespace
}  // namespace qdb
