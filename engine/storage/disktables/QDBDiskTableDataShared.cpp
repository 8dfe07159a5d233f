// The disk table on a file shared with other processes: the read wrapper (ltS held for
// each read, kept across consecutive reads for a stretch where it may, the counters
// loaded once per stretch of locks, the session's temporary
// indexes rebuilt after another process's commit, the table the session's work table
// so that its cached pages need no file access while unchanged), the lock
// operations with their reports to the cache validity, and the exclusive lock a change
// of the table's definition takes.
#include <algorithm>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/diskrecords/QDBDiskRecordManager.h"
#include "engine/storage/disktables/QDBDiskDatabaseData.h"
#include "engine/storage/disktables/QDBDiskTableData.h"
#include "engine/storage/disktables/QDBSharedReadStretches.h"
#include "engine/storage/locks/QDBDatabaseTableLockManager.h"
#include "engine/storage/system/QDBTableLocksFile.h"
#include "engine/storage/tables/QDBCursor.h"
#include "platform/os/Clock.h"
#include "platform/os/Random.h"

namespace qdb {

void TQDBDiskTableData::TSharedRead::Check(std::int32_t Code) const {
  if (!Locked()) throw EQDBException(Code, "Table is locked");
}

bool TQDBDiskTableData::IsSharedFile() const { return Database().MultiUser(); }

TQDBDiskTablePagesCacheManager& TQDBDiskTableData::CacheValidity() const {
  return Database().DiskPageManager()->TablePagesCacheManager();
}

// Each attempt runs under the database lock and gives it back before the pause, so
// that another session of the process that holds ltRW can finish its post meanwhile.
bool TQDBDiskTableData::LockForSharedRead(std::int32_t SessionID) {
  const std::uint32_t half = kReadLockDelayMS / 2;
  for (std::int32_t attempt = 0; attempt < kReadLockTryCount; ++attempt) {
    {
      TQDBDatabaseLock lock(FDatabaseData);
      if (LockTable(SessionID, ltS, 1, 0, true)) return true;
    }
    if (attempt + 1 < kReadLockTryCount)
      plat::Clock().Sleep(half + std::uint32_t(plat::Random(std::int32_t(half))));
  }
  return false;
}

TQDBDiskTableData::TReadLock TQDBDiskTableData::BeginSharedRead(std::int32_t SessionID, bool AsWorkTable) {
  if (!IsSharedFile() || SessionID < 0) return TReadLock::Unneeded;
  TQDBSharedReadStretches* stretches = Database().ReadStretches();
  {
    // Within a stretch the counters stay loaded: its lock keeps the loaded state.
    TQDBDatabaseLock lock(FDatabaseData);
    if (stretches && stretches->JoinStretch(*this, SessionID)) {
      try {
        if (AsWorkTable) CacheValidity().BeginWorkWithTable(SessionID, FTableID);
      } catch (...) {
        stretches->LeaveStretch(*this, SessionID, true);
        throw;
      }
      return TReadLock::Stretch;
    }
  }
  if (!LockForSharedRead(SessionID)) return TReadLock::Refused;
  TQDBDatabaseLock lock(FDatabaseData);
  TReadLock held = TReadLock::OwnLock;
  try {
    if (stretches && FTableLocksFile && stretches->OpenStretch(*this, SessionID, FTableLocksFile->StartPageNo()))
      held = TReadLock::Stretch;
    LoadSharedCounters(SessionID);
    if (AsWorkTable) CacheValidity().BeginWorkWithTable(SessionID, FTableID);
  } catch (...) {
    EndSharedRead(SessionID, false, held, true);
    throw;
  }
  return held;
}

void TQDBDiskTableData::EndSharedRead(std::int32_t SessionID, bool AsWorkTable, TReadLock Lock,
                                      bool Finished) noexcept {
  TQDBDatabaseLock lock(FDatabaseData);
  try {
    if (AsWorkTable) CacheValidity().EndWorkWithTable(SessionID, FTableID);
    if (Lock == TReadLock::Stretch)
      Database().ReadStretches()->LeaveStretch(*this, SessionID, Finished);
    else
      UnlockTable(SessionID, ltS, true);
  } catch (...) {
    // The read's own result or error stands; the lock goes with the session at the latest.
  }
}

void TQDBDiskTableData::LoadSharedCounters(std::int32_t SessionID) {
  TQDBDiskTablePagesCacheManager& validity = CacheValidity();
  if (validity.GetIsMostUpdatedLoaded(SessionID, FTableID)) return;
  LoadMostUpdated(SessionID);
  validity.SetIsMostUpdatedLoaded(SessionID, FTableID, FRecordManager->FTableState,
                                  FRecordManager->TableStateGeneration());
}

// The session's temporary indexes follow the counters loaded: one built before
// another process's commit is rebuilt, and its pages kept.
void TQDBDiskTableData::SynchronizeSharedTemporaryIndexes(TQDBCursor& Cursor) {
  if (!IsSharedFile() || !FIndexManager || Cursor.SessionID() < 0) return;
  TQDBDatabaseLock lock(FDatabaseData);
  bool changed = false;
  FIndexManager->SynchronizeTemporaryIndexes(Cursor, changed);
  if (changed && FTemporaryPageManager) FTemporaryPageManager->ApplyChanges(Cursor.SessionID());
}

void TQDBDiskTableData::PrepareSharedChange(TQDBCursor& Cursor, bool LoadCounters) {
  if (!IsSharedFile() || Cursor.SessionID() < 0) return;
  TQDBDatabaseLock lock(FDatabaseData);
  if (LoadCounters) LoadMostUpdated(Cursor.SessionID());
  SynchronizeSharedTemporaryIndexes(Cursor);
}

TQDBGetRecordResult TQDBDiskTableData::GetRecordBuffer(TQDBCursor& Cursor, TQDBGetRecordMode GetRecordMode) {
  TSharedRead read(*this, Cursor.SessionID(), true);
  if (!read.Locked()) return grrError;
  SynchronizeSharedTemporaryIndexes(Cursor);
  const TQDBGetRecordResult result = TQDBTableData::GetRecordBuffer(Cursor, GetRecordMode);
  // A walk that ran off its rows is done with the table: writers need not wait for it.
  if (result != grrOK) read.Finish();
  return result;
}

bool TQDBDiskTableData::Locate(TQDBCursor& Cursor, TQDBBaseExpression* SearchExpression) {
  TSharedRead read(*this, Cursor.SessionID(), true);
  read.Check(20214);
  SynchronizeSharedTemporaryIndexes(Cursor);
  return TQDBTableData::Locate(Cursor, SearchExpression);
}

bool TQDBDiskTableData::FindKey(TQDBCursor& Cursor, TQDBSearchCondition SearchCondition) {
  TSharedRead read(*this, Cursor.SessionID(), true);
  read.Check(20215);
  SynchronizeSharedTemporaryIndexes(Cursor);
  return TQDBTableData::FindKey(Cursor, SearchCondition);
}

void TQDBDiskTableData::SetRecNo(TQDBCursor& Cursor, std::int64_t RecNo) {
  TSharedRead read(*this, Cursor.SessionID(), true);
  read.Check(20216);
  SynchronizeSharedTemporaryIndexes(Cursor);
  TQDBTableData::SetRecNo(Cursor, RecNo);
}

std::int64_t TQDBDiskTableData::GetRecNo(TQDBCursor& Cursor) {
  TSharedRead read(*this, Cursor.SessionID(), true);
  read.Check(20217);
  SynchronizeSharedTemporaryIndexes(Cursor);
  return TQDBTableData::GetRecNo(Cursor);
}

std::int64_t TQDBDiskTableData::InternalGetRecordCount(TQDBCursor& Cursor) {
  TSharedRead read(*this, Cursor.SessionID(), false);
  read.Check(20218);
  TQDBDatabaseLock lock(FDatabaseData);
  return DiskRecordManager().FRecordCount;
}

void TQDBDiskTableData::InternalSetRecNo(TQDBCursor& Cursor, std::int64_t RecNo) {
  TSharedRead read(*this, Cursor.SessionID(), true);
  read.Check(20219);
  TQDBDatabaseLock lock(FDatabaseData);
  DiskRecordManager().SetRecNo(Cursor.SessionID(), RecNo, Cursor.CurrentRecordID);
}

std::int64_t TQDBDiskTableData::InternalGetRecNo(TQDBCursor& Cursor) {
  TSharedRead read(*this, Cursor.SessionID(), true);
  read.Check(20220);
  TQDBDatabaseLock lock(FDatabaseData);
  return DiskRecordManager().GetRecNo(Cursor.SessionID(), Cursor.CurrentRecordID);
}

// ---- lock operations

TQDBDatabaseTableLockManager* TQDBDiskTableData::LockManagerFor(std::int32_t SessionID) const {
  // The system sessions work under the table-list lock; a table without its locks file
  // open has no cursor to lock for.
  if (SessionID < 0 || !FTableLocksFile) return nullptr;
  return Database().TableLockManager();
}

bool TQDBDiskTableData::LockTable(std::int32_t SessionID, TQDBLockType LockType, std::int32_t TryCount,
                                  std::int32_t Delay, bool AllowXIRWAfterSIRW) {
  TQDBDatabaseTableLockManager* locks = LockManagerFor(SessionID);
  if (!locks) return true;
  if (!locks->LockTable(SessionID, LockType, *FTableLocksFile, TryCount, std::uint32_t(std::max(Delay, 0)), false,
                        AllowXIRWAfterSIRW))
    return false;
  if (IsSharedFile() && LockType == ltS) CacheValidity().TableIsSLocked(SessionID, FTableID);
  if (IsSharedFile() && LockType == ltRW) {
    CacheValidity().TableIsRWLocked(SessionID, FTableID);
    LoadCountersForChange(SessionID);
  }
  return true;
}

// Loaded once the lock is granted, before the cursor takes the next autoincrement
// value from them: a load inside the change would take back the value it just took.
void TQDBDiskTableData::LoadCountersForChange(std::int32_t SessionID) {
  TQDBDatabaseLock lock(FDatabaseData);
  try {
    LoadMostUpdated(SessionID);
  } catch (...) {
    UnlockTable(SessionID, ltRW, true);
    throw;
  }
}

bool TQDBDiskTableData::UnlockTable(std::int32_t SessionID, TQDBLockType LockType, bool IgnoreIfNoLock,
                                    bool SingleAttempt) {
  TQDBDatabaseTableLockManager* locks = LockManagerFor(SessionID);
  if (!locks) return true;
  const bool held = locks->SessionLocks(SessionID).FindLock(LockType, FTableLocksFile->StartPageNo()) != nullptr;
  if (!locks->UnlockTable(SessionID, LockType, *FTableLocksFile, IgnoreIfNoLock, false, SingleAttempt)) return false;
  if (IsSharedFile() && held && LockType == ltS) CacheValidity().TableIsSUnlocked(SessionID, FTableID);
  if (IsSharedFile() && held && LockType == ltRW) CacheValidity().TableIsRWUnlocked(SessionID, FTableID);
  return true;
}

bool TQDBDiskTableData::LockRecord(std::int32_t SessionID, TQDBPageItemID RecordID, std::int32_t TryCount,
                                   std::int32_t Delay) {
  TQDBDatabaseTableLockManager* locks = LockManagerFor(SessionID);
  return !locks ||
         locks->LockRecord(SessionID, *FTableLocksFile, RecordID, TryCount, std::uint32_t(std::max(Delay, 0)));
}

bool TQDBDiskTableData::UnlockRecord(std::int32_t SessionID, TQDBPageItemID RecordID) {
  TQDBDatabaseTableLockManager* locks = LockManagerFor(SessionID);
  return !locks || locks->UnlockRecord(SessionID, *FTableLocksFile, RecordID);
}

bool TQDBDiskTableData::IsRecordLocked(std::int32_t SessionID, TQDBPageItemID RecordID) {
  TQDBDatabaseTableLockManager* locks = LockManagerFor(SessionID);
  return locks && locks->IsRecordLocked(SessionID, *FTableLocksFile, RecordID);
}

TQDBDiskTableData::TDefinitionLock::TDefinitionLock(TQDBDiskTableData& Table, std::int32_t SessionID)
    : FTable(Table), FSessionID(SessionID) {
  // It waits for the table as long as an exclusive open does.
  if (!FTable.LockTable(FSessionID, ltX, kOpenTableLockTryCount, std::int32_t(kOpenTableLockDelayMS), true))
    throw EQDBException(20208, "Cannot access table '%s' in exclusive mode. Table is open by another user",
                        {FTable.FTableName});
}

TQDBDiskTableData::TDefinitionLock::~TDefinitionLock() {
  try {
    FTable.UnlockTable(FSessionID, ltX, true);
  } catch (...) {
    // The change is done; the lock goes with the session at the latest.
  }
}

}  // namespace qdb
