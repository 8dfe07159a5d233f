/*
 * Grows small B-trees in a test store and checks what their pages do on insertion, splitting,
 * search, merging, damage and freeing. The fixture's helpers share one store, one key description
 * and one root page number, and they open the root page afresh on each call, so a tree has to be
 * created first. Tests that look at the stored pages call ApplyChanges beforehand, and
 * CancelChanges drops a tree between cases. Many expected numbers follow from the 512-byte page: a
 * leaf takes 41 entries of 11 bytes, a 5-byte key followed by a 6-byte reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/storage/btree/QDBBTreePage.h"
#include "engine/storage/btree/QDBBTreePositions.h"
#include "engine/storage/btree/QDBRecordKeyRef.h"
#include "tests/engine/storage/btree/IntKeyRef.h"
#include "tests/engine/storage/btree/KeyTable.h"
#include "tests/engine/storage/btree/TreeStore.h"
#include "tests/support/QDBAsserts.h"
#include "tests/engine/storage/SingleSession.h"

namespace qdb {
namespace {

using test::kSession;

using test::BuildTree;
using test::FixturePage;
using test::IntKeyRef;
using test::RecordReference;
using test::TreeStore;

using TBytes = std::vector<std::uint8_t>;

// Keys of raw bytes compared as unsigned bytes: any key width.
class BytesKeyRef : public TQDBBTreeKeyRef {
public:
  // Equal short and full sizes declare the key as stored whole, not cut. The reference size has to
  // match the six bytes RecordReference supplies.
  explicit BytesKeyRef(std::int32_t Size) {
    FShortKeySize = FFullKeySize = Size;
    FReferenceSize = 6;
    FCompareFieldCount = 1;
  }
  // Reads FShortKeySize bytes from both keys, so both buffers must be at least that long. The
  // result of memcmp is reduced to -1, 0 or 1, and the remaining arguments play no part.
  int CompareShortKeys(const std::uint8_t* Key1, const std::uint8_t* Key2, bool, std::int32_t, const std::uint8_t*,
                       const std::uint8_t*) override {
    const int c = std::memcmp(Key1, Key2, FShortKeySize);
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
  }
  // A full key is as wide as a short one here, so the same comparison serves; the extra arguments
  // are placeholders it ignores.
  int CompareFullKeys(const std::uint8_t* Key1, const std::uint8_t* Key2) override {
    return CompareShortKeys(Key1, Key2, false, -1, nullptr, nullptr);
  }

protected:
  // This name appears in the error text that the key width test expects.
  std::string KeyOwnerName() const override { return "WIDE"; }
};

// Holds one tree at a time. A split of the root leaves its page number unchanged, so `root` stays
// valid while the tree grows and shrinks.
class BTreePageTest : public ::testing::Test {
protected:
  // The page size fixes how many entries fit, and with it the split points and counts the tests
  // expect; 512 gives 41 entries to a leaf.
  explicit BTreePageTest(std::int32_t PageSize = 512) : store(PageSize) {}

  // Overwrites `root` without freeing the earlier tree; a test that needs the old pages gone has
  // to cancel or free them first.
  void MakeTree() { root = test::CreateTree(store, keys, kSession); }

  // Starts at the root with an empty path. An empty Value stands for the NULL key.
  void Insert(std::optional<std::int32_t> Value, std::int32_t PageNo, std::uint16_t ItemNo) {
    TQDBBTreePage page(store, keys, kSession, root);
    TQDBKeyPath path;
    page.InsertLeafEntry(kSession, IntKeyRef::Key(Value).data(), RecordReference(PageNo, ItemNo).data(), path);
  }
  // Takes the reference as well as the key, because equal keys differ only by their references.
  // Returns false when the pair is not in the tree.
  bool Delete(std::optional<std::int32_t> Value, std::int32_t PageNo, std::uint16_t ItemNo) {
    TQDBBTreePage page(store, keys, kSession, root);
    TQDBKeyPath path;
    return page.DeleteLeafEntry(kSession, IntKeyRef::Key(Value).data(), RecordReference(PageNo, ItemNo).data(), path);
  }
  // Looks for the exact pair of key and reference, where Search goes by the key and a condition.
  bool Find(std::optional<std::int32_t> Value, std::int32_t PageNo, std::uint16_t ItemNo) {
    TQDBBTreePage page(store, keys, kSession, root);
    TQDBKeyPath path;
    return page.FindEntry(kSession, IntKeyRef::Key(Value).data(), RecordReference(PageNo, ItemNo).data(), path);
  }
  // The reference found by a search, empty when none.
  TBytes Search(std::int32_t Value, TQDBSearchCondition Operator, bool First) {
    // The search leaves its way down in `position`; the last item names the leaf and the entry, so
    // the leaf is opened separately to read the reference.
    TQDBKeyPath position;
    TQDBBTreePage page(store, keys, kSession, root);
    if (!page.FindByCondition(kSession, First, IntKeyRef::Key(Value).data(), Operator, position)) return {};
    TQDBBTreePage leaf(store, keys, kSession, position.LastItem().PageNo);
    const std::uint8_t* reference = leaf.GetPReference(position.LastItem().EntryNo);
    // The six bytes are copied into the result while `leaf` still exists; the pointer refers to
    // that page's memory and must not outlive it.
    return {reference, reference + 6};
  }
  // Copies the first Size bytes of the page's data part, so Size must not exceed that part.
  TBytes Data(std::int32_t PageNo, std::int32_t Size) {
    TQDBBTreePage page(store, keys, kSession, PageNo);
    return {page.PageData(), page.PageData() + Size};
  }
  // Damage is reported by an exception, so a plain call works as an assertion: an uncaught one
  // fails the test.
  void CheckIntegrity() {
    TQDBBTreePage page(store, keys, kSession, root);
    TQDBKeyPath path;
    page.CheckIntegrity(kSession, path);
  }

  TreeStore store;
  IntKeyRef keys;
  // Stays -1 until MakeTree or BuildTree supplies a page number; the helpers must not run before
  // that.
  std::int32_t root = -1;
};

// The root leaf of an INTEGER index holding NULL (3, 2), 1 (3, 0) and 2 (3, 1).
TEST_F(BTreePageTest, IntegerIndexRootLeafByteForByte) {
  test::KeyTable table({{"F", aftInteger, 0}});
  TQDBRecordKeyRef integerKeys;
  integerKeys.Assign(*test::MakeIndexDef("I", {{"F"}}), &table);
  integerKeys.SetReferenceSize(6);
  const std::int32_t integerRoot = test::CreateTree(store, integerKeys, kSession);
  struct Row {
    bool Null;
    std::int64_t Value;
    std::uint16_t Item;
  };
  // The NULL row goes in last but is expected first on the page, which shows that the entries are
  // placed by key and not by arrival. Its Value of 0 is never used.
  for (const Row& row : {Row{false, 1, 0}, Row{false, 2, 1}, Row{true, 0, 2}}) {
    const TBytes record = row.Null ? table.Record({test::TestValue()}) : table.Record({row.Value});
    TBytes key(integerKeys.ShortKeySize());
    integerKeys.MakeShortKeyFromRecordBuffer(record.data(), key.data());
    TQDBBTreePage page(store, integerKeys, kSession, integerRoot);
    TQDBKeyPath path;
    page.InsertLeafEntry(kSession, key.data(), RecordReference(3, row.Item).data(), path);
  }
  const TBytes expected = {0x01, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00,
                           0x03, 0x00, 0x00, 0x00,  // header
                           0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00,
                           0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00};
  // The length of `expected` decides how much of the page is compared, so bytes after the third
  // entry are not looked at.
  EXPECT_EQ(Data(integerRoot, std::int32_t(expected.size())), expected);
}

// With 41 entries the root is still a leaf; the 42nd moves them into two child pages of 21 each,
// keys 0 to 20 and 21 to 41, while the root keeps its number and becomes a node.
TEST_F(BTreePageTest, FortySecondKeySplitsTheRootLeafIntoTwoLinkedHalves) {
  MakeTree();
  for (std::int32_t i = 0; i < 41; ++i) Insert(i, 3, std::uint16_t(i));
  EXPECT_TRUE(TQDBBTreePage(store, keys, kSession, root).IsLeaf());
  Insert(41, 3, 41);

  TQDBBTreePage page(store, keys, kSession, root);
  ASSERT_FALSE(page.IsLeaf());
  ASSERT_EQ(page.EntryCount(), 2);
  // The node's first entry carries an all-zero key rather than the left half's smallest key; the
  // second carries 21, the first key of the right half.
  EXPECT_EQ(TBytes(page.GetPKey(0), page.GetPKey(0) + 5), TBytes(5, 0));
  EXPECT_EQ(TBytes(page.GetPKey(1), page.GetPKey(1) + 5), IntKeyRef::Key(21));
  TQDBBTreePage left(store, keys, kSession, page.ChildPageNo(0));
  TQDBBTreePage right(store, keys, kSession, page.ChildPageNo(1));
  EXPECT_EQ(left.EntryCount(), 21);
  EXPECT_EQ(right.EntryCount(), 21);
  // The halves must point at each other, and -1 marks the outer end on either side.
  EXPECT_EQ(left.LeftPageNo(), -1);
  EXPECT_EQ(left.RightPageNo(), right.PageNo());
  EXPECT_EQ(right.LeftPageNo(), left.PageNo());
  EXPECT_EQ(right.RightPageNo(), -1);
  EXPECT_FALSE(left.IsRoot());
  EXPECT_TRUE(left.IsLeaf());
}

// The integer key of IntKeyRef, declared cut to a width: every search of its pages is a
// binary search, without the one comparison that places keys after the last entry.
class SearchedIntKeyRef : public IntKeyRef {
public:
  // Only the declared full size grows. The short size, and so the entry layout, stays that of
  // IntKeyRef, which lets the pages be compared byte for byte.
  SearchedIntKeyRef() { FFullKeySize = FShortKeySize + 1; }
};

// One key to insert, empty for NULL, with the item number of its reference; InsertInto supplies
// the page number, 7 for all.
struct InsertedEntry {
  std::optional<std::int32_t> Key;
  std::uint16_t Item;
};

// Key orders that split pages at their end, at their start, among equal keys and
// anywhere: 3,000 entries each, named.
std::vector<std::pair<const char*, std::vector<InsertedEntry>>> InsertSequences() {
  using Entry = InsertedEntry;
  std::vector<Entry> ascending, descending, repeated, runs, shuffled;
  for (std::int32_t i = 0; i < 3000; ++i) {
    ascending.push_back({i, std::uint16_t(i)});
    descending.push_back({3000 - i, std::uint16_t(i)});
    // Sixty keys, 0 to 59, come 50 times each while the item numbers fall from 3000 to 1, so each
    // equal key belongs before the ones already there.
    repeated.push_back({i / 50, std::uint16_t(3000 - i)});
    // Spreads successive keys over seven distant ranges: i = 7 gives 7, i = 8 gives 100008, i = 9
    // gives 200009. Each range by itself ascends.
    runs.push_back({std::int32_t(i % 7 * 100000 + i), std::uint16_t(i)});
  }
  // A NULL key arriving last has to go in front of the whole tree.
  repeated.push_back({std::nullopt, 1});
  shuffled = ascending;
  // The seed is fixed, so a failure can be repeated with the same standard library.
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
  return {{"ascending", ascending}, {"descending", descending}, {"equal keys, references descending", repeated},
          {"seven ascending runs", runs}, {"shuffled", shuffled}};
}

void InsertInto(TQDBPageManager& Store, TQDBBTreeKeyRef& Keys, std::int32_t Root, const InsertedEntry& Entry) {
  TQDBBTreePage page(Store, Keys, kSession, Root);
  TQDBKeyPath path;
  page.InsertLeafEntry(kSession, IntKeyRef::Key(Entry.Key).data(), RecordReference(7, Entry.Item).data(), path);
}

// Grows a tree in each store from the same entries: the trees reach the same pages, and
// their data parts are byte for byte the same.
void ExpectSameTrees(TQDBPageManager& One, TQDBBTreeKeyRef& OneKeys, TQDBPageManager& Other,
                     TQDBBTreeKeyRef& OtherKeys, const std::vector<InsertedEntry>& Entries) {
  const std::int32_t oneRoot = test::CreateTree(One, OneKeys, kSession);
  const std::int32_t otherRoot = test::CreateTree(Other, OtherKeys, kSession);
  for (const InsertedEntry& entry : Entries) {
    InsertInto(One, OneKeys, oneRoot, entry);
    InsertInto(Other, OtherKeys, otherRoot, entry);
  }
  int empty = 0;
  const std::set<std::int32_t> pages = test::ReachablePages(One, OneKeys, kSession, oneRoot, empty);
  // The loop below opens the same page numbers in both stores, so a difference has to end the
  // comparison here.
  ASSERT_EQ(pages, test::ReachablePages(Other, OtherKeys, kSession, otherRoot, empty));
  // Makes sure the sequence caused many splits: 3,000 entries need at least 74 leaves when full,
  // while leaves left half full at 21 entries need about 143.
  EXPECT_GT(pages.size(), 100u);
  for (const std::int32_t pageNo : pages) {
    TQDBBTreePage one(One, OneKeys, kSession, pageNo), other(Other, OtherKeys, kSession, pageNo);
    // Covers the whole data part, including the bytes behind the last entry, so leftovers of moved
    // entries have to agree too.
    ASSERT_EQ(TBytes(one.PageData(), one.PageData() + one.PageDataSize()),
              TBytes(other.PageData(), other.PageData() + other.PageDataSize()))
        << "page " << pageNo;
  }
}

// Inserts go where a binary search of each page puts them, whatever order the keys come
// in: the trees grown from each sequence are byte for byte those of searches alone.
TEST(BTreeInsertOrderTest, TreesOfEveryKeyOrderAreThoseOfPlainSearches) {
  for (const auto& [name, entries] : InsertSequences()) {
    SCOPED_TRACE(name);
    TreeStore probed(512), searched(512);
    IntKeyRef probedKeys;
    SearchedIntKeyRef searchedKeys;
    ExpectSameTrees(probed, probedKeys, searched, searchedKeys, entries);
  }
}

// Pages that point into the store's own bytes, as the in-memory database's do: a page
// enlarged for its split keeps the heap block it was enlarged into, and its write
// copies the page back.
class StoreBytesTreeStore : public TreeStore {
public:
  using TreeStore::TreeStore;

protected:
  // The page's bytes are copied into the store before the page is pointed at them; the other way
  // round, the new page's contents would be lost.
  void InternalAddPage(TQDBPage& aPage) override {
    TreeStore::InternalAddPage(aPage);
    TBytes& bytes = Store[aPage.PageNo()];
    bytes.assign(aPage.PageBuffer(), aPage.PageBuffer() + PageSize());
    aPage.UseStoreBuffer(bytes.data());
  }
  // Hands out the stored bytes themselves, not a copy, so changes to the page take effect in the
  // store at once. A page number that is not stored gives false.
  bool InternalReadPage(TQDBPage& aPage) override {
    const auto it = Store.find(aPage.PageNo());
    if (it == Store.end()) return false;
    aPage.UseStoreBuffer(it->second.data());
    return true;
  }
  void InternalWritePage(TQDBPage& aPage) override {
    // A page without its own buffer already works on the stored bytes and needs no copy. The copy
    // overwrites the vector in place instead of replacing it, so pointers handed to other pages
    // stay valid.
    if (aPage.OwnBuffer()) std::memcpy(Store[aPage.PageNo()].data(), aPage.PageBuffer(), std::size_t(PageSize()));
  }
};

// A page of the cache's frames goes back into its frame after the split it was enlarged
// for: the trees are byte for byte those of pages that stay enlarged, tails included.
TEST(BTreeInsertOrderTest, PagesBackInTheirFramesAfterASplitHoldTheBytesOfEnlargedOnes) {
  for (const auto& [name, entries] : InsertSequences()) {
    SCOPED_TRACE(name);
    TreeStore framed(512);
    StoreBytesTreeStore enlarged(512);
    IntKeyRef keys;
    // Both trees use the same key description, which leaves the handling of page buffers as the
    // difference under test.
    ExpectSameTrees(framed, keys, enlarged, keys, entries);
  }
}

// A split that cannot add a page for its new half raises with the page as it was
// before the insertion: the root leaf, and a leaf below a node.
TEST_F(BTreePageTest, SplitThatCannotAddAPageLeavesThePageAsItWas) {
  MakeTree();
  // Even keys 0 to 80 fill the leaf exactly, so the odd key 41 falls in the middle and forces a
  // split.
  for (std::int32_t i = 0; i < 41; ++i) Insert(i * 2, 3, std::uint16_t(i));
  // Splitting the root needs two new pages. With 0 the first add fails; with 1 the first succeeds
  // and the second fails, so the split has to be undone halfway.
  for (const std::int32_t addsLeft : {0, 1}) {
    store.AddsLeft = addsLeft;
    EXPECT_QDB_ERROR(Insert(41, 3, 99), 99006, "No page can be added - Native error: 99006");
    // Lifts the limit again, so that the checks and later insertions run with adds allowed.
    store.AddsLeft = -1;
    EXPECT_TRUE(TQDBBTreePage(store, keys, kSession, root).IsLeaf());
    EXPECT_EQ(TQDBBTreePage(store, keys, kSession, root).EntryCount(), 41);
    EXPECT_FALSE(Find(41, 3, 99));
    CheckIntegrity();
  }
  Insert(41, 3, 99);
  ASSERT_FALSE(TQDBBTreePage(store, keys, kSession, root).IsLeaf());
  // The right leaf holds 21 entries; 20 more fill it, and the next one splits it.
  for (std::int32_t i = 0; i < 20; ++i) Insert(100 + i, 4, std::uint16_t(i));
  // This leaf has a parent with room for another entry, so its split needs one new page, and a
  // limit of 0 is enough to stop it.
  store.AddsLeft = 0;
  EXPECT_QDB_ERROR(Insert(200, 4, 99), 99006, "No page can be added - Native error: 99006");
  store.AddsLeft = -1;
  EXPECT_EQ(TQDBBTreePage(store, keys, kSession, root).EntryCount(), 2);
  EXPECT_FALSE(Find(200, 4, 99));
  for (std::int32_t i = 0; i < 20; ++i) EXPECT_TRUE(Find(100 + i, 4, std::uint16_t(i))) << i;
  CheckIntegrity();
  // The same insertion now succeeds and gives the root a third child, which shows that the failed
  // attempt left the tree usable.
  Insert(200, 4, 99);
  EXPECT_EQ(TQDBBTreePage(store, keys, kSession, root).EntryCount(), 3);
  EXPECT_TRUE(Find(200, 4, 99));
  CheckIntegrity();
}

// The three position calls share one path, so an item left behind by any of them would show up in
// Count.
TEST_F(BTreePageTest, EmptyTreeAnswersNoWithoutAddingToThePath) {
  MakeTree();
  TQDBBTreePage page(store, keys, kSession, root);
  TQDBKeyPath path;
  EXPECT_FALSE(page.GetFirstPosition(kSession, path));
  EXPECT_FALSE(page.GetLastPosition(kSession, path));
  EXPECT_FALSE(page.FindByCondition(kSession, true, IntKeyRef::Key(1).data(), scNone, path));
  EXPECT_EQ(path.Count, 0);
  EXPECT_FALSE(Find(1, 3, 0));
  EXPECT_FALSE(Delete(1, 3, 0));
}

TEST_F(BTreePageTest, DuplicatesAcrossLeavesComeInReferenceOrder) {
  MakeTree();
  std::vector<std::uint16_t> items(150);
  // All 150 entries have key 5 and differ by item number. They need at least four leaves and
  // arrive shuffled, so the order found must come from the references.
  for (std::uint16_t i = 0; i < items.size(); ++i) items[i] = i;
  std::shuffle(items.begin(), items.end(), std::mt19937(7));
  for (std::uint16_t item : items) Insert(5, 9, item);
  for (std::int32_t i = 0; i < 30; ++i) Insert(i < 15 ? 1 : 9, 4, std::uint16_t(i));
  CheckIntegrity();
  EXPECT_EQ(Search(5, scEqual, true), RecordReference(9, 0));
  EXPECT_EQ(Search(5, scEqual, false), RecordReference(9, 149));
  // Key 1 has items 0 to 14 and key 9 has items 15 to 29, both on page 4. The first entry above 5
  // is therefore (4, 15) and the last one below it is (4, 14).
  EXPECT_EQ(Search(5, scGreater, true), RecordReference(4, 15));
  EXPECT_EQ(Search(5, scLower, false), RecordReference(4, 14));
  EXPECT_EQ(Search(5, scGreaterEqual, true), RecordReference(9, 0));
  EXPECT_EQ(Search(5, scLowerEqual, false), RecordReference(9, 149));
  EXPECT_EQ(Search(9, scGreater, true), TBytes{});
  EXPECT_EQ(Search(1, scLower, false), TBytes{});
}

TEST_F(BTreePageTest, KeyThatDoesNotFitTwiceInANodeIsRefusedBeforeAnyPageChanges) {
  // A node entry is the key plus a 4-byte child page number. Two entries of 227 bytes take 454 and
  // fit; with a 224-byte key they take 456 and do not.
  for (const auto& [size, fits] : {std::pair{223, true}, std::pair{224, false}}) {
    SCOPED_TRACE(size);
    BytesKeyRef wide(size);
    const std::int32_t wideRoot = test::CreateTree(store, wide, kSession);
    // Applies the new root first, so that a dirty page seen after a refused insertion could come
    // only from that insertion.
    store.ApplyChanges(kSession);
    for (std::uint8_t i = 0; i < 5; ++i) {
      TBytes key(size, i);
      TQDBBTreePage page(store, wide, kSession, wideRoot);
      TQDBKeyPath path;
      if (fits) {
        page.InsertLeafEntry(kSession, key.data(), RecordReference(3, i).data(), path);
      } else {
        EXPECT_QDB_ERROR(page.InsertLeafEntry(kSession, key.data(), RecordReference(3, i).data(), path), 20035,
                         "The key of index 'WIDE' takes 224 bytes; pages of this database hold keys of at most 223 "
                         "bytes - Native error: 20035");
        EXPECT_EQ(store.FindSession(kSession)->DirtyPages.Count(), 0);
      }
    }
    {
      // Checks a tree that has taken five keys for the width that fits, and a tree still empty for
      // the refused one.
      TQDBBTreePage page(store, wide, kSession, wideRoot);
      TQDBKeyPath path;
      page.CheckIntegrity(kSession, path);
    }
    store.CancelChanges(kSession);
  }
}

TEST_F(BTreePageTest, DamagedHeaderIsRefusedWhenThePageIsRead) {
  MakeTree();
  for (std::int32_t i = 0; i < 10; ++i) Insert(i, 3, std::uint16_t(i));
  // The pages have to be in the store's map, because each damaged store below is filled from a
  // copy of it.
  store.ApplyChanges(kSession);
  struct Damage {
    std::int32_t Offset;
    std::uint16_t Value;
    const char* Message;
  };
  // The first error reports the very 43 that was written, more than the 41 entries a leaf can
  // take; the second damages another field and reports the ten entries really inserted.
  for (const Damage& damage : {Damage{14, 43, "Index integrity error. PageNo=3 EntryNo=43 - Native error: 20026"},
                               Damage{12, 4, "Index integrity error. PageNo=3 EntryNo=10 - Native error: 20026"}}) {
    // A new store for each case keeps the damages apart and has no page in memory yet, so the
    // header is read from the altered bytes.
    TreeStore damaged(512);
    damaged.Store = store.Store;
    // Offset counts from the start of the page's data, so the disk header in front of it is added.
    PutLittleEndian(damaged.Store[root].data() + kDiskPageHeaderSize + damage.Offset, damage.Value);
    EXPECT_QDB_ERROR(TQDBBTreePage(damaged, keys, kSession, root), 20026, damage.Message);
  }
}

TEST_F(BTreePageTest, IntegrityCheckFindsDisorderAndBrokenLinks) {
  MakeTree();
  for (std::int32_t i = 0; i < 100; ++i) Insert(i, 3, std::uint16_t(i));
  CheckIntegrity();
  const std::int32_t firstLeaf = TQDBBTreePage(store, keys, kSession, root).ChildPageNo(0);
  {
    TQDBBTreePage leaf(store, keys, kSession, firstLeaf);
    // Entry 3 of the first leaf held key 3; with 1000 it lies above entry 4, and the check reports
    // the entry that breaks the order.
    leaf.UpdateKey(3, IntKeyRef::Key(1000).data());
    leaf.MarkDirty();
  }
  EXPECT_QDB_ERROR(CheckIntegrity(), 20028, "Index integrity error. PageNo=4 EntryNo=3 - Native error: 20028");
  // The tree was never applied, so cancelling discards it with its damage and a new one has to be
  // made.
  store.CancelChanges(kSession);
  MakeTree();
  for (std::int32_t i = 0; i < 100; ++i) Insert(i, 3, std::uint16_t(i));
  const std::int32_t secondLeaf = TQDBBTreePage(store, keys, kSession, root).ChildPageNo(1);
  {
    TQDBBTreePage leaf(store, keys, kSession, secondLeaf);
    // The keys stay in order and only the left link is wrong. The error names the parent and its
    // entry 1, which leads to this leaf, rather than the leaf itself.
    leaf.SetLeftPageNo(77);
    leaf.MarkDirty();
  }
  EXPECT_QDB_ERROR(CheckIntegrity(), 20033,
                   "Index integrity error. Invlaid leaf link. PageNo=" + std::to_string(root) +
                       " EntryNo=1 - Native error: 20033");
}

// Both refusals carry the same text, so the codes 20020 and 20024 tell them apart. The insertion
// gets a null key, so it has to refuse before using it.
TEST_F(BTreePageTest, NodeOperationsRefuseALeaf) {
  MakeTree();
  TQDBBTreePage page(store, keys, kSession, root);
  TQDBKeyPath path;
  path.AddItem(root, 0, 0);
  EXPECT_QDB_ERROR(page.InsertNodeEntry(kSession, nullptr, RecordReference(1, 1).data(), path), 20020,
                   "Internal index error - Native error: 20020");
  EXPECT_QDB_ERROR(page.DeleteNodeEntry(kSession, path, true, nullptr), 20024,
                   "Internal index error - Native error: 20024");
}

TEST_F(BTreePageTest, FreeingTheTreeRemovesEveryPageOrAllButTheRoot) {
  for (const bool keepRoot : {false, true}) {
    MakeTree();
    for (std::int32_t i = 0; i < 300; ++i) Insert(i, 3, std::uint16_t(i));
    store.ApplyChanges(kSession);
    // Guards against a trivial case: with so few pages, freeing might never have to go down
    // through a node.
    EXPECT_GT(store.Store.size(), 10u);
    {
      TQDBBTreePage page(store, keys, kSession, root);
      page.FreeAllPages(kSession, keepRoot);
    }
    // The freed pages leave the store when the changes are applied; comparing the exact set
    // afterwards reveals any page left over.
    store.ApplyChanges(kSession);
    EXPECT_EQ(store.StoredPages(), keepRoot ? std::set<std::int32_t>{root} : std::set<std::int32_t>{});
  }
}

// Keys 10 * n with the reference (3, n).
std::vector<std::pair<TBytes, TBytes>> LeafEntries(std::int32_t From, std::int32_t Count) {
  std::vector<std::pair<TBytes, TBytes>> entries;
  for (std::int32_t n = From; n < From + Count; ++n)
    entries.emplace_back(IntKeyRef::Key(10 * n), RecordReference(3, std::uint16_t(n)));
  return entries;
}

// A page with entries and no children: Leaf(100, 21) holds the keys 1000 to 1200 in steps of 10.
FixturePage Leaf(std::int32_t From, std::int32_t Count) { return {LeafEntries(From, Count), {}}; }

// Merges across parents: the underfilled page is its parent's only child and its
// entries move into a cousin; every key stays reachable by search.
TEST_F(BTreePageTest, MergesOutOfASingleChildParentKeepEveryKeyReachable) {
  struct Case {
    const char* Name;
    FixturePage Tree;
    std::int32_t Deleted;  // n of the key 10 * n deleted
  };
  // Deleting n = 100 leaves 20 entries in a leaf of 21, and the neighbours' sizes decide where
  // they go. In the first case the left cousin is full at 41 and the right one has 10, giving 30
  // together. In the second these roles are swapped. In the third the sibling's 30 would make 50,
  // too many for a page, so the left cousin with 10 takes them.
  const Case cases[] = {
      // The single child merges into its right cousin; the page to the left holds keys
      // above the zero key of the parent's entry 0.
      {"into the right cousin",
       {{}, {{{}, {Leaf(1, 41)}}, {{}, {Leaf(100, 21)}}, {{}, {Leaf(200, 10), Leaf(300, 30)}}}},
       100},
      // The single child merges into its left cousin.
      {"into the left cousin",
       {{}, {{{}, {Leaf(1, 10)}}, {{}, {Leaf(100, 21)}}, {{}, {Leaf(200, 41), Leaf(300, 30)}}}},
       100},
      // A parent losing its first child to the left cousin keeps its next one.
      {"first of two children into the left cousin",
       {{}, {{{}, {Leaf(1, 10)}}, {{}, {Leaf(100, 21), Leaf(150, 30)}}, {{}, {Leaf(200, 41)}}}},
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    root = BuildTree(store, keys, kSession, c.Tree);
    // Proves the hand-built tree sound before the deletion, so that a later failure is due to the
    // merge.
    CheckIntegrity();
    ASSERT_TRUE(Delete(10 * c.Deleted, 3, std::uint16_t(c.Deleted)));
    CheckIntegrity();
    // Lists candidates only: 41 numbers from each starting point cover the largest leaf, and those
    // without an entry are skipped below.
    std::vector<std::int32_t> all;
    for (std::int32_t from : {1, 100, 150, 200, 300})
      for (std::int32_t n = from; n < from + 41; ++n) all.push_back(n);
    for (std::int32_t n : all) {
      bool stored = false;
      // Walks the description of the tree rather than its pages, so the expectation does not
      // depend on the code under test. It is a std::function because the lambda calls itself by
      // name.
      std::function<void(const FixturePage&)> look = [&](const FixturePage& p) {
        for (const auto& e : p.Entries) stored |= e.second == RecordReference(3, std::uint16_t(n));
        for (const auto& child : p.Children) look(child);
      };
      look(c.Tree);
      if (!stored || n == c.Deleted) continue;
      EXPECT_TRUE(Find(10 * n, 3, std::uint16_t(n))) << n;
      // Searches by key alone, which depends on the separator keys in the nodes; keys here are
      // unique, so the first match must carry n itself.
      EXPECT_EQ(Search(10 * n, scEqual, true), RecordReference(3, std::uint16_t(n))) << n;
    }
    store.CancelChanges(kSession);
  }
}

TEST_F(BTreePageTest, DeletingTheLastKeysCollapsesTheRootToAnEmptyLeaf) {
  MakeTree();
  for (std::int32_t i = 0; i < 500; ++i) Insert(i, 3, std::uint16_t(i));
  // Deleting in ascending order empties the tree from its left end, so leaves and nodes have to be
  // given up until the root alone remains.
  for (std::int32_t i = 0; i < 500; ++i) ASSERT_TRUE(Delete(i, 3, std::uint16_t(i))) << i;
  store.ApplyChanges(kSession);
  TQDBBTreePage page(store, keys, kSession, root);
  EXPECT_TRUE(page.IsLeaf());
  EXPECT_TRUE(page.IsRoot());
  EXPECT_EQ(page.EntryCount(), 0);
  // The root keeps its page number after the collapse, and every other page must have gone from
  // the store.
  EXPECT_EQ(store.StoredPages(), std::set<std::int32_t>{root});
}

}  // namespace
}  // namespace qdb
