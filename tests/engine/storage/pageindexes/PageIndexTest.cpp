/*
 * Checks two B-tree indexes keyed by page number: one holds the number of records on each table
 * page, the other the bytes allocated on each BLOB page. Both run on a TreeStore, whose pages are
 * looked at only after ApplyChanges. The record index is tested for turning record numbers into
 * pages and back, for walking the pages in order and for finding a page with room. Both are tested
 * for refusing impossible changes and for leaving no unused tree pages behind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "engine/storage/btree/QDBBTreePage.h"
#include "engine/storage/btree/QDBKeyPath.h"
#include "engine/storage/file/QDBDiskPageHeader.h"
#include "engine/storage/pageindexes/QDBBTreeBlobPageIndex.h"
#include "engine/storage/pageindexes/QDBBTreeRecordPageIndex.h"
#include "tests/engine/storage/btree/TreeStore.h"
#include "tests/support/QDBAsserts.h"
#include "tests/engine/storage/SingleSession.h"

namespace qdb {
namespace {

using test::kSession;

using test::TreeStore;


// Allows ten records on a page, so the tests can fill a page with a single AddRecord of 10.
class RecordPageIndexTest : public ::testing::Test {
protected:
  explicit RecordPageIndexTest(std::int32_t PageSize = 4096) : store(PageSize), index(store) {
    index.SetMaxRecordsOnPage(10);
  }

  // Walks the index forward from its first page. The same variable serves as the page to start
  // from and as the result, so each step continues where the last one ended.
  std::vector<std::int32_t> Pages() {
    std::vector<std::int32_t> pages;
    std::int32_t pageNo;
    for (bool more = index.GetFirstRecordPage(kSession, pageNo); more;
         more = index.GetNextRecordPage(kSession, pageNo, pageNo))
      pages.push_back(pageNo);
    return pages;
  }

  // The store is declared before the index because the index is constructed on it and must be
  // destroyed first.
  TreeStore store;
  TQDBBTreeRecordPageIndex index;
};

// The counts are added out of order, but numbering follows the page numbers: page 20 holds records
// 0 to 2, page 50 holds 3 to 7 and page 70 holds 8 and 9. Record 7 is therefore the fifth on page
// 50, position 4.
TEST_F(RecordPageIndexTest, RecordNumbersMapToPagesInPageNumberOrder) {
  index.CreateIndex(kSession);
  index.AddRecord(kSession, 70, 2);
  index.AddRecord(kSession, 20, 3);
  index.AddRecord(kSession, 50, 5);
  struct Case {
    std::int64_t RecNo;
    std::int32_t PageNo, RecNoOnPage;
  };
  for (const Case& c : {Case{0, 20, 0}, Case{7, 50, 4}, Case{9, 70, 1}}) {
    std::int32_t pageNo = 0, onPage = 0;
    index.GetRecordByRecNo(kSession, c.RecNo, pageNo, onPage);
    EXPECT_EQ(pageNo, c.PageNo);
    EXPECT_EQ(onPage, c.RecNoOnPage);
    // No valid record number is negative, so a call that left the variable alone would be noticed.
    std::int64_t recNo = -5;
    index.GetRecNoByRecord(kSession, c.PageNo, c.RecNoOnPage, recNo);
    EXPECT_EQ(recNo, c.RecNo);
  }
  std::int32_t pageNo = 0, onPage = 0;
  EXPECT_QDB_ERROR(index.GetRecordByRecNo(kSession, 10, pageNo, onPage), 20113,
                   "Cannot set RecNo greater than RecordCount - Native error: 20113");
  EXPECT_QDB_ERROR(index.GetRecordByRecNo(kSession, -1, pageNo, onPage), 20041,
                   "Invalid record number -1 - Native error: 20041");
  std::int64_t recNo;
  // Page 30 lies between known pages but has no entry; it must be refused and not resolved to a
  // neighbour.
  EXPECT_QDB_ERROR(index.GetRecNoByRecord(kSession, 30, 0, recNo), 20114, "Invalid page number - Native error: 20114");
  index.Validate(kSession, 10);
  EXPECT_QDB_ERROR(index.Validate(kSession, 11), 20292,
                   "Invalid table RecordPageIndex or MostUpdated. RecordPageIndex.RecordCount=10, "
                   "MostUpdated.RecordCount=11 - Native error: 20292");
}

TEST_F(RecordPageIndexTest, PagesEnterWithTheirFirstRecordAndLeaveWithTheirLast) {
  index.CreateIndex(kSession);
  for (std::int32_t pageNo : {40, 10, 30, 20}) index.AddRecord(kSession, pageNo, 1);
  EXPECT_EQ(Pages(), (std::vector<std::int32_t>{10, 20, 30, 40}));
  // Page 20 now holds two records. The last argument of DeleteRecord is the number of records left
  // on the page, not a position: 1 keeps the entry, and 0 below removes it.
  index.AddRecord(kSession, 20, 1);
  index.DeleteRecord(kSession, 20, 1);
  EXPECT_EQ(Pages(), (std::vector<std::int32_t>{10, 20, 30, 40}));
  index.DeleteRecord(kSession, 20, 0);
  EXPECT_EQ(Pages(), (std::vector<std::int32_t>{10, 30, 40}));
  std::int32_t pageNo;
  EXPECT_TRUE(index.GetPriorRecordPage(kSession, 30, pageNo));
  EXPECT_EQ(pageNo, 10);
  EXPECT_FALSE(index.GetPriorRecordPage(kSession, 10, pageNo));
  EXPECT_TRUE(index.GetLastRecordPage(kSession, pageNo));
  EXPECT_EQ(pageNo, 40);
  // A page without an entry is an error, whereas running off the end of the index, as with the
  // page before 10 above, just returns false.
  EXPECT_QDB_ERROR(index.GetNextRecordPage(kSession, 20, pageNo), 20104, "Invalid page number - Native error: 20104");
  EXPECT_QDB_ERROR(index.GetPriorRecordPage(kSession, 20, pageNo), 20105, "Invalid page number - Native error: 20105");
  EXPECT_QDB_ERROR(index.DeleteRecord(kSession, 20, 0), 20111, "Invalid page number - Native error: 20111");
  // Page 10 held one record, so nine more bring it to the limit of ten and the next one is
  // refused.
  index.AddRecord(kSession, 10, 9);
  EXPECT_QDB_ERROR(index.AddRecord(kSession, 10, 1), 20106,
                   "Cannot add data item to page. Page is full - Native error: 20106");
}

TEST_F(RecordPageIndexTest, NewRecordsGoOnlyToPagesOfTheFirstOrLastLeaf) {
  index.CreateIndex(kSession);
  // A leaf of this page size takes at most 673 entries, so 2000 pages need at least three leaves,
  // which gives the tree a middle one.
  for (std::int32_t pageNo = 1; pageNo <= 2000; ++pageNo) index.AddRecord(kSession, pageNo, 10);
  std::int32_t pageNo = 0;
  EXPECT_FALSE(index.FindPageForNewRecord(kSession, pageNo));
  index.DeleteRecord(kSession, 1000, 9);  // a middle leaf
  // Page 1000 has room for one record from here on, but the search looks at the two outer leaves
  // and passes it over.
  EXPECT_FALSE(index.FindPageForNewRecord(kSession, pageNo));
  index.DeleteRecord(kSession, 5, 9);  // the first leaf
  EXPECT_TRUE(index.FindPageForNewRecord(kSession, pageNo));
  EXPECT_EQ(pageNo, 5);
  index.DeleteRecord(kSession, 1999, 9);  // the last leaf, searched first
  EXPECT_TRUE(index.FindPageForNewRecord(kSession, pageNo));
  EXPECT_EQ(pageNo, 1999);
}

TEST_F(RecordPageIndexTest, ARecordAddedAtTheFoundEntryStoresWhatAnAddByPageNumberStores) {
  // Twin indexes over three leaves; each new record goes to the page found with room,
  // one index adding at the entry the search found, the other searching the page again.
  TreeStore twinStore(4096);
  TQDBBTreeRecordPageIndex twin(twinStore);
  twin.SetMaxRecordsOnPage(10);
  for (TQDBBTreeRecordPageIndex* each : {&index, &twin}) {
    each->CreateIndex(kSession);
    for (std::int32_t pageNo = 1; pageNo <= 2000; ++pageNo) each->AddRecord(kSession, pageNo, 10);
    // Leaving 8 and 9 records gives page 1999 room for two more and page 5 room for one, which is
    // where the sequence 1999, 1999, 5 below comes from.
    each->DeleteRecord(kSession, 1999, 8);  // the last leaf, searched first
    each->DeleteRecord(kSession, 5, 9);     // the first leaf
  }
  std::vector<std::int32_t> taken;
  for (;;) {
    std::int32_t pageNo = 0, twinPageNo = 0;
    TQDBKeyPath entry;
    const bool found = index.FindPageForNewRecord(kSession, pageNo, entry);
    ASSERT_EQ(twin.FindPageForNewRecord(kSession, twinPageNo), found);
    if (!found) break;
    ASSERT_EQ(twinPageNo, pageNo);
    // The entry already names the place in the tree, so neither page number nor count is passed;
    // the call counts one record, like the twin's AddRecord with 1.
    index.AddRecordAt(kSession, entry);
    twin.AddRecord(kSession, pageNo, 1);
    taken.push_back(pageNo);
  }
  EXPECT_EQ(taken, (std::vector<std::int32_t>{1999, 1999, 5}));
  store.ApplyChanges(kSession);
  twinStore.ApplyChanges(kSession);
  // New pages start from a random state: everything else must agree.
  const auto withoutStates = [](std::map<std::int32_t, std::vector<std::uint8_t>> Pages) {
    // The map is a copy, so clearing the states here does not touch the pages in either store.
    for (auto& page : Pages) SetPageState(page.second.data(), 0);
    return Pages;
  };
  EXPECT_EQ(withoutStates(store.Store), withoutStates(twinStore.Store));
  // The entry of a full page takes no more.
  std::int32_t pageNo = 0;
  TQDBKeyPath entry;
  index.DeleteRecord(kSession, 7, 9);
  ASSERT_TRUE(index.FindPageForNewRecord(kSession, pageNo, entry));
  // The entry was found while page 7 held nine records. This add by page number fills it to ten,
  // so AddRecordAt has to check the count again and cannot rely on the earlier search.
  index.AddRecord(kSession, 7, 1);
  EXPECT_QDB_ERROR(index.AddRecordAt(kSession, entry), 20106,
                   "Cannot add data item to page. Page is full - Native error: 20106");
}

// CreateIndex is not called, so there is no root page. Each call is wrapped in a function so that
// it runs, and throws, inside the checking macro.
TEST_F(RecordPageIndexTest, ErrorsWithoutATree) {
  std::int32_t pageNo = 0, onPage = 0;
  struct Case {
    std::function<void()> Call;
    std::int32_t Code;
    const char* Message;
  };
  const Case cases[] = {
      {[&] { index.GetFirstRecordPage(kSession, pageNo); }, 20115, "Index error: invalid page number - Native error: 20115"},
      {[&] { index.GetLastRecordPage(kSession, pageNo); }, 20116, "Index error: invalid page number - Native error: 20116"},
      {[&] { index.GetNextRecordPage(kSession, 1, pageNo); }, 20117, "Index error: invalid page number - Native error: 20117"},
      {[&] { index.AddRecord(kSession, 1, 1); }, 20118, "Index error: invalid page number - Native error: 20118"},
      {[&] { index.DeleteRecord(kSession, 1, 0); }, 20110, "Invalid page number - Native error: 20110"},
      {[&] { index.GetRecordByRecNo(kSession, 0, pageNo, onPage); }, 20115,
       "Index error: invalid page number - Native error: 20115"},
  };
  for (const Case& c : cases) EXPECT_QDB_ERROR(c.Call(), c.Code, c.Message);
}

TEST_F(RecordPageIndexTest, APageEmptiedBetweenTwoFullLeavesLeavesTheTree) {
  // Leaves of 673 entries fill a 4096-byte page exactly: neither can take another.
  test::FixturePage tree;
  std::int32_t next = 100;
  // The keys run on from 100 across the leaves: 100 to 772, then 773 alone, then 774 to 1446.
  // Every page holds one record.
  for (const std::int32_t count : {673, 1, 673}) {
    test::FixturePage leaf;
    for (std::int32_t i = 0; i < count; ++i, ++next) {
      std::vector<std::uint8_t> key(4), value(2);
      PutLittleEndian(key.data(), next);
      PutLittleEndian(value.data(), std::uint16_t(1));
      leaf.Entries.emplace_back(key, value);
    }
    tree.Children.push_back(leaf);
  }
  index.OpenIndex(test::BuildTree(store, index.KeyRef(), kSession, tree));
  store.ApplyChanges(kSession);
  const std::int32_t middle = 100 + 673;
  // Zero records left removes entry 773 and empties its leaf. Neither neighbour has room to merge
  // with, so the leaf itself has to be unlinked from its parent and siblings.
  index.DeleteRecord(kSession, middle, 0);
  store.ApplyChanges(kSession);

  int emptyPages = 0;
  const auto reachable = test::ReachablePages(store, index.KeyRef(), kSession, index.RootPageNo(), emptyPages);
  EXPECT_EQ(emptyPages, 0);
  // Equal sets mean that the emptied leaf was freed and that no page still in use was. The three
  // left are the root and the two full leaves.
  EXPECT_EQ(reachable, store.StoredPages());
  EXPECT_EQ(reachable.size(), 3u);
  std::int32_t pageNo;
  // Stepping from 772 to 774 and back crosses the gap, so the links between the remaining leaves
  // must have been joined in both directions.
  ASSERT_TRUE(index.GetNextRecordPage(kSession, middle - 1, pageNo));
  EXPECT_EQ(pageNo, middle + 1);
  ASSERT_TRUE(index.GetPriorRecordPage(kSession, middle + 1, pageNo));
  EXPECT_EQ(pageNo, middle - 1);
  index.Validate(kSession, 2 * 673);
}

class BlobPageIndexTest : public ::testing::Test {
protected:
  TreeStore store{512};
  TQDBBTreeBlobPageIndex index{store};
};

TEST_F(BlobPageIndexTest, PagesOfferRoomBelowTheDataSizeLessTwo) {
  index.CreateIndex(kSession);
  EXPECT_EQ(index.GetBlobPageAllocatedSpace(kSession, 8), -1);
  index.AddBlob(kSession, 400, 8);
  EXPECT_EQ(index.GetBlobPageAllocatedSpace(kSession, 8), 400);
  std::int32_t pageNo = 0;
  // AddBlob and FindPageForNewBlob take the byte count before the page number. Page 8 holds 400
  // bytes, and a blob fits while the new total stays below 470: 69 more make 469, 70 more make
  // exactly 470 and are refused.
  EXPECT_TRUE(index.FindPageForNewBlob(kSession, 69, pageNo));  // 469 < 470
  EXPECT_EQ(pageNo, 8);
  EXPECT_FALSE(index.FindPageForNewBlob(kSession, 70, pageNo));
  EXPECT_QDB_ERROR(index.AddBlob(kSession, 70, 8), 20106,
                   "Cannot add data item to page. Page is full - Native error: 20106");
  index.DeleteBlob(kSession, 150, 8);
  EXPECT_EQ(index.GetBlobPageAllocatedSpace(kSession, 8), 250);
}

TEST_F(BlobPageIndexTest, SubtractingMoreThanStoredIsRefusedAsDamage) {
  index.CreateIndex(kSession);
  index.AddBlob(kSession, 100, 8);
  EXPECT_QDB_ERROR(index.DeleteBlob(kSession, 101, 8), 20040,
                   "Index error: cannot subtract 101 from page 8 holding 100 - Native error: 20040");
  // The refused call must leave the stored total as it was.
  EXPECT_EQ(index.GetBlobPageAllocatedSpace(kSession, 8), 100);
  index.DeleteBlob(kSession, 100, 8);
  // Taking off exactly what is stored removes the entry, so the page reads as unknown, -1, and not
  // as 0.
  EXPECT_EQ(index.GetBlobPageAllocatedSpace(kSession, 8), -1);
  // Adding zero bytes still creates an entry, so 0 means a known page with nothing on it.
  // Subtracting from such a page has its own error, separate from the one for taking too much.
  index.AddBlob(kSession, 0, 9);
  EXPECT_EQ(index.GetBlobPageAllocatedSpace(kSession, 9), 0);
  EXPECT_QDB_ERROR(index.DeleteBlob(kSession, 1, 9), 20112, "Index error: page is empty - Native error: 20112");
}

TEST_F(BlobPageIndexTest, DropAndEmptyFreeThePages) {
  index.CreateIndex(kSession);
  for (std::int32_t pageNo = 1; pageNo <= 300; ++pageNo) index.AddBlob(kSession, 10, pageNo);
  store.ApplyChanges(kSession);
  // More than three pages means more than a root with two leaves, so emptying and dropping have a
  // real tree to free.
  EXPECT_GT(store.Store.size(), 3u);
  index.EmptyIndex(kSession);
  store.ApplyChanges(kSession);
  // Emptying keeps one page, the root, and the index stays usable: a lookup finds no entry instead
  // of failing.
  EXPECT_EQ(store.StoredPages(), std::set<std::int32_t>{index.RootPageNo()});
  EXPECT_EQ(index.GetBlobPageAllocatedSpace(kSession, 5), -1);
  index.DropIndex(kSession);
  store.ApplyChanges(kSession);
  // Dropping frees the root as well and resets its number to -1, the state of an index without a
  // tree.
  EXPECT_TRUE(store.Store.empty());
  EXPECT_EQ(index.RootPageNo(), -1);
}

}  // namespace
}  // namespace qdb
