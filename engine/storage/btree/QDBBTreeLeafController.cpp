/*
 * Works on the entries of one leaf, where each key lies beside its reference and a tree search
 * ends. Inserting and deleting first find the position, then change the page, and then hand over
 * to the shared split or rebalance code with the path of pages above. The searches report a hit by
 * adding this leaf's level to the caller's path. The path gathered by the nodes above must already
 * be in place when an insert or delete arrives here.
 */
#include "engine/storage/btree/QDBBTreeLeafController.h"

#include <cstring>

#include "engine/storage/btree/QDBBTreeKeyRef.h"
#include "engine/storage/btree/QDBBTreePage.h"

namespace qdb {

// The reference is stored in the leaf entry itself, so neither the session nor the key is needed,
// unlike on a node, which must read it from a child.
int TQDBBTreeLeafController::CompareReferenceAtPosition(bool, std::int32_t, std::int32_t Position,
                                                        const std::uint8_t* Reference, const std::uint8_t*) {
  return CompareEntryReference(Reference, Position);
}

void TQDBBTreeLeafController::InsertLeafEntry(std::int32_t SessionID, const std::uint8_t* Key,
                                              const std::uint8_t* Reference, TQDBKeyPath& KeyPath) {
  TQDBKeyPathPosition kind;
  const std::int32_t position = FindKeyPosition(true, SessionID, Key, Reference, 0, kind, TQDBFindMode::Any);
  // The entry goes in before the size is tested, so the page may hold more than fits until
  // SplitAfterInsert divides it. The leaf's level is added to the path here only when no split is
  // needed.
  InsertEntry(Key, Reference, position);
  if (IsOverflowed()) {
    SplitAfterInsert(SessionID, KeyPath, position);
  } else {
    FPage.MarkDirty();
    KeyPath.AddItem(FPage.PageNo(), position, FPage.EntryCount());
  }
}

bool TQDBBTreeLeafController::FindExactEntry(std::int32_t SessionID, const std::uint8_t* Key, std::int32_t& Position,
                                             const std::uint8_t* Reference) {
  const std::int32_t count = FPage.EntryCount();
  // Without a key there is no order to search by, so the entries are scanned for the reference; a
  // miss leaves Position at the entry count.
  if (Key == nullptr) {
    for (Position = 0; Position < count; ++Position)
      if (CompareEntryReference(Reference, Position) == 0) return true;
    return false;
  }
  TQDBKeyPathPosition kind;
  Position = FindKeyPosition(true, SessionID, Key, Reference, 0, kind, TQDBFindMode::First);
  if (kind != kppOnKey) return false;
  // Equal keys stand side by side, so the walk goes from the first of them until the reference
  // matches or the key changes. The bound is tested before the next key is read.
  while (CompareEntryReference(Reference, Position) != 0) {
    ++Position;
    if (Position >= count || CompareKeyAtPosition(false, -1, Key, Position) != 0) return false;
  }
  return true;
}

bool TQDBBTreeLeafController::DeleteLeafEntry(std::int32_t SessionID, const std::uint8_t* Key,
                                              const std::uint8_t* Reference, TQDBKeyPath& KeyPath) {
  std::int32_t position;
  if (!FindExactEntry(SessionID, Key, position, Reference)) return false;
  DeleteEntry(position);
  FPage.MarkDirty();
  // Rebalancing comes last because it judges the page by what is left after the entry has gone.
  RebalanceAfterDelete(SessionID, KeyPath);
  return true;
}

void TQDBBTreeLeafController::FreeAllPages(std::int32_t SessionID, bool KeepRootPage) {
  if (!(FPage.IsRoot() && KeepRootPage)) FPage.RemoveIndexPage(SessionID, FPage.PageNo());
}

void TQDBBTreeLeafController::CheckIntegrity(std::int32_t, TQDBKeyPath&) {
  // When parts are truncated, equal short keys may belong to different whole values. Their
  // references then need not ascend, so that order is checked only for keys stored whole.
  const bool exact = !KeyRef().HasTruncatedParts();
  for (std::int32_t i = 0; i + 1 < FPage.EntryCount(); ++i) {
    const int c = CompareKeyAtPosition(false, -1, FPage.GetPKey(i), i + 1);
    const int r = CompareEntryReference(FPage.GetPReference(i), i + 1);
    if (c > 0 || (exact && c == 0 && r >= 0)) RaiseIndexIntegrityError(20028, FPage.PageNo(), i);
  }
}

bool TQDBBTreeLeafController::FindEntry(std::int32_t SessionID, const std::uint8_t* Key,
                                        const std::uint8_t* Reference, TQDBKeyPath& Position) {
  std::int32_t position;
  if (!FindExactEntry(SessionID, Key, position, Reference)) return false;
  // The level is added only on a hit, so after a miss the calling node has just its own level to
  // remove.
  Position.AddItem(FPage.PageNo(), position, FPage.EntryCount());
  return true;
}

bool TQDBBTreeLeafController::GetFirstPosition(std::int32_t, TQDBKeyPath& Position) {
  if (FPage.EntryCount() == 0) return false;
  Position.AddItem(FPage.PageNo(), 0, FPage.EntryCount());
  return true;
}

bool TQDBBTreeLeafController::GetLastPosition(std::int32_t, TQDBKeyPath& Position) {
  if (FPage.EntryCount() == 0) return false;
  Position.AddItem(FPage.PageNo(), FPage.EntryCount() - 1, FPage.EntryCount());
  return true;
}

bool TQDBBTreeLeafController::FindByCondition(std::int32_t SessionID, bool First, const std::uint8_t* Key,
                                              TQDBSearchCondition Operator, TQDBKeyPath& Position) {
  const std::int32_t count = FPage.EntryCount();
  TQDBKeyPathPosition kind = kppUnknown;
  // Each call also sets kind, so kind must be read after the call it belongs to.
  const auto find = [&](TQDBFindMode Mode) { return FindKeyPosition(true, SessionID, Key, nullptr, 0, kind, Mode); };
  std::int32_t chosen = 0;
  bool found = false;
  switch (Operator) {
    case scNone:
      chosen = First ? 0 : count - 1;
      found = true;
      break;
    case scEqual:
      chosen = find(First ? TQDBFindMode::First : TQDBFindMode::Last);
      found = kind == kppOnKey;
      break;
    // Entries before the first equal key, or before the place where the key would stand, are
    // lower. With keys 10, 20, 20, 30 and the key 20, p is 1: the first and the last match are
    // both entry 0.
    case scLower: {
      const std::int32_t p = find(TQDBFindMode::First);
      chosen = First ? 0 : p - 1;
      found = p - 1 >= 0;
      break;
    }
    // With keys 10, 20, 20, 30 and the key 20, the last equal entry is 2, so the matches start at
    // 3. For the key 30 they would start at 4, which equals the count, and nothing is found.
    case scGreater: {
      const std::int32_t p = find(TQDBFindMode::Last);
      const std::int32_t above = kind == kppOnKey ? p + 1 : p;
      chosen = First ? above : count - 1;
      found = above < count;
      break;
    }
    case scLowerEqual: {
      const std::int32_t p = find(First ? TQDBFindMode::First : TQDBFindMode::Last);
      // A search that stops before a greater key points one past the wanted entry: for 25 in 10,
      // 20, 20, 30 it stops at 3, and entry 2 is the last match.
      const std::int32_t atOrBelow = kind == kppBeforeKey ? p - 1 : p;
      chosen = First ? 0 : atOrBelow;
      found = atOrBelow >= 0;
      break;
    }
    case scGreaterEqual: {
      // The last match is simply the last entry, so p serves only to show that a match exists, and
      // any of several equal entries will do.
      const std::int32_t p = find(First ? TQDBFindMode::First : TQDBFindMode::Any);
      chosen = First ? p : count - 1;
      found = p < count;
      break;
    }
  }
  if (found) Position.AddItem(FPage.PageNo(), chosen, count);
  return found;
}

void TQDBBTreeLeafController::CopyEntry(std::int32_t Position, std::uint8_t* Key, std::uint8_t* Reference) {
  // The callers that want the last entry pass -1 for an empty leaf, so this test must come before
  // the page is read.
  if (FPage.EntryCount() == 0) RaiseIndexIntegrityError(20026, FPage.PageNo(), 0);
  std::memcpy(Key, FPage.GetPKey(Position), FPage.KeyPrefixSize());
  if (Reference != nullptr) std::memcpy(Reference, FPage.GetPReference(Position), FPage.ReferenceSize());
}

void TQDBBTreeLeafController::GetFirstKey(std::int32_t, std::uint8_t* Key) { CopyEntry(0, Key, nullptr); }

void TQDBBTreeLeafController::GetLastKey(std::int32_t, std::uint8_t* Key) {
  CopyEntry(FPage.EntryCount() - 1, Key, nullptr);
}

void TQDBBTreeLeafController::GetFirstEntry(std::int32_t, std::uint8_t* Key, std::uint8_t* Reference) {
  CopyEntry(0, Key, Reference);
}

void TQDBBTreeLeafController::GetLastEntry(std::int32_t, std::uint8_t* Key, std::uint8_t* Reference) {
  CopyEntry(FPage.EntryCount() - 1, Key, Reference);
}

}  // namespace qdb
