// Batch updates of the local cursor: while a batch runs, a database file table keeps
// this connection's changes unwritten; ending the batch writes them at once (or, when
// a write fails, drops them), cancelling drops them. Inside a transaction the pages belong to the transaction,
// but the batch still ends, so that later changes are written as usual after the
// commit.
//
// The end takes the table lock a single post takes. Outside a transaction that is ltRW
// while the pages are written: it keeps other processes' reads of the table out while
// the batch reaches the file, so that a read sees the table before the batch or after
// it, never a part. Inside one it is ltXIRW, kept until the transaction ends, so that
// the commit writing the batch's pages takes ltRW on the table as it does for a post's.
// When the lock cannot be had the batch stays open, its changes kept, and the end is
// refused with -13 "Table is locked": it can be ended again or cancelled.
#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/components/cursor/QDBRecordChangeLocks.h"
#include "engine/components/errors/QDBEngineError.h"
#include "engine/storage/cache/QDBPageManager.h"
#include "engine/storage/disktables/QDBDiskTableData.h"
#include "engine/storage/tables/QDBDatabaseData.h"

namespace qdb {

void TQDBLocalCursor::BeginBatchUpdate() {
  if (!InTransaction()) FBatchUpdate = true;
}

void TQDBLocalCursor::EndBatchUpdate() { FinishBatchUpdate(true); }

void TQDBLocalCursor::CancelBatchUpdate() { FinishBatchUpdate(false); }

std::int64_t TQDBLocalCursor::PendingBytes() const {
  TQDBDiskTableData* disk = DiskTable();
  if (disk == nullptr || disk->PageManager() == nullptr) return 0;
  const TQDBSessionPageInfo* session = disk->PageManager()->FindSession(SessionID());
  return session == nullptr ? 0 : std::int64_t(session->DirtyPages.Count()) * disk->PageManager()->PageSize();
}

void TQDBLocalCursor::FinishBatchUpdate(bool Apply) {
  if (!FBatchUpdate) return;
  TQDBDiskTableData* disk = DiskTable();
  if (disk == nullptr) {
    FBatchUpdate = false;
    return;
  }
  TQDBRecordChangeLocks locks(*disk, SessionID(), TQDBPageItemID());
  if (Apply) {
    if (!locks.LockTable(InTransaction() ? ltXIRW : ltRW, kPostLockTryCount, kPostLockDelayMS))
      RaiseEngineError(-13, {});
    if (InTransaction()) locks.KeepTableLock();
  }
  FBatchUpdate = false;
  TQDBDatabaseLock lock(disk->DatabaseData());
  if (!Apply) return disk->CancelChanges(SessionID(), InTransaction());
  try {
    disk->ApplyChanges(SessionID(), InTransaction());
  } catch (...) {
    // The changes a failed write left pending would otherwise reach the file with this
    // session's next commit, after the batch was reported as failed.
    try {
      disk->CancelChanges(SessionID(), InTransaction());
    } catch (...) {
      // The write's error is the one reported.
    }
    throw;
  }
}

}  // namespace qdb
