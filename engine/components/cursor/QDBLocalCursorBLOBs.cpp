// The local cursor's BLOB streams: opened over a field of the current record, closed
// by field or all at once; a writing stream is written into the current record buffer
// as it closes, and the table stores it with the record when the record is posted.
// The cursor frees only its own streams: a dataset-level stream over one is detached.
#include "engine/components/cursor/QDBLocalBLOBStream.h"
#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/disktables/QDBDiskTableData.h"
#include "engine/storage/locks/QDBDatabaseTableLockManager.h"
#include "engine/storage/tables/QDBDatabaseData.h"
#include "engine/storage/tables/QDBTableData.h"

namespace qdb {

namespace {
TQDBLocalBLOBStream& LocalStream(const std::unique_ptr<TQDBStream>& Stream, std::int32_t ErrorCode) {
  auto* local = dynamic_cast<TQDBLocalBLOBStream*>(Stream.get());
  if (local == nullptr) throw EQDBException(ErrorCode, "Nil pointer occured");
  return *local;
}

// ltS on a table of a file shared with other processes, from the grant to the end of
// the scope.
class TSharedBLOBLock {
public:
  explicit TSharedBLOBLock(TQDBCursor& Cursor)
      : FCursor(Cursor), FLocked(Cursor.LockTable(ltS, kReadLockTryCount, kReadLockDelayMS, true)) {}
  TSharedBLOBLock(const TSharedBLOBLock&) = delete;
  TSharedBLOBLock& operator=(const TSharedBLOBLock&) = delete;
  ~TSharedBLOBLock() {
    if (!FLocked) return;
    try {
      FCursor.UnlockTable(ltS, false);
    } catch (...) {
      // The stream's own result or error stands; the lock goes with the session at the latest.
    }
  }
  bool Locked() const { return FLocked; }

private:
  TQDBCursor& FCursor;
  bool FLocked;
};
}  // namespace

std::int32_t TQDBLocalCursor::PhysicalBLOBField(std::int32_t FieldNo, std::int32_t ErrorCode) const {
  const std::int32_t count = FVisibleFieldDefs.Count();
  if (FieldNo < 0 || FieldNo >= count)
    throw EQDBException(ErrorCode, "Invalid field number - FieldNo = %d, FieldCount = %d", {FieldNo, count});
  return FVisibleFieldDefs.GetFieldDef(FieldNo).FieldNoReference();
}

TQDBStream* TQDBLocalCursor::InternalCreateBlobStream(bool ToInsert, bool ToEdit, std::int32_t FieldNo,
                                                      TQDBBLOBOpenMode OpenMode, bool CanDoGetRecordBuffer) {
  const TQDBDiskTableData* disk = DiskTable();
  if (disk == nullptr || !disk->DatabaseData().MultiUser()) return CreateBLOBStream(ToInsert, FieldNo, OpenMode);
  // The lock is waited for outside the database lock, so that another session of this
  // process can finish a post meanwhile.
  TSharedBLOBLock shared(*this);
  if (!shared.Locked()) return nullptr;
  if (!ToInsert && !ToEdit && CanDoGetRecordBuffer && FBLOBStreams.empty() && !RereadCurrentRecord()) return nullptr;
  return CreateBLOBStream(ToInsert, FieldNo, OpenMode);
}

// Another process may have rewritten the record's BLOB values, freeing the pages the
// buffer still refers to: the record is read again from its current address.
bool TQDBLocalCursor::RereadCurrentRecord() {
  TQDBDatabaseLock lock(OpenTableData(10113).DatabaseData());
  TQDBSavedPosition position(*this);
  FirstPosition = false;
  LastPosition = false;
  return GetRecordBuffer(grmCurrent) == grrOK;
}

TQDBStream* TQDBLocalCursor::CreateBLOBStream(bool ToInsert, std::int32_t FieldNo, TQDBBLOBOpenMode OpenMode) {
  const std::int32_t physical = PhysicalBLOBField(FieldNo, 10110);
  TQDBTableData& table = OpenTableData(10113);
  TQDBDatabaseLock lock(table.DatabaseData());
  if (OpenMode != bomRead) {
    for (const std::unique_ptr<TQDBStream>& open : FBLOBStreams) {
      const TQDBLocalBLOBStream& stream = LocalStream(open, 10114);
      if (stream.FieldNo() == physical && stream.IsWriting())
        throw EQDBException(10115, "BLOB field already opened. FieldNo = %d, FieldName = %s",
                            {physical, FFieldDefs.GetFieldDef(physical).Name()});
    }
  }
  std::unique_ptr<TQDBStream> stream = table.InternalCreateBlobStream(*this, ToInsert, physical, OpenMode);
  if (!stream) return nullptr;
  FBLOBStreams.push_back(std::move(stream));
  return FBLOBStreams.back().get();
}

void TQDBLocalCursor::CloseBLOBStream(std::size_t Index) {
  // Out of the list and away from its user first: the stream goes even when writing it fails.
  std::unique_ptr<TQDBStream> closing = std::move(FBLOBStreams[Index]);
  FBLOBStreams.erase(FBLOBStreams.begin() + static_cast<std::ptrdiff_t>(Index));
  TQDBLocalBLOBStream& stream = LocalStream(closing, 10120);
  stream.DetachUser();
  if (stream.IsWriting()) FTableData->WriteBLOBFieldToRecordBuffer(*this, stream.FieldNo(), *closing);
  // A value only read need not stay cached in the record buffer.
  if (!closing->Modified() && DiskTable() != nullptr)
    FTableData->ClearBLOBFieldInRecordBuffer(FCurrentRecordBuffer, stream.FieldNo());
}

void TQDBLocalCursor::DiscardBLOBStreams() noexcept {
  for (const std::unique_ptr<TQDBStream>& open : FBLOBStreams)
    if (auto* local = dynamic_cast<TQDBLocalBLOBStream*>(open.get())) local->DetachUser();
  FBLOBStreams.clear();
}

void TQDBLocalCursor::InternalCloseBLOB(std::int32_t FieldNo) {
  const std::int32_t physical = PhysicalBLOBField(FieldNo, 10118);
  TQDBTableData& table = OpenTableData(10119);
  TQDBDatabaseLock lock(table.DatabaseData());
  for (std::size_t i = 0; i < FBLOBStreams.size();) {
    if (LocalStream(FBLOBStreams[i], 10120).FieldNo() == physical)
      CloseBLOBStream(i);
    else
      ++i;
  }
}

void TQDBLocalCursor::ClearBLOBStreams(bool WriteOnly) {
  TQDBTableData& table = OpenTableData(10121);
  TQDBDatabaseLock lock(table.DatabaseData());
  // One pass: a stream kept (only read, under WriteOnly) is stepped over.
  for (std::size_t i = 0; i < FBLOBStreams.size();) {
    if (!WriteOnly || LocalStream(FBLOBStreams[i], 10121).IsWriting())
      CloseBLOBStream(i);
    else
      ++i;
  }
}

}  // namespace qdb
