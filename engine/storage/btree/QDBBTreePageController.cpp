#include "engine/storage/btree/QDBBTreePageController.h"

#include <cstring>
#include <optional>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/btree/QDBBTreeKeyRef.h"
#include "engine/storage/btree/QDBBTreePage.h"

namespace qdb {

TQDBBTreeKeyRef& TQDBBTreePageController::KeyRef() const { return FPage.KeyRef(); }

int TQDBBTreePageController::CompareKeyAtPosition(bool MayUseFullKeys, std::int32_t SessionID,
                                                  const std::uint8_t* Key, std::int32_t Position) {
  return KeyRef().CompareShortKeys(Key, FPage.GetPKey(Position), MayUseFullKeys, SessionID, nullptr,
                                   FPage.GetPReference(Position));
}

int TQDBBTreePageController::CompareEntryReference(const std::uint8_t* Reference, std::int32_t Position) {
  return TQDBBTreeKeyRef::CompareReferences(Reference, FPage.GetPReference(Position), FPage.ReferenceSize());
}

std::int32_t TQDBBTreePageController::FindKeyPosition(bool MayUseFullKeys, std::int32_t SessionID,
                                                      const std::uint8_t* Key, const std::uint8_t* Reference,
                                                      std::int32_t Start, TQDBKeyPathPosition& Kind,
                                                      TQDBFindMode Mode) {
  const std::int32_t count = FPage.EntryCount();
  if (count == 0) {
    Kind = kppEOF;
    return 0;
  }
  // A search only reads the page: its entries stay where they are, so their layout is
  // taken once rather than from the page header at every comparison.
  TQDBBTreeKeyRef& keys = KeyRef();
  const std::uint8_t* entries = FPage.GetPKey(0);
  const std::size_t entrySize = std::size_t(FPage.EntrySize());
  const std::int32_t keySize = FPage.KeyPrefixSize();
  const auto compareAt = [&](std::int32_t Position) {
    const std::uint8_t* entry = entries + std::size_t(Position) * entrySize;
    const int c = keys.CompareShortKeys(Key, entry, MayUseFullKeys, SessionID, nullptr, entry + keySize);
    return c == 0 && Reference != nullptr ? CompareReferenceAtPosition(MayUseFullKeys, SessionID, Position, Reference, Key)
                                          : c;
  };
  std::int32_t lo = Start, hi = count - 1;
  // Keys that come in ascending order (new identifiers) go after the last entry: one
  // comparison finds their place, where the search below would end as well. It is
  // tried while the searches of leaves end there, so that keys in no order do not pay
  // it on every page of a descent. Keys cut to a width are left to the search, as a
  // tie of theirs reads records.
  const bool onLeaf = FPage.IsLeaf();
  if (lo <= hi && keys.LastLeafSearchAtEnd() && !keys.HasTruncatedParts() && compareAt(hi) > 0) {
    Kind = kppBeforeKey;
    return count;
  }
  while (lo <= hi) {
    const std::int32_t mid = (lo + hi) / 2;
    const int c = compareAt(mid);
    if (c < 0) {
      hi = mid - 1;
    } else if (c > 0) {
      lo = mid + 1;
    } else {
      Kind = kppOnKey;
      if (onLeaf) keys.SetLastLeafSearchAtEnd(false);
      std::int32_t position = mid;
      if (Mode == TQDBFindMode::First) {
        while (position - 1 >= Start && CompareKeyAtPosition(MayUseFullKeys, SessionID, Key, position - 1) == 0)
          --position;
      } else if (Mode == TQDBFindMode::Last) {
        while (position + 1 < count && CompareKeyAtPosition(MayUseFullKeys, SessionID, Key, position + 1) == 0)
          ++position;
      }
      return position;
    }
  }
  Kind = kppBeforeKey;
  if (onLeaf) keys.SetLastLeafSearchAtEnd(lo == count);
  return lo;
}

bool TQDBBTreePageController::HasRoomForEntry() const {
  return (FPage.EntryCount() + 1) * FPage.EntrySize() + FPage.PagePrefixSize() + TQDBBTreePage::kHeaderSize <=
         FPage.PageDataSize();
}

bool TQDBBTreePageController::IsOverflowed() const {
  return FPage.EntryCount() * FPage.EntrySize() + FPage.PagePrefixSize() + TQDBBTreePage::kHeaderSize >
         FPage.PageDataSize();
}

bool TQDBBTreePageController::IsUnderfilled() const {
  return FPage.EntryCount() * FPage.EntrySize() <
         (FPage.PageDataSize() - FPage.PagePrefixSize() - TQDBBTreePage::kHeaderSize) / 2;
}

bool TQDBBTreePageController::CanMergeWith(const TQDBBTreePage& Other) const {
  return (FPage.EntryCount() + Other.EntryCount()) * FPage.EntrySize() + FPage.EntriesOffset() <
         Other.PageDataSize();
}

void TQDBBTreePageController::EnlargeForEntry() {
  FPage.EnlargePageBuffer(FPage.PageSize() + FPage.EntrySize());
}

void TQDBBTreePageController::InsertEntry(const std::uint8_t* Key, const std::uint8_t* Reference,
                                          std::int32_t Position) {
  if (!HasRoomForEntry()) EnlargeForEntry();
  const std::int32_t count = FPage.EntryCount();
  const std::int32_t size = FPage.EntrySize();
  std::uint8_t* at = FPage.GetPKey(Position);
  std::memmove(at + size, at, std::size_t(count - Position) * size);
  std::memset(at, 0, FPage.KeyPrefixSize());
  if (Key != nullptr) std::memcpy(at, Key, FPage.KeyPrefixSize());
  std::memcpy(at + FPage.KeyPrefixSize(), Reference, FPage.ReferenceSize());
  FPage.SetEntryCount(count + 1);
}

void TQDBBTreePageController::DeleteEntry(std::int32_t Position) {
  const std::int32_t count = FPage.EntryCount();
  if (count <= 0) throw EQDBException(20025, "Index error: page is empty");
  const std::int32_t size = FPage.EntrySize();
  std::uint8_t* at = FPage.GetPKey(Position);
  std::memmove(at, at + size, std::size_t(count - Position - 1) * size);
  FPage.SetEntryCount(count - 1);
}

void TQDBBTreePageController::Split(std::int32_t SessionID, TQDBKeyPath& KeyPath) {
  if (FPage.IsRoot())
    SplitRoot(SessionID);
  else
    SplitPage(SessionID, KeyPath);
}

// Either way the page fits in its size again, and goes back into its frame.
void TQDBBTreePageController::SplitAfterInsert(std::int32_t SessionID, TQDBKeyPath& KeyPath, std::int32_t Position) {
  try {
    Split(SessionID, KeyPath);
  } catch (...) {
    DeleteEntry(Position);
    FPage.ShrinkPageBuffer();
    throw;
  }
  FPage.ShrinkPageBuffer();
}

// Both new pages are added before the root changes; a failed second add gives the
// first one back.
void TQDBBTreePageController::SplitRoot(std::int32_t SessionID) {
  const std::int32_t count = FPage.EntryCount(), half = count / 2;
  TQDBBTreePage left(FPage.TreePageManager(), KeyRef(), SessionID);
  std::optional<TQDBBTreePage> added;
  try {
    added.emplace(FPage.TreePageManager(), KeyRef(), SessionID);
  } catch (...) {
    FPage.RemoveIndexPage(SessionID, left.PageNo());
    throw;
  }
  TQDBBTreePage& right = *added;
  left.CopyFrom(FPage, 0, half);
  right.CopyFrom(FPage, half, count - half);
  left.SetIsRoot(false);
  right.SetIsRoot(false);
  left.SetRightPageNo(right.PageNo());
  right.SetLeftPageNo(left.PageNo());
  left.MarkDirty();
  right.MarkDirty();

  FPage.SetIsLeaf(false);
  FPage.SetEntryCount(0);
  std::uint8_t reference[TQDBBTreePage::kNodeReferenceSize];
  PutLittleEndian(reference, left.PageNo());
  InsertEntry(nullptr, reference, 0);
  PutLittleEndian(reference, right.PageNo());
  InsertEntry(right.GetPKey(0), reference, 1);
  FPage.MarkDirty();
}

// The parent takes the entry of the new upper half before this page or its right
// neighbour changes: when the parent cannot (its own split found no page, at any
// level above), the new page goes back and the tree is as it was. Once the parent
// holds the entry nothing is left that can fail, the neighbour being in use already.
void TQDBBTreePageController::SplitPage(std::int32_t SessionID, TQDBKeyPath& KeyPath) {
  const std::int32_t count = FPage.EntryCount(), half = count / 2;
  TQDBBTreePage upper(FPage.TreePageManager(), KeyRef(), SessionID);
  std::optional<TQDBBTreePage> rightNeighbour;
  try {
    upper.CopyFrom(FPage, half, count - half);
    upper.SetRightPageNo(FPage.RightPageNo());
    upper.SetLeftPageNo(FPage.PageNo());
    if (FPage.RightPageNo() != -1)
      rightNeighbour.emplace(FPage.TreePageManager(), KeyRef(), SessionID, FPage.RightPageNo());
    InsertIntoParent(SessionID, KeyPath, upper);
  } catch (...) {
    FPage.RemoveIndexPage(SessionID, upper.PageNo());
    throw;
  }
  if (rightNeighbour) {
    rightNeighbour->SetLeftPageNo(upper.PageNo());
    rightNeighbour->MarkDirty();
  }
  FPage.SetRightPageNo(upper.PageNo());
  FPage.SetEntryCount(half);
  upper.MarkDirty();
  FPage.MarkDirty();
}

void TQDBBTreePageController::InsertIntoParent(std::int32_t SessionID, TQDBKeyPath& KeyPath,
                                               const TQDBBTreePage& Upper) {
  KeyPath.DecLevel();
  {
    TQDBBTreePage parent(FPage.TreePageManager(), KeyRef(), SessionID, KeyPath.CurrentPageNo());
    std::uint8_t reference[TQDBBTreePage::kNodeReferenceSize];
    PutLittleEndian(reference, Upper.PageNo());
    parent.InsertNodeEntry(SessionID, Upper.GetPKey(0), reference, KeyPath);
    parent.MarkDirty();
  }
  KeyPath.IncLevel();
}

void TQDBBTreePageController::SetNeighbourLink(std::int32_t SessionID, std::int32_t NeighbourNo, bool LeftLink,
                                               std::int32_t LinkedPageNo) {
  if (NeighbourNo == -1) return;
  TQDBBTreePage neighbour(FPage.TreePageManager(), KeyRef(), SessionID, NeighbourNo);
  if (LeftLink)
    neighbour.SetLeftPageNo(LinkedPageNo);
  else
    neighbour.SetRightPageNo(LinkedPageNo);
  neighbour.MarkDirty();
}

void TQDBBTreePageController::RebalanceAfterDelete(std::int32_t SessionID, TQDBKeyPath& KeyPath) {
  if (FPage.IsRoot()) return;
  if (FPage.EntryCount() == 0)
    RemoveEmptyPage(SessionID, KeyPath);
  else if (IsUnderfilled())
    MergeWithNeighbour(SessionID, KeyPath);
}

bool TQDBBTreePageController::MergeWithNeighbour(std::int32_t SessionID, TQDBKeyPath& KeyPath) {
  for (const bool left : {true, false}) {
    const std::int32_t neighbourNo = left ? FPage.LeftPageNo() : FPage.RightPageNo();
    if (neighbourNo == -1) continue;
    TQDBBTreePage neighbour(FPage.TreePageManager(), KeyRef(), SessionID, neighbourNo);
    if (!CanMergeWith(neighbour)) continue;
    if (left)
      MergeIntoLeftPage(SessionID, neighbour, KeyPath);
    else
      MergeIntoRightPage(SessionID, neighbour, KeyPath);
    FPage.RemoveIndexPage(SessionID, FPage.PageNo());
    return true;
  }
  return false;
}

void TQDBBTreePageController::MergeIntoLeftPage(std::int32_t SessionID, TQDBBTreePage& Left, TQDBKeyPath& KeyPath) {
  SetNeighbourLink(SessionID, FPage.RightPageNo(), true, FPage.LeftPageNo());
  if (!FPage.IsLeaf()) {
    // Entry 0 becomes an inner entry of the left page: it needs its real lower bound.
    TQDBKeyBuffer first(KeyRef().AllocShortKeyBuffer());
    FPage.GetFirstKey(SessionID, first.Get());
    FPage.UpdateKey(0, first.Get());
  }
  Left.AppendFrom(FPage, 0, FPage.EntryCount());
  Left.SetRightPageNo(FPage.RightPageNo());
  Left.MarkDirty();
  KeyPath.DecLevel();
  TQDBBTreePage parent(FPage.TreePageManager(), KeyRef(), SessionID, KeyPath.CurrentPageNo());
  parent.DeleteNodeEntry(SessionID, KeyPath, true, nullptr);
}

void TQDBBTreePageController::MergeIntoRightPage(std::int32_t SessionID, TQDBBTreePage& Right,
                                                 TQDBKeyPath& KeyPath) {
  SetNeighbourLink(SessionID, FPage.LeftPageNo(), false, FPage.RightPageNo());
  TQDBKeyBuffer firstMoved(KeyRef().AllocShortKeyBuffer());
  FPage.GetFirstKey(SessionID, firstMoved.Get());
  if (!Right.IsLeaf()) {
    // The right page's entry 0 becomes an inner entry: it needs its real lower bound.
    TQDBKeyBuffer first(KeyRef().AllocShortKeyBuffer());
    Right.GetFirstKey(SessionID, first.Get());
    Right.UpdateKey(0, first.Get());
  }
  Right.InsertFrom(FPage, 0, FPage.EntryCount());
  Right.SetLeftPageNo(FPage.LeftPageNo());
  Right.MarkDirty();
  KeyPath.DecLevel();
  TQDBBTreePage parent(FPage.TreePageManager(), KeyRef(), SessionID, KeyPath.CurrentPageNo());
  parent.DeleteNodeEntry(SessionID, KeyPath, false, firstMoved.Get());
}

void TQDBBTreePageController::RemoveEmptyPage(std::int32_t SessionID, TQDBKeyPath& KeyPath) {
  SetNeighbourLink(SessionID, FPage.LeftPageNo(), false, FPage.RightPageNo());
  SetNeighbourLink(SessionID, FPage.RightPageNo(), true, FPage.LeftPageNo());
  KeyPath.DecLevel();
  {
    TQDBBTreePage parent(FPage.TreePageManager(), KeyRef(), SessionID, KeyPath.CurrentPageNo());
    parent.DeleteNodeEntry(SessionID, KeyPath, true, nullptr);
  }
  FPage.RemoveIndexPage(SessionID, FPage.PageNo());
}

}  // namespace qdb
