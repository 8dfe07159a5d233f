/*
 * Takes the locks of one record change and gives them back. LockTable and LockRecord both go
 * through Retry and note what was granted; the destructor weighs these notes against the keep
 * flags to decide what to unlock. Locks kept beyond the object are no longer its concern, and
 * ReleaseEditLocks gives back those of an edit from the table, session and record alone.
 */
#include "engine/components/cursor/QDBRecordChangeLocks.h"

#include "engine/storage/disktables/QDBDiskTableData.h"
#include "engine/storage/tables/QDBDatabaseData.h"
#include "platform/os/Clock.h"

namespace qdb {

namespace {

// A lock that cannot be given back stays recorded, and goes with the session's
// disconnect at the latest; the change's own result stands.
template <class Release>
void ReleaseQuietly(Release GiveBack) noexcept {
  try {
    GiveBack();
  } catch (...) {
  }
}

}  // namespace

TQDBRecordChangeLocks::TQDBRecordChangeLocks(TQDBDiskTableData& Table, std::int32_t SessionID,
                                             TQDBPageItemID RecordID)
    : FTable(Table), FSessionID(SessionID), FRecordID(RecordID) {}

TQDBRecordChangeLocks::~TQDBRecordChangeLocks() {
  const bool releaseRecord = FRecordLocked && !FKeepRecordLock;
  const bool releaseTable = FTableLocked && !FKeepTableLock;
  // With nothing to give back, the database lock is not even asked for.
  if (!releaseRecord && !releaseTable) return;
  TQDBDatabaseLock lock(FTable.DatabaseData());
  if (releaseRecord) ReleaseQuietly([&] { FTable.UnlockRecord(FSessionID, FRecordID); });
  if (releaseTable) ReleaseQuietly([&] { FTable.UnlockTable(FSessionID, FTableLockKind, false); });
}

template <class Attempt>
bool TQDBRecordChangeLocks::Retry(std::int32_t TryCount, std::uint32_t DelayMS, Attempt TryOnce) {
  for (std::int32_t attempt = 0; attempt < TryCount; ++attempt) {
    {
      TQDBDatabaseLock lock(FTable.DatabaseData());
      if (TryOnce()) return true;
    }
    // There is no pause after the last attempt: 2250 attempts 40 ms apart sleep 2249 times, 89,960
    // ms in all. A TryCount of zero or less makes no attempt and returns false.
    if (attempt + 1 < TryCount) plat::Clock().Sleep(DelayMS);
  }
  return false;
}

bool TQDBRecordChangeLocks::LockTable(TQDBLockType Kind, std::int32_t TryCount, std::uint32_t DelayMS) {
  FTableLocked = Retry(TryCount, DelayMS, [&] { return FTable.LockTable(FSessionID, Kind, 1, 0, true); });
  FTableLockKind = Kind;
  return FTableLocked;
}

bool TQDBRecordChangeLocks::LockRecord(std::int32_t TryCount, std::uint32_t DelayMS) {
  FRecordLocked = Retry(TryCount, DelayMS, [&] { return FTable.LockRecord(FSessionID, FRecordID, 1, 0); });
  return FRecordLocked;
}

void ReleaseEditLocks(TQDBDiskTableData& Table, std::int32_t SessionID, TQDBPageItemID RecordID,
                      bool WithTableLock) {
  TQDBDatabaseLock lock(Table.DatabaseData());
  // Each release is guarded by itself, so a failure to unlock the record does not stop the table
  // lock from being given back.
  ReleaseQuietly([&] { Table.UnlockRecord(SessionID, RecordID); });
  if (WithTableLock) ReleaseQuietly([&] { Table.UnlockTable(SessionID, ltSIRW, true); });
}

}  // namespace qdb
