// The local cursor's records: new buffers, reads, positions, and the record writes
// (edit, post, cancel, delete) with their table and record locks and the result codes
// they leave.
#include <cstring>

#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/components/cursor/QDBRecordChangeLocks.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/disktables/QDBDiskTableData.h"
#include "engine/storage/locks/QDBDatabaseTableLockManager.h"
#include "engine/storage/records/QDBBaseFieldManager.h"
#include "engine/storage/tables/QDBBaseRecordManager.h"
#include "engine/storage/tables/QDBTableData.h"
#include "platform/rtl/ScopeExit.h"

namespace qdb {

namespace {
// The flag byte of a record the cursor inserted.
constexpr std::uint8_t kInsertedRecordFlag = 3;

// Tries and pauses (milliseconds) of the table locks of an edit and a delete; a post's
// are kPostLockTryCount and kPostLockDelayMS, the record lock has the lock manager's own.
constexpr std::int32_t kChangeLockTryCount = 900;
constexpr std::uint32_t kChangeLockDelayMS = 100;
}  // namespace

void TQDBLocalCursor::InternalInitRecord(std::uint8_t* RecordBuffer, bool InsertMode) {
  const std::int32_t nullBytes = FFieldDefs.NullBitmapSize();
  std::memset(RecordBuffer, 0xFF, nullBytes);
  std::memset(RecordBuffer + nullBytes, 0, FFieldDefs.GetMemoryRecordBufferSize() - nullBytes);
  if (!FTemporary && InsertMode)
    OpenTableData(10113).FieldManager()->ApplyDefaultValuesToRecordBuffer(FSession, RecordBuffer);
}

void TQDBLocalCursor::FreeRecordBuffer(std::uint8_t*& Buffer) {
  if (FTableData != nullptr && Buffer != nullptr) FTableData->ClearBlobsCacheInRecordBuffer(Buffer);
  TQDBCursor::FreeRecordBuffer(Buffer);
}

TQDBPageItemID TQDBLocalCursor::RecordIDInBuffer(const std::uint8_t* RecordBuffer) const {
  return {GetLittleEndian<std::int32_t>(RecordBuffer + FBookmarkOffset),
          GetLittleEndian<std::uint16_t>(RecordBuffer + FBookmarkOffset + 4)};
}

void TQDBLocalCursor::WriteRecordID(std::uint8_t* RecordBuffer, TQDBPageItemID RecordID) const {
  PutLittleEndian(RecordBuffer + FBookmarkOffset, RecordID.PageNo);
  PutLittleEndian(RecordBuffer + FBookmarkOffset + 4, RecordID.ItemNo);
}

std::int64_t TQDBLocalCursor::GetRecordCount() { return OpenTableData(10113).GetRecordCount(*this); }

TQDBGetRecordResult TQDBLocalCursor::GetRecordBuffer(TQDBGetRecordMode GetRecordMode) {
  TQDBTableData& table = OpenTableData(10113);
  TQDBDatabaseLock lock(table.DatabaseData());
  const TQDBGetRecordResult result = table.GetRecordBuffer(*this, GetRecordMode);
  if (result == grrOK) WriteRecordID(FCurrentRecordBuffer, CurrentRecordID);
  return result;
}

void TQDBLocalCursor::SetRecNo(std::int64_t Value) { OpenTableData(10113).SetRecNo(*this, Value); }

std::int64_t TQDBLocalCursor::GetRecNo() { return OpenTableData(10113).GetRecNo(*this); }

int TQDBLocalCursor::CompareRecordsOrder(TQDBPageItemID RecordID1, TQDBPageItemID RecordID2) {
  if (FIndexID != -1) {
    TQDBTableData& table = OpenTableData(10113);
    TQDBDatabaseLock lock(table.DatabaseData());
    TQDBMemoryBlock record1(FRecordBufferSize);
    TQDBMemoryBlock record2(FRecordBufferSize);
    if (!table.ReadRecord(SessionID(), RecordID1, record1.Data())) return -1;
    if (!table.ReadRecord(SessionID(), RecordID2, record2.Data())) return 1;
    TQDBIndex& index = table.IndexManager()->OpenIndex(FIndexID);
    const int byIndex =
        index.CompareRecordBuffersByIndex(record1.Data(), record2.Data(), index.IndexDef()->ColumnCount());
    if (byIndex != 0) return byIndex < 0 ? -1 : 1;
  }
  if (RecordID1.PageNo != RecordID2.PageNo) return RecordID1.PageNo < RecordID2.PageNo ? -1 : 1;
  if (RecordID1.ItemNo != RecordID2.ItemNo) return RecordID1.ItemNo < RecordID2.ItemNo ? -1 : 1;
  return 0;
}

void TQDBLocalCursor::InternalFirst() {
  FirstPosition = true;
  LastPosition = false;
}

void TQDBLocalCursor::InternalLast() {
  FirstPosition = false;
  LastPosition = true;
}

bool TQDBLocalCursor::IsRecordLocked() {
  TQDBTableData& table = OpenTableData(10113);
  TQDBDatabaseLock lock(table.DatabaseData());
  CurrentRecordID = RecordIDInBuffer(FCurrentRecordBuffer);
  TQDBDiskTableData* disk = DiskTable();
  return disk != nullptr && disk->IsRecordLocked(SessionID(), CurrentRecordID);
}

// A change of a record of a database file's table is guarded against every other
// connection, of this process or another: ltSIRW (ltXIRW in a transaction) and the
// record's lock, held until the post or cancel.
void TQDBLocalCursor::InternalEdit() {
  OpenTableData(10113);
  FErrorCode = IsTemporaryTable() ? -9 : 0;
  TQDBDiskTableData* disk = DiskTable();
  if (FErrorCode != 0 || disk == nullptr) return;
  TQDBRecordChangeLocks locks(*disk, SessionID(), RecordIDInBuffer(FCurrentRecordBuffer));
  if (!LockTableAndRecord(locks, InTransaction() ? ltXIRW : ltSIRW)) return;
  TQDBDatabaseLock lock(disk->DatabaseData());
  CheckRecordUnchanged();
  if (FErrorCode == 0) locks.KeepAll();
}

bool TQDBLocalCursor::LockTableAndRecord(TQDBRecordChangeLocks& Locks, TQDBLockType Kind) {
  if (!Locks.LockTable(Kind, kChangeLockTryCount, kChangeLockDelayMS)) {
    FErrorCode = -13;
    return false;
  }
  if (!Locks.LockRecord(kRecordLockTryCount, kRecordLockDelayMS)) {
    FErrorCode = -12;
    return false;
  }
  return true;
}

void TQDBLocalCursor::CheckRecordUnchanged() {
  TQDBMemoryBlock stored;
  if (ReadStoredRecord(stored, -6) &&
      !FTableData->FieldManager()->CompareRecordBuffers(FCurrentRecordBuffer, stored.Data()))
    FErrorCode = -4;
}

void TQDBLocalCursor::InternalCancel(bool ToInsert) {
  TQDBTableData& table = OpenTableData(10113);
  TQDBDatabaseLock lock(table.DatabaseData());
  FErrorCode = 0;
  ClearBLOBStreams(true);
  // Values written during the edit go now rather than with the table; the stored
  // record's own values stay.
  if (TQDBDiskTableData* disk = DiskTable())
    disk->ClearModifiedBLOBFieldsInRecordBuffer(FCurrentRecordBuffer);
  else
    table.ClearBlobsCacheInRecordBuffer(FCurrentRecordBuffer);
  if (ToInsert) table.ClearBLOBFieldsInRecordBuffer(FCurrentRecordBuffer);
  if (TQDBDiskTableData* disk = DiskTable(); disk != nullptr && !ToInsert)
    ReleaseEditLocks(*disk, SessionID(), RecordIDInBuffer(FCurrentRecordBuffer), !InTransaction());
}

bool TQDBLocalCursor::AssignAutoincsAndCheck(bool ToInsert) {
  try {
    if (ToInsert) FTableData->FieldManager()->ApplyAutoincsToRecordBuffer(*FSession, FCurrentRecordBuffer);
    if (!IsTemporaryTable())
      FTableData->ConstraintManager()->CheckConstraints(SessionID(), FCurrentRecordBuffer, FEditRecordBuffer,
                                                        ToInsert, CurrentRecordID, true, true);
    return true;
  } catch (const plat::Exception& e) {
    FErrorCode = -8;
    FErrorMessage = e.Message();
    return false;
  }
}

// On a database file's table the write runs under ltRW (ltXIRW in a transaction, kept
// until it ends); a change then gives back the locks its edit took, unless a
// constraint refused it, so that it can be corrected and posted again.
void TQDBLocalCursor::InternalPost(bool ToInsert) {
  OpenTableData(10113);
  FErrorCode = 0;
  FErrorMessage.clear();
  TQDBDiskTableData* disk = DiskTable();
  if (disk == nullptr) {
    TQDBDatabaseLock lock(FTableData->DatabaseData());
    PostBody(ToInsert);
    return;
  }
  const TQDBPageItemID recordID = RecordIDInBuffer(FCurrentRecordBuffer);
  TQDBRecordChangeLocks locks(*disk, SessionID(), recordID);
  if (!locks.LockTable(InTransaction() ? ltXIRW : ltRW, kPostLockTryCount, kPostLockDelayMS)) {
    FErrorCode = -13;
    return;
  }
  if (InTransaction()) locks.KeepTableLock();
  try {
    TQDBDatabaseLock lock(disk->DatabaseData());
    PostBody(ToInsert);
  } catch (...) {
    if (!ToInsert) ReleaseEditLocks(*disk, SessionID(), recordID, true);
    throw;
  }
  if (!ToInsert && FErrorCode != -8) ReleaseEditLocks(*disk, SessionID(), recordID, true);
}

void TQDBLocalCursor::PostBody(bool ToInsert) {
  // Another process may have raised the counters since this one read them.
  if (TQDBDiskTableData* disk = DiskTable(); disk != nullptr && ToInsert) disk->LoadMostUpdated(SessionID());
  // The check searches the unique indexes unless the table is temporary, or empty.
  const TQDBBaseRecordManager* records = FTableData->RecordManager();
  const bool keysSearched = ToInsert && !IsTemporaryTable() && records != nullptr && records->FRecordCount > 0;
  if (!AssignAutoincsAndCheck(ToInsert)) return;
  ClearBLOBStreams(true);
  if (ToInsert)
    PostNewRecord(keysSearched);
  else
    PostChangedRecord();
}

void TQDBLocalCursor::PostNewRecord(bool KeysSearched) {
  FUniqueKeysSearched = KeysSearched;
  const plat::TScopeExit searched([this] { FUniqueKeysSearched = false; });
  if (!FTableData->InsertRecord(*this)) {
    FErrorCode = -1;
    return;
  }
  WriteRecordID(FCurrentRecordBuffer, CurrentRecordID);
  FCurrentRecordBuffer[FBookmarkOffset + 6] = kInsertedRecordFlag;
}

bool TQDBLocalCursor::ReadStoredRecord(TQDBMemoryBlock& Stored, std::int32_t MissingCode) {
  CurrentRecordID = RecordIDInBuffer(FCurrentRecordBuffer);
  Stored = TQDBMemoryBlock(FRecordBufferSize);
  if (FTableData->ReadRecord(SessionID(), CurrentRecordID, Stored.Data())) return true;
  FErrorCode = MissingCode;
  return false;
}

void TQDBLocalCursor::PostChangedRecord() {
  TQDBMemoryBlock stored;
  if (!ReadStoredRecord(stored, -6)) return;
  // Optimistic check: nobody changed the record since editing began.
  if (!FTableData->FieldManager()->CompareRecordBuffers(FEditRecordBuffer, stored.Data())) {
    FErrorCode = -4;
    return;
  }
  if (!FTableData->UpdateRecord(*this)) FErrorCode = -2;
}

// On a database file's table the delete runs under ltRW (ltXIRW in a transaction,
// kept until it ends) and the record's lock.
void TQDBLocalCursor::InternalDelete() {
  TQDBTableData& table = OpenTableData(10113);
  FErrorCode = 0;
  if (IsTemporaryTable()) {
    FErrorCode = -10;
    return;
  }
  TQDBDiskTableData* disk = DiskTable();
  if (disk == nullptr) {
    TQDBDatabaseLock lock(table.DatabaseData());
    DeleteCurrentRecord();
    return;
  }
  TQDBRecordChangeLocks locks(*disk, SessionID(), RecordIDInBuffer(FCurrentRecordBuffer));
  if (!LockTableAndRecord(locks, InTransaction() ? ltXIRW : ltRW)) return;
  if (InTransaction()) locks.KeepTableLock();
  TQDBDatabaseLock lock(disk->DatabaseData());
  DeleteCurrentRecord();
}

void TQDBLocalCursor::DeleteCurrentRecord() {
  TQDBMemoryBlock stored;
  if (!ReadStoredRecord(stored, -7)) return;
  // The record shown, byte for byte: the null bitmap and the fields.
  if (std::memcmp(stored.Data(), FCurrentRecordBuffer, FBookmarkOffset) != 0) {
    FErrorCode = -5;
    return;
  }
  if (!FTableData->DeleteRecord(*this)) FErrorCode = -3;
}

}  // namespace qdb
