/*
 * Routes tree operations through one inner page, whose entries hold a separator key and a child
 * page number. Searches, inserts and deletes pick a child, add this page's level to the path and
 * continue in that child until a leaf is reached. When pages below split or merge, entries are
 * added or removed here, and the same path shows which separators higher up must change. The key
 * of entry 0 bounds nothing, so searches start at entry 1, and a key below that separator belongs
 * to child 0.
 */
#include "engine/storage/btree/QDBBTreeNodeController.h"

#include <optional>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBMemoryManager.h"
#include "engine/storage/btree/QDBBTreeKeyRef.h"
#include "engine/storage/btree/QDBBTreePage.h"

namespace qdb {

namespace {

// The page of a path level other than the page being worked on.
class TQDBLevelPage {
public:
  // A path level may name the page already being worked on. That object is then used itself, so
  // the change lands in it and not in a second object for the same page.
  TQDBLevelPage(TQDBBTreePage& Own, std::int32_t SessionID, std::int32_t PageNo) {
    if (PageNo != Own.PageNo()) FOther.emplace(Own.TreePageManager(), Own.KeyRef(), SessionID, PageNo);
    FPage = FOther ? &*FOther : &Own;
  }
  TQDBBTreePage& operator*() const { return *FPage; }

private:
  std::optional<TQDBBTreePage> FOther;
  TQDBBTreePage* FPage;
};

}  // namespace

// A node entry has no reference, so equal separators are told apart by the first leaf entry below
// the child, which costs a descent to a leaf. The keys are compared again, this time with the
// whole values allowed, because truncated keys may tie here and still differ; the references
// decide last.
int TQDBBTreeNodeController::CompareReferenceAtPosition(bool, std::int32_t SessionID, std::int32_t Position,
                                                        const std::uint8_t* Reference, const std::uint8_t* Key) {
  TQDBKeyBuffer firstKey(KeyRef().AllocShortKeyBuffer());
  TQDBKeyBuffer firstReference(static_cast<std::uint8_t*>(MemoryManager.AllocMem(KeyRef().ReferenceSize())));
  {
    // The inner block closes the child before the comparison, which works on the copied key and
    // reference.
    TQDBBTreePage child(FPage.TreePageManager(), KeyRef(), SessionID, FPage.ChildPageNo(Position));
    child.GetFirstEntry(SessionID, firstKey.Get(), firstReference.Get());
  }
  const int c = KeyRef().CompareShortKeys(Key, firstKey.Get(), true, SessionID, Reference, firstReference.Get());
  if (c != 0) return c;
  return TQDBBTreeKeyRef::CompareReferences(Reference, firstReference.Get(), KeyRef().ReferenceSize());
}

std::int32_t TQDBBTreeNodeController::ChildForEntry(std::int32_t SessionID, const std::uint8_t* Key,
                                                    const std::uint8_t* Reference) {
  TQDBKeyPathPosition kind;
  const std::int32_t p = FindKeyPosition(false, SessionID, Key, Reference, 1, kind, TQDBFindMode::Any);
  // With separators 20 and 40 at entries 1 and 2, the key 30 stops before entry 2 and belongs to
  // child 1; the key 10 stops before entry 1 and belongs to child 0. Landing on a separator
  // selects that separator's own child.
  return kind == kppBeforeKey ? p - 1 : p;
}

void TQDBBTreeNodeController::InsertLeafEntry(std::int32_t SessionID, const std::uint8_t* Key,
                                              const std::uint8_t* Reference, TQDBKeyPath& KeyPath) {
  const std::int32_t p = ChildForEntry(SessionID, Key, Reference);
  // The level is recorded before the descent, because a split further down reads the path to find
  // where the new page's entry goes.
  KeyPath.AddItem(FPage.PageNo(), p, FPage.EntryCount());
  TQDBBTreePage child(FPage.TreePageManager(), KeyRef(), SessionID, FPage.ChildPageNo(p));
  child.InsertLeafEntry(SessionID, Key, Reference, KeyPath);
}

bool TQDBBTreeNodeController::DeleteLeafEntry(std::int32_t SessionID, const std::uint8_t* Key,
                                              const std::uint8_t* Reference, TQDBKeyPath& KeyPath) {
  const std::int32_t p = ChildForEntry(SessionID, Key, Reference);
  // As for inserting, the path must be complete before the child changes, since merging pages uses
  // the levels above to repair separators.
  KeyPath.AddItem(FPage.PageNo(), p, FPage.EntryCount());
  TQDBBTreePage child(FPage.TreePageManager(), KeyRef(), SessionID, FPage.ChildPageNo(p));
  return child.DeleteLeafEntry(SessionID, Key, Reference, KeyPath);
}

void TQDBBTreeNodeController::InsertNodeEntry(std::int32_t SessionID, const std::uint8_t* Key,
                                              const std::uint8_t* Reference, TQDBKeyPath& KeyPath) {
  const std::int32_t count = FPage.EntryCount();
  // The new page stands to the right of the one that split, so its entry follows the one the path
  // went through: entry 2 on the path gives position 3. With at most one entry present, the new
  // one is simply appended.
  const std::int32_t position = count > 1 ? KeyPath.Item(KeyPath.ItemNo).EntryNo + 1 : count;
  InsertEntry(Key, Reference, position);
  if (IsOverflowed())
    SplitAfterInsert(SessionID, KeyPath, position);
  else
    FPage.MarkDirty();
}

// Removes the entry of a child that was merged away. Separators are repaired first, because the
// path still describes the page as it was and the left repair reads the key of entry 1 before it
// moves to 0. Afterwards a page other than the root is rebalanced, which may carry the removal
// further up, while a root is reset or collapsed.
void TQDBBTreeNodeController::DeleteNodeEntry(std::int32_t SessionID, TQDBKeyPath& KeyPath, bool MergeWithLeft,
                                              const std::uint8_t* FirstMovedKey) {
  if (MergeWithLeft)
    RepairSeparatorAfterLeftMerge(SessionID, KeyPath);
  else
    RepairSeparatorAfterRightMerge(SessionID, KeyPath, FirstMovedKey);
  DeleteEntry(KeyPath.Item(KeyPath.ItemNo).EntryNo);
  FPage.MarkDirty();
  if (!FPage.IsRoot()) {
    RebalanceAfterDelete(SessionID, KeyPath);
  } else if (FPage.EntryCount() == 0) {
    FPage.InitAsRoot();  // the last child left: the tree is one empty leaf again
  } else if (FPage.EntryCount() == 1 && IsUnderfilled()) {
    CollapseRoot(SessionID);
  }
}

void TQDBBTreeNodeController::RepairSeparatorAfterLeftMerge(std::int32_t SessionID, TQDBKeyPath& KeyPath) {
  // The entries of this page's first child went to the last child of the page to the
  // left: the separator above this page must now bound the next child. A page about
  // to lose its only entry leaves the tree, and its parent does the repair.
  if (FPage.EntryCount() < 2) return;
  // Only a removed entry 0 matters here, as a later entry takes its separator with it. The climb
  // goes on while the path runs through entry 0. With entry 2 in the root and entry 0 in this
  // page, separator 2 of the root receives the key of this page's entry 1.
  for (std::int32_t level = KeyPath.ItemNo; level >= 1 && KeyPath.Item(level).EntryNo == 0; --level) {
    const TQDBKeyPathItem& above = KeyPath.Item(level - 1);
    if (above.EntryNo >= 1) {
      TQDBLevelPage page(FPage, SessionID, above.PageNo);
      (*page).UpdateKey(above.EntryNo, FPage.GetPKey(1));
      (*page).MarkDirty();
      return;
    }
  }
}

void TQDBBTreeNodeController::RepairSeparatorAfterRightMerge(std::int32_t SessionID, TQDBKeyPath& KeyPath,
                                                             const std::uint8_t* FirstMovedKey) {
  // The entries moved in front of the next page on their level: the separator of that
  // page, at the first level where the path is not at its last entry, becomes the
  // first key of the entries moved.
  for (std::int32_t level = KeyPath.ItemNo; level >= 0; --level) {
    const TQDBKeyPathItem& item = KeyPath.Item(level);
    // The entry after the path's entry leads to the page that received the moved entries. At entry
    // 1 of 4, separator 2 is replaced; at entry 3 of 4 there is no next entry, and the search
    // moves one level up.
    if (item.EntryNo < item.EntryCount - 1) {
      TQDBLevelPage page(FPage, SessionID, item.PageNo);
      (*page).UpdateKey(item.EntryNo + 1, FirstMovedKey);
      (*page).MarkDirty();
      return;
    }
  }
}

// Pulls the single child's content up into the root, which makes the tree one level lower while
// the root keeps its page number.
void TQDBBTreeNodeController::CollapseRoot(std::int32_t SessionID) {
  const std::int32_t childNo = FPage.ChildPageNo(0);
  {
    TQDBBTreePage child(FPage.TreePageManager(), KeyRef(), SessionID, childNo);
    FPage.CopyFrom(child, 0, child.EntryCount());
  }
  // The content came from a page that was not the root, so the root mark is set after the copy.
  FPage.SetIsRoot(true);
  FPage.MarkDirty();
  // The child is removed only after the block above has closed its page object.
  FPage.RemoveIndexPage(SessionID, childNo);
}

void TQDBBTreeNodeController::FreeAllPages(std::int32_t SessionID, bool KeepRootPage) {
  for (std::int32_t i = 0; i < FPage.EntryCount(); ++i) {
    TQDBBTreePage child(FPage.TreePageManager(), KeyRef(), SessionID, FPage.ChildPageNo(i));
    // Children go before their parent, because their page numbers are read from this page. The
    // false makes sure that KeepRootPage spares no page below the top one.
    child.FreeAllPages(SessionID, false);
  }
  if (!(FPage.IsRoot() && KeepRootPage)) FPage.RemoveIndexPage(SessionID, FPage.PageNo());
}

void TQDBBTreeNodeController::CheckIntegrity(std::int32_t SessionID, TQDBKeyPath& KeyPath) {
  const std::int32_t count = FPage.EntryCount(), pageNo = FPage.PageNo();
  for (std::int32_t i = 0; i < count; ++i) {
    // The path holds just the pages between the top and this one, since each level is dropped
    // after its child is checked. Finding this page there means that a link leads back to an
    // ancestor.
    if (KeyPath.PageExists(pageNo))
      throw EQDBException(20032, "Index integrity error. Circular links. PageNo=%d EntryNo=%d", {pageNo, i});
    KeyPath.AddItem(pageNo, i, count);
    TQDBBTreePage child(FPage.TreePageManager(), KeyRef(), SessionID, FPage.ChildPageNo(i));
    // Neighbouring children must be linked to each other in entry order. The outer links of the
    // first and last child lead out of this node and are not compared here.
    if (i > 0 && child.LeftPageNo() != FPage.ChildPageNo(i - 1))
      throw EQDBException(20033, "Index integrity error. Invlaid leaf link. PageNo=%d EntryNo=%d", {pageNo, i});
    if (i < count - 1 && child.RightPageNo() != FPage.ChildPageNo(i + 1))
      throw EQDBException(20034, "Index integrity error. Invlaid leaf link. PageNo=%d EntryNo=%d", {pageNo, i});
    child.CheckIntegrity(SessionID, KeyPath);
    KeyPath.DeleteLastItem();
  }
  // The loop below compares separators i and i + 1 starting from 1, which takes at least three
  // entries.
  if (count < 3) return;
  const std::int32_t referenceSize = KeyRef().ReferenceSize();
  TQDBKeyBuffer lastKey(KeyRef().AllocShortKeyBuffer()), firstKey(KeyRef().AllocShortKeyBuffer());
  TQDBKeyBuffer lastReference(static_cast<std::uint8_t*>(MemoryManager.AllocMem(referenceSize)));
  TQDBKeyBuffer firstReference(static_cast<std::uint8_t*>(MemoryManager.AllocMem(referenceSize)));
  for (std::int32_t i = 1; i <= count - 2; ++i) {
    if (CompareKeyAtPosition(false, -1, FPage.GetPKey(i), i + 1) > 0) RaiseIndexIntegrityError(20029, pageNo, i);
    {
      // The last entry below child i - 1 must not be above separator i. Equal keys are allowed,
      // since a run of them can cross from one child to the next.
      TQDBBTreePage prior(FPage.TreePageManager(), KeyRef(), SessionID, FPage.ChildPageNo(i - 1));
      prior.GetLastEntry(SessionID, lastKey.Get(), lastReference.Get());
    }
    if (KeyRef().CompareShortKeys(lastKey.Get(), FPage.GetPKey(i), false, -1, nullptr, nullptr) > 0)
      RaiseIndexIntegrityError(20030, pageNo, i);
    {
      // The first entry below child i + 1 must not be below separator i + 1.
      TQDBBTreePage next(FPage.TreePageManager(), KeyRef(), SessionID, FPage.ChildPageNo(i + 1));
      next.GetFirstEntry(SessionID, firstKey.Get(), firstReference.Get());
    }
    if (KeyRef().CompareShortKeys(firstKey.Get(), FPage.GetPKey(i + 1), false, -1, nullptr, nullptr) < 0)
      RaiseIndexIntegrityError(20031, pageNo, i);
    // For keys stored whole, equal keys on both sides of child i must still have ascending
    // references. Truncated keys may tie with different whole values, so nothing can be concluded
    // from their references.
    if (!KeyRef().HasTruncatedParts() &&
        KeyRef().CompareShortKeys(lastKey.Get(), firstKey.Get(), false, -1, nullptr, nullptr) == 0 &&
        TQDBBTreeKeyRef::CompareReferences(lastReference.Get(), firstReference.Get(), referenceSize) >= 0)
      RaiseIndexIntegrityError(20194, pageNo, i);
  }
}

// Sets the inclusive range of children that may hold matches; the leaves decide whether they do.
// The examples below take separators 10, 20, 20, 30 at entries 1 to 4. Without a key the range is
// the whole page.
void TQDBBTreeNodeController::GetChildRange(std::int32_t SessionID, const std::uint8_t* Key,
                                            TQDBSearchCondition Condition, std::int32_t& Lo, std::int32_t& Hi) {
  const std::int32_t last = FPage.EntryCount() - 1;
  Lo = 0;
  Hi = last;
  if (Key == nullptr) return;
  TQDBKeyPathPosition kind = kppUnknown;
  const auto find = [&](TQDBFindMode Mode) { return FindKeyPosition(false, SessionID, Key, nullptr, 1, kind, Mode); };
  // Keys cut to a width may tie with a separator at the node and still order either
  // way below it: a strict bound then also takes the children of the tied separators.
  const bool cutKeys = KeyRef().HasTruncatedParts();
  switch (Condition) {
    case scNone:
      break;
    case scEqual: {
      // The last equal separator lies at or after the first: walked to, not searched.
      const std::int32_t first = find(TQDBFindMode::First);
      // The child before the first equal separator is included because it may end with the same
      // key. For 20, first is 2 and the range is children 1 to 3; for 25 the search stops before
      // entry 4 and both ends are 3.
      Lo = first - 1;
      Hi = Lo;
      if (kind == kppOnKey)
        for (Hi = first; Hi < last && CompareKeyAtPosition(false, SessionID, Key, Hi + 1) == 0;) ++Hi;
      break;
    }
    case scLower:
      // For 20 with whole keys, the first equal separator is 2 and Hi becomes 1, as child 2 starts
      // at 20 or above. With truncated keys the last equal separator counts, and Hi stays 3.
      Hi = find(cutKeys ? TQDBFindMode::Last : TQDBFindMode::First);
      if (kind == kppBeforeKey || !cutKeys) --Hi;
      break;
    case scGreater: {
      const std::int32_t p = find(cutKeys ? TQDBFindMode::First : TQDBFindMode::Last);
      // For 20 with whole keys, Lo is 3, the child of the last equal separator. With truncated
      // keys it is 1, one before the first equal separator.
      Lo = kind == kppBeforeKey || cutKeys ? p - 1 : p;
      break;
    }
    case scLowerEqual: {
      const std::int32_t p = find(TQDBFindMode::Last);
      // For both 20 and 25 this gives 3: the first lands on separator 3, the second stops before
      // separator 4.
      Hi = kind == kppBeforeKey ? p - 1 : p;
      break;
    }
    case scGreaterEqual:
      // For 20 the first equal separator is 2, and child 1 may still end with keys equal to 20, so
      // Lo is 1.
      Lo = find(TQDBFindMode::First) - 1;
      break;
  }
}

bool TQDBBTreeNodeController::FindEntry(std::int32_t SessionID, const std::uint8_t* Key,
                                        const std::uint8_t* Reference, TQDBKeyPath& Position) {
  std::int32_t lo, hi;
  GetChildRange(SessionID, Key, scEqual, lo, hi);
  // Several children can hold the same key, so each is tried in turn. A failed child leaves no
  // level behind, and this node's level is removed before the next try, so a hit leaves one
  // unbroken path down to the leaf.
  for (std::int32_t i = lo; i <= hi; ++i) {
    Position.AddItem(FPage.PageNo(), i, FPage.EntryCount());
    TQDBBTreePage child(FPage.TreePageManager(), KeyRef(), SessionID, FPage.ChildPageNo(i));
    if (child.FindEntry(SessionID, Key, Reference, Position)) return true;
    Position.DeleteLastItem();
  }
  return false;
}

bool TQDBBTreeNodeController::GetFirstPosition(std::int32_t SessionID, TQDBKeyPath& Position) {
  Position.AddItem(FPage.PageNo(), 0, FPage.EntryCount());
  TQDBBTreePage child(FPage.TreePageManager(), KeyRef(), SessionID, FPage.ChildPageNo(0));
  return child.GetFirstPosition(SessionID, Position);
}

bool TQDBBTreeNodeController::GetLastPosition(std::int32_t SessionID, TQDBKeyPath& Position) {
  const std::int32_t last = FPage.EntryCount() - 1;
  Position.AddItem(FPage.PageNo(), last, FPage.EntryCount());
  TQDBBTreePage child(FPage.TreePageManager(), KeyRef(), SessionID, FPage.ChildPageNo(last));
  return child.GetLastPosition(SessionID, Position);
}

bool TQDBBTreeNodeController::FindByCondition(std::int32_t SessionID, bool First, const std::uint8_t* Key,
                                              TQDBSearchCondition Operator, TQDBKeyPath& Position) {
  std::int32_t lo, hi;
  GetChildRange(SessionID, Key, Operator, lo, hi);
  const std::int32_t step = First ? 1 : -1;
  // Walking up from lo for the first match, or down from hi for the last, makes the first hit the
  // right one. More than one child may be needed: for keys from 20 on, child 1 may end at 19, and
  // the match then lies in child 2.
  for (std::int32_t i = First ? lo : hi; First ? i <= hi : i >= lo; i += step) {
    Position.AddItem(FPage.PageNo(), i, FPage.EntryCount());
    TQDBBTreePage child(FPage.TreePageManager(), KeyRef(), SessionID, FPage.ChildPageNo(i));
    if (child.FindByCondition(SessionID, First, Key, Operator, Position)) return true;
    Position.DeleteLastItem();
  }
  return false;
}

void TQDBBTreeNodeController::GetFirstKey(std::int32_t SessionID, std::uint8_t* Key) {
  // The child does the same in turn, so the key comes from the leftmost leaf and not from this
  // page's entry 0.
  TQDBBTreePage child(FPage.TreePageManager(), KeyRef(), SessionID, FPage.ChildPageNo(0));
  child.GetFirstKey(SessionID, Key);
}

void TQDBBTreeNodeController::GetLastKey(std::int32_t SessionID, std::uint8_t* Key) {
  TQDBBTreePage child(FPage.TreePageManager(), KeyRef(), SessionID, FPage.ChildPageNo(FPage.EntryCount() - 1));
  child.GetLastKey(SessionID, Key);
}

void TQDBBTreeNodeController::GetFirstEntry(std::int32_t SessionID, std::uint8_t* Key, std::uint8_t* Reference) {
  // Key and reference are copied to the caller's buffers at the leaf, so they remain valid after
  // the child pages are closed.
  TQDBBTreePage child(FPage.TreePageManager(), KeyRef(), SessionID, FPage.ChildPageNo(0));
  child.GetFirstEntry(SessionID, Key, Reference);
}

void TQDBBTreeNodeController::GetLastEntry(std::int32_t SessionID, std::uint8_t* Key, std::uint8_t* Reference) {
  TQDBBTreePage child(FPage.TreePageManager(), KeyRef(), SessionID, FPage.ChildPageNo(FPage.EntryCount() - 1));
  child.GetLastEntry(SessionID, Key, Reference);
}

}  // namespace qdb
