#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/cache/QDBPageObjectPool.h"
#include "engine/storage/cache/QDBPageSlabReserve.h"
#include "engine/storage/cache/QDBPoolMemory.h"
#include "engine/storage/file/QDBPageType.h"
#include "tests/engine/storage/cache/StorePageManager.h"

namespace qdb {
namespace {

using test::StorePageManager;

std::vector<void*> TakeObjects(TQDBPageObjectPool& Pool, std::size_t Count) {
  std::vector<void*> objects;
  for (std::size_t i = 0; i < Count; ++i) objects.push_back(Pool.Take());
  return objects;
}

// Object sizes with and without alignment padding, over several slabs: every object is
// aligned and apart from the others, an object given back is the next one handed out,
// and slabs emptied go back to the reserve but for the last one.
TEST(TQDBPageObjectPool, HandsOutSeparateObjectsAndGivesEmptiedSlabsBack) {
  for (const std::size_t objectBytes : {std::size_t(1), std::size_t(100), sizeof(TQDBPage)}) {
    SCOPED_TRACE(objectBytes);
    TQDBPageObjectPool pool(objectBytes);
    const std::size_t count = pool.ObjectsPerSlab() * 2 + 3;
    std::vector<void*> objects = TakeObjects(pool, count);
    EXPECT_EQ(pool.ObjectsInUse(), count);
    EXPECT_EQ(pool.Slabs(), 3u);
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(objects[i]) % alignof(std::max_align_t), 0u);
      std::memset(objects[i], int(i), objectBytes);
    }
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(static_cast<std::uint8_t*>(objects[i])[0], std::uint8_t(i)) << i;
      ASSERT_EQ(static_cast<std::uint8_t*>(objects[i])[objectBytes - 1], std::uint8_t(i)) << i;
    }
    pool.Give(objects[5]);
    EXPECT_EQ(pool.Take(), objects[5]);
    for (void* object : objects) pool.Give(object);
    EXPECT_EQ(pool.ObjectsInUse(), 0u);
    EXPECT_EQ(pool.Slabs(), 1u);
    // The slab kept serves again without another one.
    std::vector<void*> again = TakeObjects(pool, 10);
    EXPECT_EQ(pool.Slabs(), 1u);
    for (void* object : again) pool.Give(object);
  }
}

// A pool's slabs come from the reserve the frames' slabs come from, and go back to it:
// taking and giving back the objects of many slabs maps no memory the second time.
TEST(TQDBPageObjectPool, SlabsComeFromAndGoBackToTheReserve) {
  TQDBPageSlabReserve& reserve = TQDBPageSlabReserve::Process();
  TQDBPageObjectPool pool(128);
  const std::size_t count = pool.ObjectsPerSlab() * 4;
  for (void* object : TakeObjects(pool, count)) pool.Give(object);
  const std::int64_t mapped = reserve.MappedBytes();
  const std::size_t kept = reserve.KeptSlabs();
  ASSERT_GE(kept, 3u);
  std::vector<void*> objects = TakeObjects(pool, count);
  EXPECT_EQ(reserve.MappedBytes(), mapped);
  EXPECT_EQ(reserve.KeptSlabs(), kept - 3);
  for (void* object : objects) pool.Give(object);
  EXPECT_EQ(reserve.KeptSlabs(), kept);
}

// A writer's pages live in the page object pool from their AddPage to the end of the
// cache, never on the heap; its commit keeps them cached, and the cache's end gives
// them back.
TEST(TQDBPageObjectPool, PagesOfACacheLiveInThePool) {
  TQDBPageObjectPool& pool = TQDBPage::ObjectPool();
  const std::size_t before = pool.ObjectsInUse();
  constexpr std::int32_t kPages = 5000;
  {
    StorePageManager cache(100000);
    {
      TQDBPageGuard pages(cache);
      for (std::int32_t i = 0; i < kPages; ++i) pages.AddPage(0, ptTableRecord)->PageData()[0] = std::uint8_t(i);
    }
    EXPECT_EQ(pool.ObjectsInUse(), before + kPages);
    cache.ApplyChanges(0);
    EXPECT_EQ(cache.SharedPages().Count(), kPages);
    EXPECT_EQ(pool.ObjectsInUse(), before + kPages);
  }
  EXPECT_EQ(pool.ObjectsInUse(), before);
}

#ifdef QDB_ASAN
// An object given back is poisoned as a freed heap block would be.
TEST(TQDBPageObjectPoolDeathTest, WritesIntoAGivenBackObjectAreCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TQDBPageObjectPool pool(128);
  void* object = pool.Take();
  void* other = pool.Take();
  pool.Give(other);
  EXPECT_DEATH(static_cast<volatile std::uint8_t*>(other)[64] = 1, "use-after-poison");
  pool.Give(object);
}
#endif

}  // namespace
}  // namespace qdb
