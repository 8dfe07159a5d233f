/*
 * Applies the same random operations to a B-tree and to a std::set and fails the running test when
 * the two differ. A test supplies a KeyModel, which makes the keys and knows their ranks, builds a
 * TreeModelCheck with a page size and a seed, and calls Run. Operations enter the tree at the page
 * FRoot, and FEntries mirrors what it should hold; FCommitted is the state to return to when a
 * batch is cancelled. A fatal gtest assertion leaves only the function it stands in, so the loops
 * ask HasFailure before they go on.
 */
#pragma once
// TreeModelCheck: random sequences of tree operations checked against an ordered set
// of (rank of the key's value, record identifier), the order the tree must keep. Inserts
// with many duplicates, deletes of present and absent entries, searches by every
// operator, stepping the whole tree both ways, commits and cancels of the session's
// pages; after each batch the tree passes its integrity check, no page but the root is
// empty, and the pages reachable from the root are exactly the pages stored.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/btree/QDBBTreePage.h"
#include "engine/storage/btree/QDBBTreePositions.h"
#include "tests/engine/storage/btree/TreeStore.h"

namespace qdb::test {

// Keys drawn from a pool of values whose order the test knows without the tree.
class KeyModel {
public:
  virtual ~KeyModel() = default;
  // Asked for again whenever a page is opened, so every call has to give the same key layout and
  // order.
  virtual TQDBBTreeKeyRef& KeyRef() = 0;
  // Must be above zero, because random picks take a remainder by it.
  virtual int PoolSize() const = 0;
  // Values of equal rank have equal keys.
  virtual int Rank(int Value) const = 0;
  // The short key of a pool value stored in the record Reference.
  virtual std::vector<std::uint8_t> StoredKey(int Value, const std::vector<std::uint8_t>& Reference) = 0;
  // The short key to search a pool value with.
  virtual std::vector<std::uint8_t> SearchKey(int Value) = 0;
  // Used for failure messages only; no check depends on the text.
  virtual std::string Describe(int Value) const = 0;
};

// Rounds of the model check: QDB_BTREE_ROUNDS, else Default.
inline int ModelRounds(int Default) {
  // A variable that is set but does not start with a number gives 0 rounds through atoi, not
  // Default.
  const char* rounds = std::getenv("QDB_BTREE_ROUNDS");
  return rounds != nullptr ? std::atoi(rounds) : Default;
}

// Owns the store and the expected contents of one tree. The model is held by reference and has to
// outlive this object.
class TreeModelCheck {
public:
  static constexpr std::int32_t kSession = 0;

  TreeModelCheck(KeyModel& Model, std::int32_t PageSize, std::uint32_t Seed)
      : FStore(PageSize), FModel(Model), FRandom(Seed), FSeed(Seed) {
    FRoot = CreateTree(FStore, FModel.KeyRef(), kSession);
    // Commits the empty root, so that cancelling the first batch leads back to an empty tree
    // instead of dropping the root page.
    FStore.ApplyChanges(kSession);
  }

  void Run(int Batches, int OperationsPerBatch) {
    for (int batch = 0; batch < Batches && !::testing::Test::HasFailure(); ++batch) {
      // The first half of the batches mostly grows the tree, the second leaves more room for
      // searches. The halving rounds down: of 5 batches, 0 and 1 use 70 percent, and a single
      // batch uses 35.
      const int insertPercent = batch < Batches / 2 ? 70 : 35;
      for (int op = 0; op < OperationsPerBatch && !::testing::Test::HasFailure(); ++op) RandomOperation(insertPercent);
      VerifyTree();
      if (Percent() < 20) {
        FStore.CancelChanges(kSession);
        // FValues and FUsedReferences are not turned back, so the references of a cancelled batch
        // are not handed out again.
        FEntries = FCommitted;
      } else {
        FStore.ApplyChanges(kSession);
        FCommitted = FEntries;
      }
      // This second check runs with no uncommitted pages left, which lets VerifyTree compare the
      // reachable pages with the stored ones.
      VerifyTree();
    }
    DeleteEverything();
  }

private:
  using TEntry = std::pair<int, std::vector<std::uint8_t>>;  // rank, reference

  struct TEntryOrder {
    // Equal ranks fall back on the tree's own order of references. The default order of vectors
    // would compare the little-endian bytes from the lowest and put page 256 before page 1.
    bool operator()(const TEntry& a, const TEntry& b) const {
      if (a.first != b.first) return a.first < b.first;
      return TQDBBTreeKeyRef::CompareReferences(a.second.data(), b.second.data(), 6) < 0;
    }
  };

  int Percent() { return int(FRandom() % 100); }
  // Running again with this seed and the same model, page size and Run arguments repeats the
  // sequence of operations.
  std::string Where() const { return "seed " + std::to_string(FSeed) + ", " + std::to_string(FEntries.size()) + " entries"; }

  std::vector<std::uint8_t> NewReference() {
    for (;;) {
      // A reference is handed out once per run, even if its entry is deleted later, so it stands
      // for one value in FValues. With 100000 * 65536 possible pairs the loop seldom has to draw
      // again.
      auto reference = RecordReference(std::int32_t(FRandom() % 100000), std::uint16_t(FRandom() % 65536));
      if (FUsedReferences.insert(reference).second) return reference;
    }
  }

  void RandomOperation(int InsertPercent) {
    const int choice = Percent();
    // With 70 percent inserts, 70 to 89 deletes a present entry, 90 to 94 an absent one and 95 to
    // 99 searches; with 35, searches take 60 to 99. While the tree is empty, the share of present
    // deletes falls through to DeleteAbsent.
    if (choice < InsertPercent)
      Insert();
    else if (choice < InsertPercent + 20 && !FEntries.empty())
      DeletePresent();
    else if (choice < InsertPercent + 25)
      DeleteAbsent();
    else
      Search();
  }

  void Insert() {
    const int value = int(FRandom() % FModel.PoolSize());
    const auto reference = NewReference();
    const auto key = FModel.StoredKey(value, reference);
    // The rank alone does not tell the value, and DeletePresent needs the value to build the same
    // key again.
    FValues[reference] = value;
    TQDBBTreePage root(FStore, FModel.KeyRef(), kSession, FRoot);
    TQDBKeyPath path;
    root.InsertLeafEntry(kSession, key.data(), reference.data(), path);
    FEntries.insert({FModel.Rank(value), reference});
  }

  // Returns whether the tree found the entry; bringing FEntries up to date is left to the caller.
  bool Delete(const std::vector<std::uint8_t>& Reference, int Value) {
    const auto key = FModel.StoredKey(Value, Reference);
    TQDBBTreePage root(FStore, FModel.KeyRef(), kSession, FRoot);
    TQDBKeyPath path;
    return root.DeleteLeafEntry(kSession, key.data(), Reference.data(), path);
  }

  void DeletePresent() {
    // The set must not be empty here, or the remainder would be by zero; both callers check this
    // first.
    auto it = std::next(FEntries.begin(), long(FRandom() % FEntries.size()));
    const TEntry entry = *it;
    ASSERT_TRUE(Delete(entry.second, FValues.at(entry.second))) << Where();
    FEntries.erase(it);
  }

  void DeleteAbsent() {
    const int value = int(FRandom() % FModel.PoolSize());
    // A new reference makes the entry absent even when its key value is in the tree, so the delete
    // has to match the reference too and leave duplicates alone.
    const auto reference = NewReference();
    FValues[reference] = value;
    ASSERT_FALSE(Delete(reference, value)) << Where();
  }

  // The reference of the entry at Position.
  std::vector<std::uint8_t> ReferenceAt(const TQDBKeyPath& Position) {
    TQDBBTreePage leaf(FStore, FModel.KeyRef(), kSession, Position.LastItem().PageNo);
    // The 6 bytes are copied into the result before the leaf object that gave the pointer ends.
    const std::uint8_t* reference = leaf.GetPReference(Position.LastItem().EntryNo);
    return {reference, reference + 6};
  }

  // The entry reached from the root by the entry numbers of the position's bitmap
  // number, with the radix the record index gives (no page holds more entries).
  std::vector<std::uint8_t> ReferenceByBitmapNumber(const TQDBKeyPath& Position) {
    // A node entry holds a key and a 4-byte child page number, a leaf entry a key and 6 bytes, so
    // dividing by the smaller size bounds both. With 472 data bytes and 12-byte keys this gives
    // 472 / 16 = 29.
    const std::int32_t maxEntries = FStore.PageDataSize() / (FModel.KeyRef().ShortKeySize() + 4);
    TQDBKeyPath numbers;
    numbers.FillItemsByBitmapRecNo(Position.GetBitmapRecNoByIndexPosition(maxEntries), maxEntries);
    std::int32_t pageNo = FRoot;
    // All numbers but the last pick a child page; the last is the entry within the leaf. In a tree
    // of one level the loop does not run and the root is the leaf.
    for (std::int32_t level = 0; level + 1 < numbers.Count; ++level) {
      TQDBBTreePage node(FStore, FModel.KeyRef(), kSession, pageNo);
      pageNo = node.ChildPageNo(numbers.Item(level).EntryNo);
    }
    TQDBBTreePage leaf(FStore, FModel.KeyRef(), kSession, pageNo);
    const std::uint8_t* reference = leaf.GetPReference(numbers.LastItem().EntryNo);
    return {reference, reference + 6};
  }

  // Rank belongs to the stored entry and KeyRank to the searched key: for a key of rank 3, scLower
  // accepts entries of rank 0 to 2 and rejects 3.
  static bool Meets(int Rank, TQDBSearchCondition Operator, int KeyRank) {
    switch (Operator) {
      case scNone: return true;
      case scEqual: return Rank == KeyRank;
      case scLower: return Rank < KeyRank;
      case scGreater: return Rank > KeyRank;
      case scLowerEqual: return Rank <= KeyRank;
      case scGreaterEqual: return Rank >= KeyRank;
    }
    return false;
  }

  void Search() {
    const int value = int(FRandom() % FModel.PoolSize());
    // Relies on the six conditions of Meets having the values 0 to 5.
    const auto op = TQDBSearchCondition(FRandom() % 6);
    const bool first = FRandom() % 2 == 0;
    const int rank = FModel.Rank(value);
    const TEntry* expected = nullptr;
    // The set is walked in tree order, so the first match stays when first is set and later
    // matches replace it otherwise. With ranks 1, 3, 3, 5 and scLowerEqual 3, first gives the
    // entry of rank 1 and last the second 3.
    for (const TEntry& entry : FEntries)
      if (Meets(entry.first, op, rank) && (expected == nullptr || !first)) expected = &entry;
    const auto key = FModel.SearchKey(value);
    TQDBKeyPath position;
    bool found;
    {
      // The inner block ends the root object before ReferenceAt opens the leaf.
      TQDBBTreePage root(FStore, FModel.KeyRef(), kSession, FRoot);
      found = root.FindByCondition(kSession, first, key.data(), op, position);
    }
    ASSERT_EQ(found, expected != nullptr) << Where() << ", operator " << int(op) << (first ? " first " : " last ")
                                          << FModel.Describe(value);
    // Comparing references instead of keys tells duplicates apart, so a search that stops at the
    // wrong one of several equal keys fails.
    if (found) {
      ASSERT_EQ(ReferenceAt(position), expected->second)
          << Where() << ", operator " << int(op) << (first ? " first " : " last ") << FModel.Describe(value);
    }
  }

  void VerifyOrder(bool Forward) {
    static constexpr TQDBPositionErrors errors{1, 2, "no tree", 3, 4, 5, 6};
    TQDBBTreePositions positions(FStore, FModel.KeyRef(), errors);
    TQDBKeyPath position;
    std::vector<std::vector<std::uint8_t>> seen;
    // The first call starts at the end where the direction begins; later calls step on from
    // position, which therefore has to carry over unchanged.
    for (bool more = positions.MoveIndexPosition(kSession, FRoot, true, Forward, position); more;
         more = positions.MoveIndexPosition(kSession, FRoot, false, Forward, position)) {
      seen.push_back(ReferenceAt(position));
      // Tests entries 1, 8, 15 and so on, as each test walks down from the root again.
      if (seen.size() % 7 == 1) {
        ASSERT_EQ(ReferenceByBitmapNumber(position), seen.back()) << Where() << ", entry " << seen.size();
      }
    }
    std::vector<std::vector<std::uint8_t>> expected;
    for (const TEntry& entry : FEntries) expected.push_back(entry.second);
    if (!Forward) std::reverse(expected.begin(), expected.end());
    // Finds the first difference; the lists agree only if both run out at the same i. If the tree
    // yields 3 of 4 entries, i stops at 3 and the message sets the end against the missing entry.
    std::size_t i = 0;
    while (i < seen.size() && i < expected.size() && seen[i] == expected[i]) ++i;
    ASSERT_TRUE(i == seen.size() && i == expected.size())
        << Where() << (Forward ? ", stepping forward" : ", stepping backward") << ": entry " << i << " of "
        << seen.size() << " is " << Describe(seen, i) << ", expected " << Describe(expected, i);
  }

  std::string Describe(const std::vector<std::vector<std::uint8_t>>& References, std::size_t i) const {
    if (i >= References.size()) return "the end";
    const auto value = FValues.find(References[i]);
    if (value == FValues.end()) return "an unknown reference";
    return FModel.Describe(value->second) + " of rank " + std::to_string(FModel.Rank(value->second));
  }

  void VerifyTree() {
    // After a failure the tree and the set may no longer match, so further checks would only
    // repeat it.
    if (::testing::Test::HasFailure()) return;
    {
      TQDBBTreePage root(FStore, FModel.KeyRef(), kSession, FRoot);
      TQDBKeyPath path;
      root.CheckIntegrity(kSession, path);
    }
    VerifyOrder(true);
    VerifyOrder(false);
    int emptyPages = 0;
    const auto reachable = ReachablePages(FStore, FModel.KeyRef(), kSession, FRoot, emptyPages);
    EXPECT_EQ(emptyPages, 0) << Where();
    // Added pages reach the store only when they are applied, so the two sets can be compared only
    // while the session has no changed pages.
    if (FStore.FindSession(kSession) == nullptr || FStore.FindSession(kSession)->DirtyPages.Count() == 0) {
      EXPECT_EQ(reachable, FStore.StoredPages()) << Where();
    }
    MaxPages = std::max(MaxPages, reachable.size());
  }

  // Deletes in random order and commits once at the end, so the tree shrinks through all its
  // levels without a check in between.
  void DeleteEverything() {
    while (!FEntries.empty() && !::testing::Test::HasFailure()) DeletePresent();
    FStore.ApplyChanges(kSession);
    FCommitted = FEntries;
    VerifyTree();
    TQDBBTreePage root(FStore, FModel.KeyRef(), kSession, FRoot);
    // Every page given up on the way has to be gone: what remains is an empty leaf in the page
    // that was the root from the start.
    EXPECT_TRUE(root.IsLeaf());
    EXPECT_EQ(root.EntryCount(), 0);
    EXPECT_EQ(FStore.StoredPages(), std::set<std::int32_t>{FRoot});
  }

public:
  // The most pages the tree had at the end of a batch.
  std::size_t MaxPages = 0;

private:
  TreeStore FStore;
  KeyModel& FModel;
  std::mt19937 FRandom;
  std::uint32_t FSeed;
  // Set once by the constructor, so the tree has to keep its root in this page however it grows or
  // shrinks.
  std::int32_t FRoot;
  std::set<TEntry, TEntryOrder> FEntries, FCommitted;
  // Also keeps the references of deleted, cancelled and never inserted entries, so that Describe
  // can name one that turns up where it should not.
  std::map<std::vector<std::uint8_t>, int> FValues;
  std::set<std::vector<std::uint8_t>> FUsedReferences;
};

}  // namespace qdb::test
