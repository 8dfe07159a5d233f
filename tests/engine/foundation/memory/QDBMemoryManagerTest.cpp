/*
 * Exercises the memory manager through the size it records for a block, the running total it keeps
 * and the codes it raises. Most tests finish with the total back at its expected value, because a
 * failed call must not leave bytes counted. Resize errors wrap the inner error, so both codes
 * appear in one message. Two tests share a manager between eight threads, one to check the total
 * and one to check the limit. SafeMove is compared with memmove at the end.
 */
#include "engine/foundation/memory/QDBMemoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "tests/support/QDBAsserts.h"

namespace qdb {
namespace {

class MemoryManagerTest : public ::testing::Test {
protected:
  TQDBMemoryManager mm;
};

TEST_F(MemoryManagerTest, BlocksAreSizedAlignedAndCounted) {
  for (std::int64_t size : {1, 7, 16, 100, 4096, 100000}) {
    void* p = mm.GetMem(size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    // Both figures are the size asked for, so whatever the manager adds around a block does not
    // show in them.
    EXPECT_EQ(mm.GetMemoryBufferSize(p), size);
    EXPECT_EQ(mm.TotalMemAllocated(), size);
    std::memset(p, 0x5A, size);  // the whole data area is the caller's
    mm.FreeAndNillMem(p);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(mm.TotalMemAllocated(), 0);
  }
  auto* zeroed = static_cast<std::uint8_t*>(mm.AllocMem(64));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(zeroed[i], 0);
  mm.FreeMem(zeroed);
  EXPECT_EQ(mm.GetMemoryBufferSize(nullptr), 0);
}

TEST_F(MemoryManagerTest, RefusedSizesChangeNothing) {
  EXPECT_QDB_ERROR(mm.GetMem(0), 30286, "Cannot allocate 0 bytes - Native error: 30286");
  EXPECT_QDB_ERROR(mm.AllocMem(0), 30286, "Cannot allocate 0 bytes - Native error: 30286");
  EXPECT_QDB_ERROR(mm.GetMem(-5), 30015, "GetMem error: Invalid block size -5 - Native error: 30015");
  // The largest 64-bit value gets the same code as a negative size, not the one for an exceeded
  // limit.
  EXPECT_QDB_ERROR(mm.GetMem(std::numeric_limits<std::int64_t>::max()), 30015,
                "GetMem error: Invalid block size 9223372036854775807 - Native error: 30015");
  EXPECT_EQ(mm.TotalMemAllocated(), 0);
}

TEST_F(MemoryManagerTest, WriteOnePastTheEndIsCaughtAfterRelease) {
  auto* p = static_cast<std::uint8_t*>(mm.GetMem(10));
  // Index 10 is the first byte after the block. The damage goes unnoticed until the release, which
  // still clears the pointer and takes the block off the total before the error arrives.
  p[10] = 0;
  EXPECT_QDB_ERROR(mm.FreeAndNillMem(p), 30137, "Memory overrun detected - Native error: 30137");
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(mm.TotalMemAllocated(), 0);
}

TEST_F(MemoryManagerTest, ForeignAndReleasedPointersAreRefused) {
  alignas(16) std::uint8_t foreign[64] = {};
  // The pointer is aligned and has 32 readable bytes of the array in front of it, so a manager
  // that looks just before a block still reads memory of this test.
  void* inside = foreign + 32;
  EXPECT_QDB_ERROR(mm.FreeAndNillMem(inside), 30001, "Invalid pointer - Native error: 30001");
  EXPECT_EQ(inside, foreign + 32);
  // The text is the same as for a release, and only the code, 30005 instead of 30001, tells which
  // call refused the pointer.
  EXPECT_QDB_ERROR(mm.GetMemoryBufferSize(inside), 30005, "Invalid pointer - Native error: 30005");

  void* p = mm.GetMem(32);
  void* copy = p;
  mm.FreeMem(p);
  EXPECT_QDB_ERROR(mm.FreeMem(copy), 30001, "Invalid pointer - Native error: 30001");
  EXPECT_EQ(mm.TotalMemAllocated(), 0);

  void* nil = nullptr;
  EXPECT_QDB_ERROR(mm.FreeAndNillMem(nil), 30138, "FreeAndNillMem error: Nil pointer - Native error: 30138");
}

TEST_F(MemoryManagerTest, LimitAllowsReachingItExactly) {
  TQDBMemoryManager limited(1000);
  void* a = limited.GetMem(600);
  // 600 + 400 is exactly 1000 and passes; with 600 still held, 401 more would make 1001.
  void* b = limited.GetMem(400);
  limited.FreeMem(b);
  EXPECT_QDB_ERROR(limited.GetMem(401), 30004, "Memory limit exceeded (Limit = 1000 bytes) - Native error: 30004");
  EXPECT_EQ(limited.TotalMemAllocated(), 600);
  // A resize counts the old and the new block together.
  EXPECT_QDB_ERROR(limited.ReallocMem(a, 401, false), 30014,
                "ReallocMem error: Memory limit exceeded (Limit = 1000 bytes) - Native error: 30004"
                " - Native error: 30014");
  EXPECT_EQ(limited.GetMemoryBufferSize(a), 600);
  limited.FreeMem(a);
  EXPECT_EQ(limited.TotalMemAllocated(), 0);
  // The limit also caps the reported free memory, however much the machine has.
  EXPECT_LE(limited.GetFreeMemorySize(), 1000);
}

TEST_F(MemoryManagerTest, ReallocKeepsDataAndClearsTheTail) {
  auto* p = static_cast<std::uint8_t*>(mm.GetMem(10));
  // Values start at 1, so no data byte can be mistaken for a cleared one.
  for (int i = 0; i < 10; ++i) p[i] = static_cast<std::uint8_t>(i + 1);
  mm.ReallocMemAndClearTail(p, 20);
  EXPECT_EQ(mm.GetMemoryBufferSize(p), 20);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], i + 1);
  for (int i = 10; i < 20; ++i) EXPECT_EQ(p[i], 0);
  mm.ReallocMem(p, 10, false);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], i + 1);
  EXPECT_EQ(mm.TotalMemAllocated(), 10);
  mm.FreeMem(p);
}

TEST_F(MemoryManagerTest, ReallocFailuresAreWrappedAndLeakNothing) {
  auto* damaged = static_cast<std::uint8_t*>(mm.GetMem(8));
  damaged[8] = 0;
  // The inner error 30137 is raised while the damaged block is being replaced. Its whole message
  // becomes part of the outer one with code 30014, and afterwards neither the old nor a new block
  // is counted.
  EXPECT_QDB_ERROR(mm.ReallocMem(damaged, 16, true), 30014,
                "ReallocMem error: Memory overrun detected - Native error: 30137 - Native error: 30014");
  EXPECT_EQ(damaged, nullptr);
  EXPECT_EQ(mm.TotalMemAllocated(), 0);

  alignas(16) std::uint8_t foreign[64] = {};
  std::uint8_t* inside = foreign + 32;
  EXPECT_QDB_ERROR(mm.ReallocMem(inside, 16, false), 30014,
                "ReallocMem error: Invalid pointer - Native error: 30002 - Native error: 30014");
  std::uint8_t* nil = nullptr;
  EXPECT_QDB_ERROR(mm.ReallocMem(nil, 16, false), 30014,
                "ReallocMem error: Invalid pointer - Native error: 30002 - Native error: 30014");
  EXPECT_EQ(mm.TotalMemAllocated(), 0);
}

TEST_F(MemoryManagerTest, FreeMemoryIsReadFromTheMachine) {
  const std::int64_t free = mm.GetFreeMemorySize();
  EXPECT_GT(free, 0);
  // The result is at most 4 GiB less one byte, also on machines with more memory free.
  EXPECT_LE(free, 0xFFFFFFFF);
}

TEST_F(MemoryManagerTest, ThreadsReturnTheTotalToItsStart) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([this, t] {
      // Each thread has its own generator, seeded with its number, and its own list of blocks. The
      // manager is the only thing they share.
      std::mt19937 random(t);
      std::vector<std::uint8_t*> live;
      for (int i = 0; i < 20000; ++i) {
        const int action = random() % 3;
        // An empty list forces an allocation, since the other two actions need a last block.
        if (action == 0 || live.empty()) {
          // Adding 1 keeps sizes within 1 to 300; a size of 0 would be refused.
          live.push_back(static_cast<std::uint8_t*>(mm.GetMem(1 + random() % 300)));
        } else if (action == 1) {
          mm.ReallocMem(live.back(), 1 + random() % 300, true);
        } else {
          mm.FreeMem(live.back());
          live.pop_back();
        }
      }
      for (std::uint8_t* p : live) mm.FreeMem(p);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mm.TotalMemAllocated(), 0);
}

TEST(MemoryManagerLimit, ConcurrentAllocationsNeverPassTheLimit) {
  constexpr std::int64_t kBlock = 64;
  // The limit is 64 * 1000 + 32 = 64032, so after 1000 blocks the 32 bytes left can never hold
  // another.
  constexpr std::int64_t kLimit = kBlock * 1000 + kBlock / 2;
  TQDBMemoryManager limited(kLimit);
  std::atomic<int> granted{0};
  std::vector<std::thread> threads;
  // One list per thread, made before the threads start, so that they can append without a lock.
  std::vector<std::vector<void*>> held(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Each thread allocates until its first refusal. Blocks are not released meanwhile, so the
      // count must come to exactly 1000: more would mean two threads took the same room, fewer
      // that a request was refused too early.
      for (;;) {
        try {
          held[t].push_back(limited.GetMem(kBlock));
          ++granted;
        } catch (const EQDBException& e) {
          EXPECT_EQ(e.NativeError, 30004);
          return;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(granted.load(), 1000);
  EXPECT_EQ(limited.TotalMemAllocated(), kBlock * 1000);
  for (auto& blocks : held)
    for (void* p : blocks) limited.FreeMem(p);
}

TEST(SafeMove, MatchesAnOverlappingMove) {
  // Negative shifts move down and positive ones up, so both copying directions meet an overlap. At
  // 8 the ranges only touch. The target stays within indices 7 to 25 of the 32 bytes.
  for (int shift : {-3, -2, -1, 0, 1, 2, 3, 8}) {
    SCOPED_TRACE(shift);
    std::uint8_t expected[32], actual[32];
    for (int i = 0; i < 32; ++i) expected[i] = actual[i] = static_cast<std::uint8_t>(i);
    std::memmove(expected + 10 + shift, expected + 10, 8);
    SafeMove(actual + 10, actual + 10 + shift, 8);
    EXPECT_EQ(0, std::memcmp(expected, actual, sizeof actual));
    // A length of zero or less must move nothing.
    SafeMove(actual + 10, actual + 12, 0);
    SafeMove(actual + 10, actual + 12, -4);
    EXPECT_EQ(0, std::memcmp(expected, actual, sizeof actual));
  }
}

}  // namespace
}  // namespace qdb
