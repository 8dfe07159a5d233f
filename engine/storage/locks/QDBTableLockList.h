#pragma once
// TQDBTableLockList: the table locks one session holds, in the order it took them, at
// most one entry per kind and table (the table named by its locks file's first page).
// An entry counts how often the session took that kind without releasing it, and
// whether it owns the lock's byte on disk (for ltX the locks file's mutex) or was
// granted because a stronger lock of the session already covered it.

#include <cstdint>
#include <vector>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/storage/file/QDBPageItemID.h"

namespace qdb {

struct TQDBTableLockItem {
  TQDBLockType LockType = ltIS;
  std::int32_t LocksFilePageNo = -1;
  std::int32_t Count = 0;
  bool HasPhysicalLock = false;
  // The allowance the physical lock was granted with; True for covered entries.
  bool IsXIRWAfterSIRWAllowed = true;
  // For ltU, the record the session locked: a covered record lock that gets its own
  // byte later needs it for its slot.
  TQDBPageItemID RecordID;
};

class TQDBTableLockList {
public:
  TQDBTableLockList() = default;
  TQDBTableLockList(const TQDBTableLockList&) = delete;
  TQDBTableLockList& operator=(const TQDBTableLockList&) = delete;

  const std::vector<TQDBTableLockItem>& Items() const { return FLockList; }
  bool Empty() const { return FLockList.empty(); }

  // Count + 1 on an existing entry (its flags kept), else a new entry with Count 1.
  void AddLock(TQDBLockType LockType, std::int32_t LocksFilePageNo, bool HasPhysicalLock, bool IsXIRWAfterSIRWAllowed,
               TQDBPageItemID RecordID = {});
  // Count - 1 (to nothing when IgnoreCount); answers whether the entry went and owned
  // its byte. 20202 when there is no entry.
  bool RemoveLock(TQDBLockType LockType, std::int32_t LocksFilePageNo, bool IgnoreCount);
  // The entry, or nullptr.
  const TQDBTableLockItem* FindLock(TQDBLockType LockType, std::int32_t LocksFilePageNo) const;
  bool LockExists(TQDBLockType LockType, std::int32_t LocksFilePageNo) const;
  bool LockExists(TQDBLockType LockType, std::int32_t LocksFilePageNo, bool IsXIRWAfterSIRWAllowed) const;
  // An entry of another kind on the table that is at least as strong as LockType.
  bool StrongerLockExists(TQDBLockType LockType, std::int32_t LocksFilePageNo) const;
  void SetPhysicalLock(std::size_t ItemNo);
  // LockType is at least as strong as the entry's kind, and the entry owns no byte.
  bool IsWeakerNonPhysicalLock(std::size_t ItemNo, TQDBLockType LockType) const;

  // 20201 when entries remain.
  void CheckEmpty() const;

private:
  // FLockList.end() when absent.
  std::vector<TQDBTableLockItem>::iterator Find(TQDBLockType LockType, std::int32_t LocksFilePageNo);

  std::vector<TQDBTableLockItem> FLockList;
};

}  // namespace qdb
