#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/cache/QDBPageManager.h"
#include "engine/storage/cache/QDBSequentialReadWindow.h"
#include "engine/storage/cache/QDBSortedPageList.h"
#include "engine/storage/file/QDBPageType.h"
#include "tests/engine/storage/cache/StorePageManager.h"
#include "platform/os/HugePageBlocks.h"
#include "tests/support/QDBAsserts.h"

namespace qdb {
namespace {

using test::StorePageManager;

constexpr std::int32_t kSessionA = 0;
constexpr std::int32_t kSessionB = 1;

// The first data byte of the page as session SessionID sees it.
std::uint8_t ReadByte(TQDBPageManager& Manager, std::int32_t SessionID, std::int32_t PageNo,
                      bool SynchronizeAllowed = true) {
  TQDBPageGuard pages(Manager);
  return pages.GetPage(SessionID, PageNo, ptTableRecord, SynchronizeAllowed)->PageData()[0];
}

void WriteByte(TQDBPageManager& Manager, std::int32_t SessionID, std::int32_t PageNo, std::uint8_t Value) {
  TQDBPageGuard pages(Manager);
  TQDBPage* page = pages.GetPage(SessionID, PageNo, ptTableRecord, true);
  page->PageData()[0] = Value;
  page->SetIsDirty(true);
}

// Every page the manager holds, with its use count.
int PagesInUse(const TQDBPageManager& Manager, std::initializer_list<std::int32_t> Sessions) {
  int inUse = 0;
  for (const TQDBPage* page = Manager.SharedPages().LeastRecent(); page != nullptr;
       page = TQDBSharedPageList::MoreRecent(page))
    inUse += page->UseCount() != 0;
  for (std::int32_t session : Sessions)
    if (const TQDBSessionPageInfo* info = Manager.FindSession(session))
      for (std::int32_t i = 0; i < info->DirtyPages.Count(); ++i) inUse += info->DirtyPages.Items(i)->UseCount() != 0;
  return inUse;
}

class PageCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (std::int32_t pageNo = 0; pageNo < 6; ++pageNo) cache.StorePage(pageNo, ptTableRecord, 'a' + pageNo);
  }
  bool IsShared(std::int32_t PageNo) const { return cache.SharedPages().Find(PageNo) != nullptr; }

  StorePageManager cache{3};
};

TEST_F(PageCacheTest, ASessionsChangesAreInvisibleToOthersUntilApplied) {
  WriteByte(cache, kSessionA, 1, 'X');
  EXPECT_EQ(ReadByte(cache, kSessionA, 1), 'X');
  EXPECT_EQ(ReadByte(cache, kSessionB, 1), 'b');  // the committed page, read from the store
  EXPECT_EQ(cache.StoredByte(1), 'b');
  EXPECT_EQ(cache.FindSession(kSessionA)->DirtyPages.Count(), 1);

  cache.ApplyChanges(kSessionA);
  EXPECT_EQ(cache.StoredByte(1), 'X');
  // B's copy from before the commit is gone: B now sees the committed page.
  const int reads = cache.Reads;
  EXPECT_EQ(ReadByte(cache, kSessionB, 1), 'X');
  EXPECT_EQ(cache.Reads, reads);  // the written page itself is now the shared one
  EXPECT_EQ(cache.SharedPages().Count(), 1);
  EXPECT_EQ(cache.FindSession(kSessionA)->DirtyPages.Count(), 0);
  cache.Close();
}

TEST_F(PageCacheTest, AnotherSessionsDirtyPageIsReadFromTheStore) {
  WriteByte(cache, kSessionA, 2, 'X');
  TQDBPageGuard pages(cache);
  TQDBPage* own = pages.GetPage(kSessionA, 2, ptTableRecord, true);
  TQDBPage* other = pages.GetPage(kSessionB, 2, ptTableRecord, true);
  EXPECT_NE(own, other);
  EXPECT_EQ(own->PageData()[0], 'X');
  EXPECT_EQ(other->PageData()[0], 'c');
}

TEST_F(PageCacheTest, PageTypesAreCheckedOnlyForPagesReadFromTheStore) {
  WriteByte(cache, kSessionA, 0, 'X');
  {
    TQDBPageGuard pages(cache);
    EXPECT_EQ(pages.GetPage(kSessionA, 0, ptTableIndex, true)->PageData()[0], 'X');  // its own page, unchecked
    EXPECT_EQ(pages.GetPage(kSessionB, 1, AnyPageType, true)->PageData()[0], 'b');
  }
  TQDBPageGuard pages(cache);
  EXPECT_QDB_ERROR(pages.GetPage(kSessionB, 4, ptTableIndex, true), 20153,
                   "Invalid page type. Possible data corruption. Expecting type 12, but found 10 - Native error: 20153");
  EXPECT_FALSE(IsShared(4));  // not kept as if it had been read
  cache.SetIgnoreCRCErrors(true);
  EXPECT_EQ(pages.GetPage(kSessionB, 4, ptTableIndex, true)->PageData()[0], 'e');
}

TEST_F(PageCacheTest, AFailedReadIsNeverServedLater) {
  cache.FailReads = 1;
  EXPECT_QDB_ERROR(ReadByte(cache, kSessionA, 5), 20299,
                   "Error reading database file page. Page No: 5, type 10 - Native error: 20299");
  EXPECT_FALSE(IsShared(5));
  EXPECT_EQ(ReadByte(cache, kSessionA, 5), 'f');
  EXPECT_EQ(cache.Reads, 2);
  EXPECT_EQ(PagesInUse(cache, {kSessionA}), 0);
}

TEST_F(PageCacheTest, EvictionIsLeastRecentlyUsedAndSkipsPagesInUse) {
  for (std::int32_t pageNo : {0, 1, 2}) ReadByte(cache, kSessionA, pageNo);
  TQDBPageGuard held(cache);
  held.GetPage(kSessionA, 0, ptTableRecord, true);  // the oldest, but in use
  ReadByte(cache, kSessionA, 3);
  EXPECT_TRUE(IsShared(0));
  EXPECT_FALSE(IsShared(1));
  EXPECT_TRUE(IsShared(2));
  EXPECT_TRUE(IsShared(3));

  ReadByte(cache, kSessionA, 2);  // now more recent than 3
  ReadByte(cache, kSessionA, 4);
  EXPECT_FALSE(IsShared(3));
  EXPECT_EQ(cache.SharedPages().Count(), 3);
  const int reads = cache.Reads;
  ReadByte(cache, kSessionA, 0);  // still cached
  EXPECT_EQ(cache.Reads, reads);
}

// One pass of BLOB reads over a store larger than the streamed pages' share reuses the
// share's frames; a page streamed through again after its eviction is kept, so that a
// pass that repeats is served from the cache from its third time on.
TEST(PageCacheStreamedPages, APassReusesTheShareAndARepeatedPassIsKept) {
  constexpr std::int32_t kPages = 40;
  StorePageManager cache(640);
  ASSERT_EQ(cache.StreamedShare(), 10);
  for (std::int32_t pageNo = 0; pageNo < kPages; ++pageNo) cache.StorePage(pageNo, ptTableBlob, std::uint8_t(pageNo));
  const auto pass = [&] {
    for (std::int32_t pageNo = 0; pageNo < kPages; ++pageNo) {
      {
        TQDBPageGuard pages(cache);
        ASSERT_EQ(pages.GetPage(kSessionA, pageNo, ptTableBlob, true)->PageData()[0], pageNo);
      }
      cache.StreamedThrough({pageNo});
    }
  };
  pass();
  EXPECT_EQ(cache.Reads, kPages);
  EXPECT_EQ(cache.SharedPages().Count(), 10);
  EXPECT_EQ(cache.SharedPages().StreamedCount(), 10);
  pass();
  EXPECT_EQ(cache.SharedPages().Count(), kPages);
  const int reads = cache.Reads;
  pass();
  EXPECT_EQ(cache.Reads, reads);
}

// A store filled as a copy: each commit's written pages join the streamed ones, and a
// page added once they fill their share takes the coldest one's place, so that the
// cache holds the share and one commit's pages, not the whole store. A page changed again in every commit
// and any page read back after its frame went are as last written.
TEST(PageCacheStreamedPages, WrittenPagesOfACopyGiveWayToThePagesAddedAfterThem) {
  constexpr std::int32_t kBatches = 20;
  constexpr std::int32_t kBatchPages = 5;
  StorePageManager cache(640);
  cache.StreamsWritten = true;
  ASSERT_EQ(cache.StreamedShare(), 10);
  for (std::int32_t batch = 0; batch < kBatches; ++batch) {
    {
      TQDBPageGuard pages(cache);
      for (std::int32_t i = 0; i < kBatchPages; ++i) {
        TQDBPage* page = pages.AddPage(kSessionA, ptTableRecord);
        page->PageData()[0] = std::uint8_t(page->PageNo());
      }
    }
    if (batch > 0) WriteByte(cache, kSessionA, 0, std::uint8_t(100 + batch));
    cache.ApplyChanges(kSessionA);
    EXPECT_LE(cache.SharedPages().Count(), cache.StreamedShare() + kBatchPages) << "batch " << batch;
  }
  EXPECT_EQ(ReadByte(cache, kSessionB, 0), 100 + kBatches - 1);
  for (std::int32_t pageNo = 1; pageNo < kBatches * kBatchPages; ++pageNo)
    EXPECT_EQ(ReadByte(cache, kSessionB, pageNo), pageNo) << "page " << pageNo;
}

// A writer that adds pages commit after commit reuses the frames of the pages its
// earlier commits added, before the cache grows into new memory: after the first
// commits no page takes a frame not used before. A page changed after its commit stays
// cached like any other, a page read does not take such frames, and every page reads
// back as last written.
TEST(PageCacheAddedPages, CommittedPagesGiveTheirFramesToTheNextCommitsPages) {
  constexpr std::int32_t kCommits = 60;
  constexpr std::int32_t kPagesPerCommit = 8;
  StorePageManager cache(100000);
  std::set<const std::uint8_t*> framesOfFirstHalf;
  std::int32_t keptPageNo = -1;
  for (std::int32_t commit = 0; commit < kCommits; ++commit) {
    {
      TQDBPageGuard pages(cache);
      for (std::int32_t i = 0; i < kPagesPerCommit; ++i) {
        TQDBPage* page = pages.AddPage(kSessionA, ptTableRecord);
        page->PageData()[0] = std::uint8_t(page->PageNo());
        if (commit < kCommits / 2) {
          framesOfFirstHalf.insert(page->PageBuffer());
        } else {
          ASSERT_TRUE(framesOfFirstHalf.contains(page->PageBuffer())) << "commit " << commit << ", page " << i;
        }
      }
    }
    cache.ApplyChanges(kSessionA);
    if (commit == 0) {
      keptPageNo = cache.NextPageNo - 1;
      WriteByte(cache, kSessionB, keptPageNo, 'K');
      cache.ApplyChanges(kSessionB);
    }
  }
  EXPECT_LT(framesOfFirstHalf.size(), std::size_t(kCommits / 2 * kPagesPerCommit));
  EXPECT_NE(cache.SharedPages().Find(keptPageNo), nullptr);
  const int reads = cache.Reads;
  const std::int32_t cached = cache.SharedPages().Count();
  for (std::int32_t pageNo = 0; pageNo < cache.NextPageNo; ++pageNo)
    ASSERT_EQ(ReadByte(cache, kSessionB, pageNo), pageNo == keptPageNo ? 'K' : std::uint8_t(pageNo)) << "page " << pageNo;
  // The pages read back grew the cache instead of taking the frames of those cached.
  EXPECT_EQ(cache.Reads - reads, cache.NextPageNo - cached);
  EXPECT_EQ(cache.SharedPages().Count(), cache.NextPageNo);
}

// A streamed page in use or changed keeps its frame: the next read takes the next
// streamed page out of use, or grows the cache.
TEST(PageCacheStreamedPages, APageInUseOrChangedIsNeverTaken) {
  StorePageManager cache(64);  // a share of one page
  for (std::int32_t pageNo = 0; pageNo < 4; ++pageNo) cache.StorePage(pageNo, ptTableRecord, std::uint8_t('a' + pageNo));
  {
    TQDBPageGuard held(cache);
    held.GetPage(kSessionA, 0, ptTableRecord, true);
    cache.StreamedThrough({0});
    EXPECT_EQ(ReadByte(cache, kSessionA, 1), 'b');
    EXPECT_NE(cache.SharedPages().Find(0), nullptr);
    TQDBPage* changed = held.GetPage(kSessionA, 1, ptTableRecord, true);
    cache.StreamedThrough({1});
    changed->PageData()[0] = 'B';
    changed->SetIsDirty(true);
    EXPECT_EQ(ReadByte(cache, kSessionB, 2), 'c');
    EXPECT_EQ(cache.SharedPages().Count(), 3);
  }
  cache.ApplyChanges(kSessionA);
  EXPECT_EQ(cache.StoredByte(1), 'B');
  EXPECT_EQ(ReadByte(cache, kSessionB, 1), 'B');
}

TEST_F(PageCacheTest, ReleasingAChangedSharedPageMakesItTheSessionsUncommittedPage) {
  {
    TQDBPageGuard pages(cache);
    TQDBPage* page = pages.GetPage(kSessionB, 3, ptTableRecord, true);
    EXPECT_EQ(page->ParentList(), &cache.SharedPages());
    page->PageData()[0] = 'Y';
    page->SetIsDirty(true);
  }
  EXPECT_FALSE(IsShared(3));
  EXPECT_EQ(cache.FindSession(kSessionB)->DirtyPages.Find(3)->PageData()[0], 'Y');
  EXPECT_EQ(ReadByte(cache, kSessionA, 3), 'd');
  cache.ApplyChanges(kSessionB);
  EXPECT_EQ(cache.StoredByte(3), 'Y');
  EXPECT_EQ(ReadByte(cache, kSessionA, 3), 'Y');
}

TEST_F(PageCacheTest, AppliedPagesAreFreedWhenTheSharedPagesAreFull) {
  for (std::int32_t pageNo : {0, 1, 2}) ReadByte(cache, kSessionB, pageNo);
  WriteByte(cache, kSessionA, 4, 'Z');
  cache.ApplyChanges(kSessionA);
  EXPECT_EQ(cache.StoredByte(4), 'Z');
  EXPECT_FALSE(IsShared(4));
  EXPECT_EQ(cache.SharedPages().Count(), 3);
}

TEST_F(PageCacheTest, ApplyReleasesRemovedPagesAndCancelReturnsAddedOnes) {
  TQDBPage* added = nullptr;
  {
    TQDBPageGuard pages(cache);
    added = pages.AddPage(kSessionA, ptTableBlob);
    EXPECT_EQ(added->PageNo(), 6);
    EXPECT_EQ(GetPageType(added->PageHeader()), ptTableBlob);
    EXPECT_GE(GetPageState(added->PageHeader()), 0);
    EXPECT_LT(GetPageState(added->PageHeader()), 0x3FFFFFFF);
    EXPECT_TRUE(added->IsDirty());
  }
  cache.RemovePage(kSessionA, 1);
  EXPECT_EQ(ReadByte(cache, kSessionA, 1), 'b');  // readable until the commit
  cache.CancelChanges(kSessionA);
  EXPECT_EQ(cache.Released, std::vector<std::int32_t>{6});
  EXPECT_EQ(cache.FindSession(kSessionA)->DirtyPages.Count(), 0);
  EXPECT_EQ(cache.FindSession(kSessionA)->RemovedPageNumbers.ItemCount(), 0);
  EXPECT_EQ(ReadByte(cache, kSessionA, 1), 'b');  // the cancelled removal is forgotten

  cache.RemovePage(kSessionA, 1);
  WriteByte(cache, kSessionA, 1, 'Q');
  cache.ApplyChanges(kSessionA);
  EXPECT_EQ(cache.Released, (std::vector<std::int32_t>{6, 1}));
  EXPECT_FALSE(IsShared(1));
  EXPECT_EQ(cache.Store.count(1), 0u);
}

TEST_F(PageCacheTest, UseCountsReturnToZeroWhenAnOperationFails) {
  const auto failingOperation = [&] {
    TQDBPageGuard pages(cache);
    pages.GetPage(kSessionA, 0, ptTableRecord, true)->SetIsDirty(true);
    pages.AddPage(kSessionA, ptTableRecord);
    pages.GetPage(kSessionA, 2, ptTableRecord, true);
    pages.GetPage(kSessionA, 9, ptTableRecord, true);  // not in the store
  };
  EXPECT_QDB_ERROR(failingOperation(), 20299, "Error reading database file page. Page No: 9, type 10 - Native error: 20299");
  EXPECT_EQ(PagesInUse(cache, {kSessionA}), 0);

  // A write that fails part way through a commit leaves what was written committed
  // and the rest uncommitted, and nothing in use.
  cache.FailWrites = 1;
  const auto dirtyCount = [&] { return cache.FindSession(kSessionA)->DirtyPages.Count(); };
  ASSERT_EQ(dirtyCount(), 2);
  EXPECT_QDB_ERROR(cache.ApplyChanges(kSessionA), 10469, "Cannot write the page - Native error: 10469");
  EXPECT_EQ(dirtyCount(), 2);
  EXPECT_EQ(PagesInUse(cache, {kSessionA}), 0);
  cache.ApplyChanges(kSessionA);
  EXPECT_EQ(dirtyCount(), 0);
  EXPECT_EQ(cache.Writes, 2);
  cache.Close();
}

// A guard keeps a few pages in itself and more on the heap: whatever it holds, each page
// goes back exactly once, also one put back early and when the operation fails.
TEST_F(PageCacheTest, AGuardOfManyPagesPutsEachBackOnce) {
  constexpr std::int32_t kHeld = 20;
  for (std::int32_t pageNo = 6; pageNo < kHeld; ++pageNo) cache.StorePage(pageNo, ptTableRecord, std::uint8_t(pageNo));
  const auto operation = [&](bool Fails) {
    TQDBPageGuard pages(cache);
    std::vector<TQDBPage*> held;
    for (std::int32_t pageNo = 0; pageNo < kHeld; ++pageNo)
      held.push_back(pages.GetPage(kSessionA, pageNo, ptTableRecord, true));
    // The same page again, and two put back early: one from the guard's own room, one
    // from the heap.
    EXPECT_EQ(pages.GetPage(kSessionA, 4, ptTableRecord, true)->UseCount(), 2);
    pages.PutPage(held[3]);
    pages.PutPage(held[15]);
    for (std::int32_t pageNo = 0; pageNo < kHeld; ++pageNo) {
      const int uses = pageNo == 4 ? 2 : (pageNo == 3 || pageNo == 15 ? 0 : 1);
      EXPECT_EQ(held[std::size_t(pageNo)]->UseCount(), uses) << pageNo;
    }
    if (Fails) pages.GetPage(kSessionA, kHeld + 5, ptTableRecord, true);  // not in the store
  };
  operation(false);
  EXPECT_EQ(PagesInUse(cache, {kSessionA}), 0);
  EXPECT_QDB_ERROR(operation(true), 20299,
                   "Error reading database file page. Page No: 25, type 10 - Native error: 20299");
  EXPECT_EQ(PagesInUse(cache, {kSessionA}), 0);
  EXPECT_LE(cache.SharedPages().Count(), cache.CacheCapacity());
}

TEST_F(PageCacheTest, MisuseIsRefused) {
  EXPECT_QDB_ERROR(ReadByte(cache, -1, 0), 20186, "Invalid Session ID - Native error: 20186");
  {
    TQDBPageGuard pages(cache);
    pages.GetPage(kSessionA, 0, ptTableRecord, true);
    EXPECT_QDB_ERROR(pages.GetPage(kSessionB, 0, ptTableRecord, true), 20090,
                     "Page is used by other session - Native error: 20090");
    EXPECT_QDB_ERROR(cache.ApplyChanges(kSessionA), 20152, "Some session pages not released - Native error: 20152");
    TQDBPage* added = pages.AddPage(kSessionB, ptTableRecord);
    EXPECT_QDB_ERROR(cache.ApplyChanges(kSessionB), 20086, "Cannot write used page - Native error: 20086");
    EXPECT_QDB_ERROR(cache.CancelChanges(kSessionB), 20088, "Cannot remove used page - Native error: 20088");
    pages.PutPage(added);
  }
  EXPECT_QDB_ERROR(cache.Close(), 20097, "Cannot free non-commited pages - Native error: 20097");
  cache.CancelChanges(kSessionB);
  cache.Close();
  EXPECT_EQ(cache.SharedPages().Count(), 0);
}

TEST_F(PageCacheTest, AnUncommittedPageMustStayMarkedDirty) {
  {
    TQDBPageGuard pages(cache);
    pages.AddPage(kSessionA, ptTableRecord)->SetIsDirty(false);
  }
  EXPECT_QDB_ERROR(cache.ApplyChanges(kSessionA), 20085, "Invalid page - Native error: 20085");
  EXPECT_QDB_ERROR(cache.CancelChanges(kSessionA), 20087, "Invalid index page - Native error: 20087");
  EXPECT_TRUE(cache.Released.empty());  // refused before anything changed
}

TEST_F(PageCacheTest, MultiUserPagesAreComparedWithTheStoredStateWord) {
  cache.SetMultiUser(true);
  EXPECT_EQ(ReadByte(cache, kSessionA, 1), 'b');
  EXPECT_EQ(ReadByte(cache, kSessionA, 1), 'b');
  EXPECT_EQ(cache.Reads, 1);  // the state word matched
  EXPECT_EQ(cache.StateReads, 1);

  // Another process commits the page: its state word moves on.
  cache.StorePage(1, ptTableRecord, 'N');
  SetPageState(cache.Store[1].data(), 77);
  EXPECT_EQ(ReadByte(cache, kSessionA, 1), 'N');
  EXPECT_EQ(cache.Reads, 2);
  EXPECT_EQ(ReadByte(cache, kSessionA, 1, false), 'N');

  // Without leave to synchronise, the cached page is used as it is.
  cache.StorePage(1, ptTableRecord, 'O');
  {
    TQDBPageGuard pages(cache);
    EXPECT_EQ(pages.GetPage(kSessionA, 1, ptTableRecord, false)->PageData()[0], 'N');
  }
  // A page that cannot be read again leaves the cache.
  SetPageState(cache.Store[1].data(), 78);
  cache.FailReads = 1;
  EXPECT_QDB_ERROR(ReadByte(cache, kSessionA, 1), 20299,
                   "Error reading database file page. Page No: 1, type 10 - Native error: 20299");
  EXPECT_FALSE(IsShared(1));
}

TEST(TQDBPage, KeepsATableStatePerSessionAndTable) {
  StorePageManager manager;
  TQDBPage page(&manager);
  std::int32_t state = -1;
  EXPECT_FALSE(page.GetTableState(-2, 7, state));
  page.SetTableState(-2, 7, 41);
  page.SetTableState(5, 8, 41);
  EXPECT_TRUE(page.GetTableState(-2, 7, state));
  EXPECT_EQ(state, 41);
  // The same state of another table does not make the page current: page numbers
  // are reused between tables.
  EXPECT_FALSE(page.GetTableState(-2, 8, state));
  EXPECT_FALSE(page.GetTableState(-1, 7, state));
  EXPECT_FALSE(page.GetTableState(4, 8, state));
  EXPECT_TRUE(page.GetTableState(5, 8, state));
}

TEST(TQDBPage, BuffersAreFormattedAndEnlarged) {
  StorePageManager manager;
  TQDBPage page(&manager);
  EXPECT_QDB_ERROR(page.EnlargePageBuffer(100), 20038, "Invalid page buffer. Buffer is Nil - Native error: 20038");
  std::uint8_t store[StorePageManager::kPageSize];
  std::memset(store, 7, sizeof store);
  page.UseStoreBuffer(store);
  EXPECT_FALSE(page.OwnBuffer());
  EXPECT_QDB_ERROR(page.EnlargePageBuffer(10), 20039, "Invalid page modification - Native error: 20039");
  page.EnlargePageBuffer(100);
  EXPECT_TRUE(page.OwnBuffer());
  EXPECT_NE(page.PageBuffer(), store);
  EXPECT_EQ(page.PageBuffer()[StorePageManager::kPageSize - 1], 7);

  page.AllocPageBuffer();
  EXPECT_EQ(std::memcmp(page.PageHeader(), "QDBP", 4), 0);
  EXPECT_EQ(GetPageType(page.PageHeader()), ptUnknown);
  EXPECT_EQ(page.PageData() - page.PageHeader(), kDiskPageHeaderSize);
  EXPECT_EQ(page.PageDataSize(), StorePageManager::kPageSize - kDiskPageHeaderSize);
}

}  // namespace
}  // namespace qdb

namespace qdb {
namespace {

TEST(TQDBSortedPageList, KeepsPagesByNumber) {
  StorePageManager manager;
  TQDBPage p1(&manager), p3(&manager), p5(&manager);
  p1.SetPageNo(1);
  p3.SetPageNo(3);
  p5.SetPageNo(5);
  TQDBSortedPageList list;
  for (TQDBPage* page : {&p5, &p1, &p3}) list.Insert(page);
  EXPECT_EQ(list.Items(0), &p1);
  EXPECT_EQ(list.Items(2), &p5);
  EXPECT_EQ(list.Find(3), &p3);
  EXPECT_EQ(list.Find(4), nullptr);

  EXPECT_QDB_ERROR(list.Delete(4), 20166,
                   "TSortedPageList.Delete - element not found, key = 4, itemCount = 3 - Native error: 20166");
  for (std::int32_t pageNo : {3, 1, 5}) list.Delete(pageNo);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_QDB_ERROR(list.Delete(1), 20165, "TSortedPageList.Delete - no elements in array! - Native error: 20165");
}

// A list grown past what the heap maps afresh keeps its entries in the process's
// huge-page blocks: when it ends they are kept for the next list, which grows into them
// without new memory, and its pages are found as inserted, in any order.
TEST(TQDBSortedPageList, ALargeListGrowsIntoKeptHugePageBlocks) {
  constexpr std::int32_t kPages = 40000;
  StorePageManager manager;
  std::vector<std::unique_ptr<TQDBPage>> pages;
  for (std::int32_t i = 0; i < kPages; ++i) {
    pages.push_back(std::make_unique<TQDBPage>(&manager));
    pages.back()->SetPageNo(i % 2 == 0 ? i : kPages * 2 - i);
  }
  plat::HugePageBlocks& blocks = plat::HugePageBlocks::Process();
  const std::size_t keptBefore = blocks.KeptBytes();
  std::size_t keptAfterFirst = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    {
      TQDBSortedPageList list;
      for (const auto& page : pages) list.Insert(page.get());
      ASSERT_EQ(list.Count(), kPages);
      for (std::int32_t i = 1; i < kPages; ++i) ASSERT_LT(list.Items(i - 1)->PageNo(), list.Items(i)->PageNo());
      for (const auto& page : pages) ASSERT_EQ(list.Find(page->PageNo()), page.get());
      EXPECT_EQ(list.Find(kPages * 2 + 1), nullptr);
      if (round == 1) EXPECT_LT(blocks.KeptBytes(), keptAfterFirst);
    }
    if (round == 0) keptAfterFirst = blocks.KeptBytes();
    EXPECT_GT(blocks.KeptBytes(), keptBefore);
  }
  EXPECT_EQ(blocks.KeptBytes(), keptAfterFirst);
}

struct TWindowStep {
  std::int32_t FirstPageNo;
  std::int32_t Pages;  // the window expected for a stretch from FirstPageNo
  std::int32_t EndPageNo;  // where that stretch ends
};

// Each stretch is read with the window it asks for and ends where the step says:
// stretches that follow one another (with a few pages between them, or none) widen
// the window up to its largest, one elsewhere (before the end, or far past it) starts
// it again from the smallest.
TEST(TQDBSequentialReadWindow, WidensAlongAPassAndStartsAgainElsewhere) {
  constexpr std::int32_t kMin = TQDBSequentialReadWindow::kMinPages;
  constexpr std::int32_t kMax = TQDBSequentialReadWindow::kMaxPages;
  const std::vector<TWindowStep> steps = {
      {1000, kMin, 1010},      // the first read
      {1010, 2 * kMin, 1020},  // right after
      {1023, 4 * kMin, 1100},  // a few pages between
      {1100, kMax, 1200},      // the largest
      {1200, kMax, 1300},      // and no more
      {5000, kMin, 5004},      // elsewhere
      {5004, 2 * kMin, 5010},
      {5009, kMin, 5020},      // inside the stretch before
      {5020, 2 * kMin, 5030},
      {5030 + kMin, kMin, 5050},  // too far past its end
  };
  TQDBSequentialReadWindow window;
  for (const TWindowStep& step : steps) {
    EXPECT_EQ(window.PagesFrom(step.FirstPageNo), step.Pages) << "from page " << step.FirstPageNo;
    window.Ended(step.EndPageNo);
  }
}

}  // namespace
}  // namespace qdb
