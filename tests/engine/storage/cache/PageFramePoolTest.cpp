#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageFramePool.h"
#include "engine/storage/cache/QDBPageSlabReserve.h"
#include "engine/storage/cache/QDBPoolMemory.h"
#include "tests/engine/storage/cache/StorePageManager.h"

namespace qdb {
namespace {

using test::StorePageManager;

// Enough 4 KB frames that the pool's slabs have grown to the reserve's large ones.
constexpr std::size_t kFramesPastSmallSlabs = 1200;

std::vector<std::uint8_t*> TakeFrames(TQDBPageFramePool& Pool, std::size_t Count) {
  std::vector<std::uint8_t*> frames;
  for (std::size_t i = 0; i < Count; ++i) frames.push_back(Pool.Take());
  return frames;
}

// Frame sizes that fill slabs unevenly, with and without alignment padding.
TEST(TQDBPageFramePool, HandsOutSeparateAlignedFramesAndReusesGivenBackOnes) {
  for (const std::int32_t frameSize : {64, 1000, 4096, 65535}) {
    SCOPED_TRACE(frameSize);
    TQDBPageFramePool pool(frameSize);
    std::vector<std::uint8_t*> frames = TakeFrames(pool, 100);
    EXPECT_EQ(pool.FramesInUse(), 100u);
    // Each frame is written whole; a frame overlapping another would change its mark.
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(frames[i]) % alignof(std::max_align_t), 0u);
      std::memset(frames[i], int(i), std::size_t(frameSize));
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i][0], std::uint8_t(i));
      EXPECT_EQ(frames[i][frameSize - 1], std::uint8_t(i));
    }
    pool.Give(frames[7]);
    pool.Give(frames[3]);
    EXPECT_EQ(pool.FramesInUse(), 98u);
    EXPECT_EQ(pool.Take(), frames[3]);
    EXPECT_EQ(pool.Take(), frames[7]);
    for (std::uint8_t* frame : frames) pool.Give(frame);
    EXPECT_EQ(pool.FramesInUse(), 0u);
  }
}

// A cache that ends leaves its large slabs to the next one, which then maps no new
// memory for as many frames.
TEST(TQDBPageFramePool, LargeSlabsOfAnEndedPoolServeTheNextPool) {
  TQDBPageSlabReserve& reserve = TQDBPageSlabReserve::Process();
  std::size_t keptWhileInUse = 0;
  std::int64_t mapped = 0;
  {
    TQDBPageFramePool pool(4096);
    TakeFrames(pool, kFramesPastSmallSlabs);
    keptWhileInUse = reserve.KeptSlabs();
    mapped = reserve.MappedBytes();
  }
  const std::size_t keptAfterFirst = reserve.KeptSlabs();
  ASSERT_GT(keptAfterFirst, keptWhileInUse);
  {
    TQDBPageFramePool pool(4096);
    const std::vector<std::uint8_t*> frames = TakeFrames(pool, kFramesPastSmallSlabs);
    EXPECT_EQ(reserve.MappedBytes(), mapped);
    EXPECT_EQ(reserve.KeptSlabs(), keptWhileInUse);
    // Kept memory may have been reclaimed by the system: it reads as anything, and
    // takes every write.
    for (std::uint8_t* frame : frames) std::memset(frame, 0x5A, 4096);
    EXPECT_EQ(std::set<std::uint8_t*>(frames.begin(), frames.end()).size(), frames.size());
  }
  EXPECT_EQ(reserve.KeptSlabs(), keptAfterFirst);
}

// A cache that ends keeps only a few of its slabs for the next one: a closed book's
// memory goes back to the system. The pool first takes the slabs the tests before it
// left in the reserve, and then maps more than the reserve keeps.
TEST(TQDBPageFramePool, AnEndedPoolLeavesNoMoreThanTheKeptSlabsToTheReserve) {
  TQDBPageSlabReserve& reserve = TQDBPageSlabReserve::Process();
  const std::int64_t mappedBefore = reserve.MappedBytes();
  const std::size_t framesPerSlab = TQDBPageSlabReserve::kSlabBytes / 4096 - 1;
  {
    TQDBPageFramePool pool(4096, TQDBSlabGrowth::LargeFromStart);
    TakeFrames(pool, framesPerSlab * (reserve.KeptSlabs() + TQDBPageSlabReserve::kKeptSlabsLimit + 4));
    ASSERT_GT(reserve.MappedBytes(),
              mappedBefore + std::int64_t(TQDBPageSlabReserve::kKeptSlabsLimit * TQDBPageSlabReserve::kSlabBytes));
  }
  EXPECT_LE(reserve.KeptSlabs(), TQDBPageSlabReserve::kKeptSlabsLimit);
  EXPECT_LE(reserve.MappedBytes(),
            mappedBefore + std::int64_t(TQDBPageSlabReserve::kKeptSlabsLimit * TQDBPageSlabReserve::kSlabBytes));
}

bool AllZero(const std::uint8_t* Frame, std::size_t Size) {
  return std::all_of(Frame, Frame + Size, [](std::uint8_t Byte) { return Byte == 0; });
}

// A pool that grows from small slabs leaves the reserve alone for its first frame; one
// that starts large takes a large slab for it, kept or newly mapped.
TEST(TQDBPageFramePool, APoolStartingLargeTakesALargeSlabForItsFirstFrame) {
  TQDBPageSlabReserve& reserve = TQDBPageSlabReserve::Process();
  const struct {
    TQDBSlabGrowth Growth;
    bool TakesLargeSlab;
  } cases[] = {{TQDBSlabGrowth::FromSmall, false}, {TQDBSlabGrowth::LargeFromStart, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.TakesLargeSlab);
    const std::size_t kept = reserve.KeptSlabs();
    const std::int64_t mapped = reserve.MappedBytes();
    TQDBPageFramePool pool(4096, c.Growth);
    std::uint8_t* frame = pool.TakeZeroed();
    EXPECT_TRUE(AllZero(frame, 4096));
    const bool tookKept = reserve.KeptSlabs() + 1 == kept;
    const bool mappedOne = reserve.MappedBytes() == mapped + std::int64_t(TQDBPageSlabReserve::kSlabBytes);
    EXPECT_EQ(tookKept || mappedOne, c.TakesLargeSlab);
    pool.Give(frame);
  }
}

// A zeroed frame reads as zero whether it comes new from the system, given back written
// over, or from a large slab that an ended pool left written over to the reserve.
TEST(TQDBPageFramePool, ZeroedFramesReadAsZeroWhereverTheyComeFrom) {
  {
    TQDBPageFramePool pool(4096);
    std::vector<std::uint8_t*> frames;
    for (std::size_t i = 0; i < kFramesPastSmallSlabs; ++i) {
      frames.push_back(pool.TakeZeroed());
      ASSERT_TRUE(AllZero(frames.back(), 4096)) << "new frame " << i;
      std::memset(frames.back(), 0xA5, 4096);
    }
    for (std::size_t i = 0; i < 5; ++i) pool.Give(frames[i]);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(AllZero(pool.TakeZeroed(), 4096)) << "given back " << i;
    EXPECT_EQ(pool.FramesInUse(), kFramesPastSmallSlabs);
  }
  ASSERT_GT(TQDBPageSlabReserve::Process().KeptSlabs(), 0u);
  TQDBPageFramePool pool(4096);
  for (std::size_t i = 0; i < kFramesPastSmallSlabs; ++i)
    ASSERT_TRUE(AllZero(pool.TakeZeroed(), 4096)) << "frame of a kept slab " << i;
}

// A page's buffer is a frame of its manager's pool: the next page gets the frame back
// zeroed and formatted. A buffer enlarged past the page keeps its bytes, and its frame
// is set aside: the page takes it back with its bytes when it shrinks, and gives it back
// to the pool when it ends enlarged.
TEST(TQDBPageFramePool, PagesTakeTheirBuffersFromTheManagersPool) {
  constexpr std::int32_t kPageSize = StorePageManager::kPageSize;
  StorePageManager manager;
  std::uint8_t* first = nullptr;
  {
    TQDBPage page(&manager);
    page.AllocPageBuffer();
    first = page.PageBuffer();
    std::memset(page.PageData(), 0xEE, std::size_t(page.PageDataSize()));
  }
  TQDBPage page(&manager);
  page.AllocPageBuffer();
  EXPECT_EQ(page.PageBuffer(), first);
  EXPECT_EQ(std::memcmp(page.PageHeader(), "QDBP", 4), 0);
  const std::vector<std::uint8_t> zeros(std::size_t(page.PageDataSize()), 0);
  EXPECT_EQ(std::memcmp(page.PageData(), zeros.data(), zeros.size()), 0);

  page.PageData()[0] = 42;
  page.EnlargePageBuffer(kPageSize + 10);
  EXPECT_NE(page.PageBuffer(), first);
  EXPECT_EQ(page.PageData()[0], 42);
  page.PageBuffer()[kPageSize + 9] = 1;
  page.PageBuffer()[kPageSize - 1] = 7;
  page.ShrinkPageBuffer();
  EXPECT_EQ(page.PageBuffer(), first);
  EXPECT_EQ(page.PageData()[0], 42);
  EXPECT_EQ(page.PageBuffer()[kPageSize - 1], 7);
  page.ShrinkPageBuffer();
  EXPECT_EQ(page.PageBuffer(), first);

  page.EnlargePageBuffer(kPageSize + 10);
  page.FreeAndNilPageBuffer();
  TQDBPage next(&manager);
  next.AllocPageBuffer();
  EXPECT_EQ(next.PageBuffer(), first);
}

#ifdef QDB_ASAN
// The guards of a heap block, kept for frames: a write past a frame or into a frame
// given back stops the program.
TEST(TQDBPageFramePoolDeathTest, WritesPastAFrameOrIntoAGivenBackFrameAreCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TQDBPageFramePool pool(4096);
  std::uint8_t* frame = pool.Take();
  std::uint8_t* other = pool.Take();
  EXPECT_DEATH(static_cast<volatile std::uint8_t*>(frame)[4096] = 1, "use-after-poison");
  pool.Give(other);
  EXPECT_DEATH(static_cast<volatile std::uint8_t*>(other)[0] = 1, "use-after-poison");
  pool.Give(frame);
}
#endif

}  // namespace
}  // namespace qdb
