// Batch updates of the local cursor: while a batch runs, a database file table keeps
// this connection's changes unwritten; ending the batch writes them at once (or, when
// a write fails, drops them), cancelling drops them. Inside a transaction the pages belong to the transaction,
// but the batch still ends, so that later changes are written as usual after the
// commit.
#include "engine/components/cursor/QDBLocalCursor.h"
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
  FBatchUpdate = false;
  TQDBDiskTableData* disk = DiskTable();
  if (disk == nullptr) return;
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
