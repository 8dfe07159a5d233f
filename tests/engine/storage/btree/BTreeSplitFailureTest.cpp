// A split that cascades up a tree whose path is full at every level, with the page
// allocation failing at each add in turn: the tree keeps every entry and every page
// byte it had, and the pages added on the way go back to the store.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/storage/btree/QDBBTreePage.h"
#include "engine/storage/memory/QDBMemoryPageManager.h"
#include "tests/engine/storage/btree/IntKeyRef.h"
#include "tests/engine/storage/btree/TreeStore.h"
#include "tests/support/QDBAsserts.h"
#include "tests/engine/storage/SingleSession.h"

namespace qdb::test {
namespace {

using TBytes = std::vector<std::uint8_t>;

// A page manager whose adds fail once AddsLeft reaches 0 (when not negative).
template <typename TStore>
class FailingAdds : public TStore {
public:
  using TStore::TStore;
  std::int32_t AddsLeft = -1;

protected:
  void InternalAddPage(TQDBPage& aPage) override {
    if (AddsLeft == 0) throw EQDBException(99006, "No page can be added");
    if (AddsLeft > 0) --AddsLeft;
    TStore::InternalAddPage(aPage);
  }
};

// The cache over pages in memory, whose cancel returns the added pages, and the
// in-memory database's store, whose pages change in place and whose cancel keeps them.
struct CachedStore : FailingAdds<TreeStore> {
  CachedStore() : FailingAdds<TreeStore>(512) {}
  std::size_t PagesInUse() { return Store.size(); }
};
struct InPlaceStore : FailingAdds<TQDBMemoryPageManager> {
  std::size_t PagesInUse() { return std::size_t(GetPageCount()); }
};

template <typename TStore>
class BTreeSplitFailureTest : public ::testing::Test {
protected:
  // Entries a page holds before an insertion overflows it.
  std::int32_t Capacity(std::int32_t EntrySize) const {
    return (store.PageDataSize() - TQDBBTreePage::kHeaderSize) / EntrySize;
  }

  // Three levels: the root and its last child node are full, and so is the last leaf
  // under that node; every other page holds one entry.
  void BuildFullPath() {
    const std::int32_t nodes = Capacity(5 + 4), leafEntries = Capacity(5 + 6);
    std::int32_t key = 0;
    auto leaf = [&](std::int32_t Count) {
      FixturePage page;
      for (std::int32_t i = 0; i < Count; ++i, key += 2)
        page.Entries.emplace_back(IntKeyRef::Key(key), RecordReference(7, std::uint16_t(i)));
      return page;
    };
    FixturePage root;
    for (std::int32_t n = 0; n < nodes; ++n) {
      FixturePage node;
      const bool last = n + 1 == nodes;
      for (std::int32_t l = 0; l < (last ? nodes : 1); ++l)
        node.Children.push_back(leaf(last && l + 1 == nodes ? leafEntries : 1));
      root.Children.push_back(node);
    }
    rootNo = BuildTree(store, keys, kSession, root);
    lastKey = key - 2;
    store.ApplyChanges(kSession);
  }

  void Insert(std::int32_t Value) {
    TQDBBTreePage root(store, keys, kSession, rootNo);
    TQDBKeyPath path;
    root.InsertLeafEntry(kSession, IntKeyRef::Key(Value).data(), RecordReference(8, 0).data(), path);
  }

  // Every page reachable from the root: its header and entries.
  std::map<std::int32_t, TBytes> Snapshot() {
    std::map<std::int32_t, TBytes> pages;
    int emptyPages = 0;
    for (const std::int32_t pageNo : ReachablePages(store, keys, kSession, rootNo, emptyPages)) {
      TQDBBTreePage page(store, keys, kSession, pageNo);
      pages[pageNo] = TBytes(page.PageData(), page.GetPKey(page.EntryCount()));
    }
    return pages;
  }

  void CheckIntegrity() {
    TQDBBTreePage root(store, keys, kSession, rootNo);
    TQDBKeyPath path;
    root.CheckIntegrity(kSession, path);
  }

  TStore store;
  IntKeyRef keys;
  std::int32_t rootNo = -1;
  std::int32_t lastKey = 0;
};

using Stores = ::testing::Types<CachedStore, InPlaceStore>;
TYPED_TEST_SUITE(BTreeSplitFailureTest, Stores);

// The leaf's split adds one page, the node's one more, the root's two.
TYPED_TEST(BTreeSplitFailureTest, FailedAddAtAnyLevelLeavesTheTreeAsItWas) {
  this->BuildFullPath();
  const auto before = this->Snapshot();
  const std::size_t pagesBefore = this->store.PagesInUse();
  for (const std::int32_t addsLeft : {0, 1, 2, 3}) {
    SCOPED_TRACE(addsLeft);
    this->store.AddsLeft = addsLeft;
    EXPECT_QDB_ERROR(this->Insert(this->lastKey + 1), 99006, "No page can be added - Native error: 99006");
    this->store.AddsLeft = -1;
    this->store.ApplyChanges(kSession);
    EXPECT_EQ(this->Snapshot(), before);
    EXPECT_EQ(this->store.PagesInUse(), pagesBefore);
    this->CheckIntegrity();
  }
  this->Insert(this->lastKey + 1);
  this->store.ApplyChanges(kSession);
  this->CheckIntegrity();
  EXPECT_EQ(this->store.PagesInUse(), pagesBefore + 4);
}

}  // namespace
}  // namespace qdb::test
