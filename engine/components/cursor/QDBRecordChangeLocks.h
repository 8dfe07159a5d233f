#pragma once
// TQDBRecordChangeLocks: the table and record locks that one record change of a local
// cursor (edit, post, delete) takes on a table of a database file. Each wait is made of
// single attempts, each under the database lock, with the database lock given back for
// the pauses between them: another session of this process, perhaps the one holding
// what this one waits for, goes on meanwhile. A pause goes through the replaceable
// clock. What was taken and not kept is given back when the object ends, on every path.

#include <cstdint>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/storage/file/QDBPageItemID.h"

namespace qdb {

class TQDBDiskTableData;

// Tries and pause (milliseconds) of the table lock under which a post, or the end of a
// batch of posts, writes its pages.
constexpr std::int32_t kPostLockTryCount = 2250;
constexpr std::uint32_t kPostLockDelayMS = 40;

class TQDBRecordChangeLocks {
public:
  TQDBRecordChangeLocks(TQDBDiskTableData& Table, std::int32_t SessionID, TQDBPageItemID RecordID);
  TQDBRecordChangeLocks(const TQDBRecordChangeLocks&) = delete;
  TQDBRecordChangeLocks& operator=(const TQDBRecordChangeLocks&) = delete;
  ~TQDBRecordChangeLocks();

  // Up to TryCount attempts DelayMS apart; false when none was granted.
  bool LockTable(TQDBLockType Kind, std::int32_t TryCount, std::uint32_t DelayMS);
  bool LockRecord(std::int32_t TryCount, std::uint32_t DelayMS);
  // What was taken stays held after the end (an edit's locks until its post or
  // cancel; a transaction's table lock until it ends).
  void KeepAll() { FKeepTableLock = FKeepRecordLock = true; }
  void KeepTableLock() { FKeepTableLock = true; }

private:
  template <class Attempt>
  bool Retry(std::int32_t TryCount, std::uint32_t DelayMS, Attempt TryOnce);

  TQDBDiskTableData& FTable;
  std::int32_t FSessionID;
  TQDBPageItemID FRecordID;
  bool FTableLocked = false;
  TQDBLockType FTableLockKind = ltIS;
  bool FRecordLocked = false;
  bool FKeepTableLock = false;
  bool FKeepRecordLock = false;
};

// Gives back the record lock and the ltSIRW an edit took (the latter only when
// WithTableLock), under the database lock; a lock no longer held is passed over.
void ReleaseEditLocks(TQDBDiskTableData& Table, std::int32_t SessionID, TQDBPageItemID RecordID, bool WithTableLock);

}  // namespace qdb
