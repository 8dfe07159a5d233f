/*
 * Pins down how a memory stream looks after its block: where it comes from, how it grows and who
 * frees it. The tests follow three figures that move separately: the content size, the position
 * and the allocated size. Content() then reads the raw buffer to show that no stale byte came
 * through. Blocks come from the shared MemoryManager, whose total shows whether they were given
 * back.
 */
#include "engine/foundation/streams/QDBMemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/foundation/memory/QDBMemoryManager.h"

namespace qdb {
namespace {

std::string Content(const TQDBMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Buffer()), s.BufferSize());
}

TEST(TQDBMemoryStream, StartsFromAGivenBlockOrAnAllocation) {
  // The constructor gets no length, yet the size must come out as 64, so the block has to be one
  // that MemoryManager handed out. The stream takes it over, and the test does not free it.
  void* block = MemoryManager.GetMem(64);
  std::memset(block, 'b', 64);
  TQDBMemoryStream over(block);
  EXPECT_EQ(over.Size(), 64);
  EXPECT_EQ(over.Position(), 0);
  EXPECT_EQ(Content(over), std::string(64, 'b'));
  over.SetPosition(64);
  EXPECT_EQ(over.Write("x", 1), 1);  // growing past the block doubles the new size
  EXPECT_EQ(over.Size(), 65);
  EXPECT_EQ(over.AllocatedBufferSize(), 130);

  TQDBMemoryStream preallocated(nullptr, 1000);
  EXPECT_EQ(preallocated.Size(), 0);
  EXPECT_EQ(preallocated.AllocatedBufferSize(), 1000);
  preallocated.SetSize(900);  // fits: no new block
  EXPECT_EQ(preallocated.AllocatedBufferSize(), 1000);

  TQDBMemoryStream empty;
  EXPECT_EQ(empty.Buffer(), nullptr);
  EXPECT_EQ(empty.Write("abc", 3), 3);  // the first block has exactly the size asked
  EXPECT_EQ(empty.AllocatedBufferSize(), 3);
}

TEST(TQDBMemoryStream, GapsAndGrowthReadAsZeros) {
  TQDBMemoryStream s;
  EXPECT_EQ(s.Write("abc", 3), 3);
  // Three bytes plus an offset of 10 put the position at 13, so writing one byte there makes 14.
  // The expected string needs its explicit length, or it would end at the first zero.
  s.Seek(10, plat::TSeekOrigin::soEnd);
  EXPECT_EQ(s.Write("z", 1), 1);
  EXPECT_EQ(s.Size(), 3 + 11);
  EXPECT_EQ(Content(s), std::string("abc\0\0\0\0\0\0\0\0\0\0z", 14));

  // Shrinking keeps the block; growing again must not bring the old bytes back.
  s.SetSize(1);
  s.SetSize(6);
  EXPECT_EQ(Content(s), std::string("a\0\0\0\0\0", 6));
  s.SetSize(2);
  s.SetPosition(4);
  EXPECT_EQ(s.Write("q", 1), 1);
  EXPECT_EQ(Content(s), std::string("a\0\0\0q", 5));
}

TEST(TQDBMemoryStream, PositionsOutsideTheContentMoveNothing) {
  TQDBMemoryStream s;
  EXPECT_EQ(s.Write("abcdef", 6), 6);
  char buffer[4] = "---";

  EXPECT_EQ(s.Seek(-3, plat::TSeekOrigin::soBeginning), -3);  // not clamped
  EXPECT_EQ(s.Read(buffer, 2), 0);
  EXPECT_EQ(s.Write("xy", 2), 0);
  EXPECT_EQ(s.Position(), -3);

  s.SetPosition(6);
  EXPECT_EQ(s.Read(buffer, 2), 0);
  s.SetPosition(4);
  EXPECT_EQ(s.Read(buffer, 3), 2);  // only what is left
  EXPECT_EQ(std::string(buffer, 2), "ef");
  EXPECT_EQ(s.Read(buffer, 0), 0);
  EXPECT_EQ(s.Read(buffer, -1), 0);

  // The write is refused whole: one byte would still fit, but the result is 0. SetSize throws past
  // the limit instead.
  s.SetPosition(TQDBMemoryStream::kMaxSize - 1);  // the end would lie past 2 GB - 1
  EXPECT_EQ(s.Write("xy", 2), 0);
  EXPECT_EQ(s.Size(), 6);
  EXPECT_EQ(Content(s), "abcdef");
  EXPECT_THROW(s.SetSize(TQDBMemoryStream::kMaxSize + 1), plat::EStreamError);
  EXPECT_EQ(s.Size(), 6);
}

TEST(TQDBMemoryStream, SetSizePullsThePositionBackAndZeroFrees) {
  // The total is shared by the whole process, so only the difference from this starting value
  // means anything.
  const std::int64_t before = MemoryManager.TotalMemAllocated();
  {
    TQDBMemoryStream owner(nullptr, 100);
    EXPECT_EQ(MemoryManager.TotalMemAllocated(), before + 100);
  }
  EXPECT_EQ(MemoryManager.TotalMemAllocated(), before);

  TQDBMemoryStream s;
  EXPECT_EQ(s.Write("abcdef", 6), 6);
  s.SetSize(4);
  EXPECT_EQ(s.Position(), 4);
  s.SetPosition(2);
  s.SetSize(10);
  EXPECT_EQ(s.Position(), 2);
  s.SetSize(0);
  EXPECT_EQ(s.Buffer(), nullptr);
  EXPECT_EQ(s.AllocatedBufferSize(), 0);
  EXPECT_EQ(s.Position(), 0);
}

TEST(TQDBMemoryStream, DetachBufferHandsOverTheBlockAndLeavesTheStreamEmpty) {
  TQDBMemoryStream stream;
  stream.Write("held value", 10);
  // The address is kept to show that detaching passes on the same block and makes no copy.
  std::uint8_t* held = stream.Buffer();
  void* block = stream.DetachBuffer();
  EXPECT_EQ(block, held);
  EXPECT_EQ(std::string(static_cast<const char*>(block), 10), "held value");
  EXPECT_EQ(stream.Buffer(), nullptr);
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_EQ(stream.AllocatedBufferSize(), 0);
  EXPECT_EQ(stream.DetachBuffer(), nullptr);  // nothing more to hand over
  EXPECT_EQ(stream.Write("new", 3), 3);         // the stream goes on in a block of its own
  EXPECT_EQ(Content(stream), "new");
  // After detaching, the caller owns the block and must free it through the manager it came from.
  MemoryManager.FreeMem(block);
}

}  // namespace
}  // namespace qdb
