/*
 * Keeps the locks in a vector searched from the front by kind and page number together. AddLock
 * looks for a match before it appends, which keeps each pair unique, and RemoveLock alone erases.
 * The item numbers given to SetPhysicalLock and IsWeakerNonPhysicalLock are positions in that
 * vector, so a removal shifts those behind it. No method synchronises, so callers must keep
 * threads apart.
 */
#include "engine/storage/locks/QDBTableLockList.h"

#include <algorithm>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/system/QDBLockType.h"

namespace qdb {

std::vector<TQDBTableLockItem>::iterator TQDBTableLockList::Find(TQDBLockType LockType,
                                                                 std::int32_t LocksFilePageNo) {
  return std::find_if(FLockList.begin(), FLockList.end(), [&](const TQDBTableLockItem& Item) {
    return Item.LockType == LockType && Item.LocksFilePageNo == LocksFilePageNo;
  });
}

// The pointer leads into the vector: a later AddLock may move the items and a RemoveLock may erase
// or shift them, so it must be used before either.
const TQDBTableLockItem* TQDBTableLockList::FindLock(TQDBLockType LockType, std::int32_t LocksFilePageNo) const {
  for (const TQDBTableLockItem& item : FLockList)
    if (item.LockType == LockType && item.LocksFilePageNo == LocksFilePageNo) return &item;
  return nullptr;
}

void TQDBTableLockList::AddLock(TQDBLockType LockType, std::int32_t LocksFilePageNo, bool HasPhysicalLock,
                                bool IsXIRWAfterSIRWAllowed, TQDBPageItemID RecordID) {
  const auto found = Find(LockType, LocksFilePageNo);
  // A repeat drops the new RecordID along with the flags; the first one stays.
  if (found != FLockList.end())
    ++found->Count;
  else
    FLockList.push_back({LockType, LocksFilePageNo, 1, HasPhysicalLock, IsXIRWAfterSIRWAllowed, RecordID});
}

bool TQDBTableLockList::RemoveLock(TQDBLockType LockType, std::int32_t LocksFilePageNo, bool IgnoreCount) {
  const auto found = Find(LockType, LocksFilePageNo);
  if (found == FLockList.end()) throw EQDBException(20202, "Cannot remove table lock. Lock not found");
  // The count falls first: a lock taken twice goes from 2 to 1 and keeps its entry, and the next
  // release reaches 0 and erases it.
  if (--found->Count > 0 && !IgnoreCount) return false;
  // Read before the erase, which invalidates found.
  const bool hadPhysicalLock = found->HasPhysicalLock;
  FLockList.erase(found);
  return hadPhysicalLock;
}

bool TQDBTableLockList::LockExists(TQDBLockType LockType, std::int32_t LocksFilePageNo) const {
  return FindLock(LockType, LocksFilePageNo) != nullptr;
}

bool TQDBTableLockList::LockExists(TQDBLockType LockType, std::int32_t LocksFilePageNo,
                                   bool IsXIRWAfterSIRWAllowed) const {
  const TQDBTableLockItem* found = FindLock(LockType, LocksFilePageNo);
  return found && found->IsXIRWAfterSIRWAllowed == IsXIRWAfterSIRWAllowed;
}

bool TQDBTableLockList::StrongerLockExists(TQDBLockType LockType, std::int32_t LocksFilePageNo) const {
  return std::any_of(FLockList.begin(), FLockList.end(), [&](const TQDBTableLockItem& Item) {
    // An entry of LockType itself does not count, so holding only that kind answers false.
    return Item.LocksFilePageNo == LocksFilePageNo && Item.LockType != LockType &&
           IsLockAtLeastAsStrong(Item.LockType, LockType);
  });
}

void TQDBTableLockList::SetPhysicalLock(std::size_t ItemNo) { FLockList.at(ItemNo).HasPhysicalLock = true; }

bool TQDBTableLockList::IsWeakerNonPhysicalLock(std::size_t ItemNo, TQDBLockType LockType) const {
  const TQDBTableLockItem& item = FLockList.at(ItemNo);
  return IsLockAtLeastAsStrong(LockType, item.LockType) && !item.HasPhysicalLock;
}

void TQDBTableLockList::CheckEmpty() const {
  if (!FLockList.empty()) throw EQDBException(20201, "Some table locks still exist");
}

}  // namespace qdb
