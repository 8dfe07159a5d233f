// The disk table's records: changes, BLOB values and streams.
#include <algorithm>

#include "engine/foundation/compression/QDBCompressedBLOBStream.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/QDBMemoryStream.h"
#include "engine/foundation/streams/QDBTemporaryStream.h"
#include "engine/storage/componentservices/QDBLocalCursorFactory.h"
#include "engine/storage/diskrecords/QDBDiskBlobManager.h"
#include "engine/storage/diskrecords/QDBDiskRecordManager.h"
#include "engine/storage/disktables/QDBDiskDatabaseData.h"
#include "engine/storage/disktables/QDBDiskTableData.h"
#include "engine/storage/records/QDBBaseFieldManager.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBNullBits.h"
#include "platform/rtl/ScopeExit.h"

namespace qdb {

template <class Change>
bool TQDBDiskTableData::KeepingAppliedReleases(std::int32_t SessionID, Change change) {
  const plat::TScopeExit dropStaged([&] {
    if (FBlobManager) FBlobManager->DropStagedReleases(SessionID);
  });
  return change();
}

template <class Change>
bool TQDBDiskTableData::ChangeRecord(TQDBCursor& Cursor, Change change) {
  try {
    return KeepingAppliedReleases(Cursor.SessionID(), change);
  } catch (...) {
    // The values written for this change were taken back with it: the buffer must not
    // keep caches that claim them.
    if (FBlobManager && Cursor.FCurrentRecordBuffer != nullptr)
      ClearModifiedBLOBFieldsInRecordBuffer(Cursor.FCurrentRecordBuffer);
    throw;
  }
}

// On a shared file a change starts from the table as other processes left it: the
// session's temporary indexes are rebuilt when their state is not the table's (an
// update or delete loads the counters first; an insert's were loaded by the cursor).
bool TQDBDiskTableData::InsertRecord(TQDBCursor& Cursor) {
  PrepareSharedChange(Cursor, false);
  return ChangeRecord(Cursor, [&] { return StoreNewRecord(Cursor, {20135, 20136}); });
}

bool TQDBDiskTableData::UpdateRecord(TQDBCursor& Cursor) {
  PrepareSharedChange(Cursor, true);
  return ChangeRecord(Cursor, [&] { return StoreChangedRecord(Cursor, {20138, 20139}); });
}

bool TQDBDiskTableData::DeleteRecord(TQDBCursor& Cursor) {
  PrepareSharedChange(Cursor, true);
  return KeepingAppliedReleases(Cursor.SessionID(), [&] { return RemoveRecord(Cursor, {20137, 20137}); });
}

void TQDBDiskTableData::BeforeStoreRecord(TQDBCursor& Cursor) {
  FBlobManager->WriteBlobs(Cursor.SessionID(), Cursor.FCurrentRecordBuffer);
}

void TQDBDiskTableData::BeforeRemoveRecord(TQDBCursor& Cursor) {
  FBlobManager->DeleteBlobs(Cursor.SessionID(), Cursor.FCurrentRecordBuffer);
}

void TQDBDiskTableData::AfterIndexesChanged(TQDBCursor& Cursor) { SaveMostUpdated(Cursor.SessionID()); }

std::int64_t TQDBDiskTableData::GetRecordBitmapSize(std::int32_t SessionID) {
  TQDBDatabaseLock lock(FDatabaseData);
  TQDBDiskRecordManager& records = DiskRecordManager();
  std::int32_t lastPageNo = -1;
  if (!records.RecordPageIndex().GetLastRecordPage(SessionID, lastPageNo)) return 1;
  return (std::int64_t(lastPageNo) + 1) * records.MaxRecordsOnPage();
}

std::int64_t TQDBDiskTableData::RecordIDToBitNo(TQDBPageItemID RecordID) {
  return std::int64_t(RecordID.PageNo) * DiskRecordManager().MaxRecordsOnPage() + RecordID.ItemNo;
}

TQDBPageItemID TQDBDiskTableData::BitNoToRecordID(std::int64_t BitNo) {
  const std::int32_t perPage = DiskRecordManager().MaxRecordsOnPage();
  return TQDBPageItemID{std::int32_t(BitNo / perPage), std::uint16_t(BitNo % perPage)};
}

std::int64_t TQDBDiskTableData::LastAutoincValue(std::int32_t FieldNo, TQDBBaseSession& Session) {
  TQDBDatabaseLock lock(FDatabaseData);
  return FFieldManager->GetLastAutoinc(Session, FieldNo);
}

// ---- BLOB values ----

void TQDBDiskTableData::WriteBLOBFieldToRecordBuffer(TQDBCursor& Cursor, std::int32_t FieldNo, TQDBStream& BLOBStream) {
  TQDBDatabaseLock lock(FDatabaseData);
  auto* fieldStream = dynamic_cast<TQDBBaseLocalBLOBStream*>(&BLOBStream);
  if (fieldStream == nullptr || !FBlobManager) throw EQDBException(20136, "Nil pointer occured");
  FBlobManager->CopyBlobFromStreamToRecordBuffer(Cursor.FCurrentRecordBuffer, FieldNo, fieldStream->TemporaryStream(),
                                                 BLOBStream.Modified(), BLOBStream.Size());
}

void TQDBDiskTableData::ClearBLOBFieldInRecordBuffer(std::uint8_t* RecordBuffer, std::int32_t FieldNo) {
  if (FBlobManager) FBlobManager->ClearBlobInRecordBuffer(RecordBuffer, FieldNo, false);
}

void TQDBDiskTableData::ClearBlobsCacheInRecordBuffer(std::uint8_t* Buffer) {
  if (FFieldManager) ClearBLOBFieldsInRecordBuffer(Buffer);
}

void TQDBDiskTableData::ClearModifiedBLOBFieldsInRecordBuffer(std::uint8_t* RecordBuffer) {
  TQDBDatabaseLock lock(FDatabaseData);
  if (!FFieldManager || !FBlobManager || !FFieldManager->BlobFieldsPresent()) return;
  const TQDBFieldDefs& defs = FieldDefs();
  for (std::int32_t i = 0; i < defs.Count(); ++i)
    if (IsBlobBaseFieldType(defs.GetFieldDef(i).BaseFieldType()))
      FBlobManager->ClearBlobInRecordBuffer(RecordBuffer, i, true);
}

std::unique_ptr<TQDBStream> TQDBDiskTableData::InternalCreateBlobStream(TQDBCursor& Cursor, bool, std::int32_t FieldNo,
                                                                        TQDBBLOBOpenMode OpenMode) {
  // Another process's commit must be seen whole, and its freed pages not reused
  // under the copy.
  TSharedRead read(*this, Cursor.SessionID(), true);
  TQDBDatabaseLock lock(FDatabaseData);
  TQDBLocalCursorFactory* factory = LocalCursorFactory();
  if (factory == nullptr || !FBlobManager) throw EQDBException(20136, "Nil pointer occured");
  const TQDBFieldDef& field = FieldDefs().GetFieldDef(FieldNo);
  TQDBBLOBDescriptor descriptor;
  descriptor.CompressionAlgorithm = field.BLOBCompressionAlgorithm();
  descriptor.CompressionMode = field.BLOBCompressionMode();
  descriptor.BlockSize = field.BLOBBlockSize();
  if (descriptor.BlockSize == 0) throw EQDBException(20149, "Stream block size = 0 is not allowed");
  std::uint8_t* record = Cursor.FCurrentRecordBuffer;
  const bool empty = OpenMode == bomWrite || record == nullptr || IsFieldNull(record, FieldNo);
  std::unique_ptr<TQDBStream> holding =
      empty ? std::make_unique<TQDBTemporaryStream>(FDisableTempFiles)
            : HoldingStreamForBlob(Cursor.SessionID(), record, FieldNo, OpenMode, descriptor);
  if (descriptor.UncompressedSize < 0) throw EQDBException(20248, "Invalid blob field size");
  auto value = std::make_unique<TQDBCompressedBLOBStream>(*holding, descriptor, empty, false);
  return factory->CreateLocalBLOBStream(std::move(value), std::move(holding), Cursor, OpenMode, FieldNo);
}

// The stored form of a field's value that a BLOB stream opens over. A large value only
// read is read from its pages as the reader reads it, each page's part copied once
// into the reader's buffer; any other value only read is read into a memory stream of
// its own, which adopts the block. No cache stands between the pages and the reader.
// A value to be changed goes into a temporary stream, which moves to a file when it
// grows large.
std::unique_ptr<TQDBStream> TQDBDiskTableData::HoldingStreamForBlob(std::int32_t SessionID, std::uint8_t* RecordBuffer,
                                                                    std::int32_t FieldNo, TQDBBLOBOpenMode OpenMode,
                                                                    TQDBBLOBDescriptor& Descriptor) {
  if (OpenMode == bomRead) {
    TQDBDiskBLOBCache stored;
    std::unique_ptr<TQDBStream> holding =
        FBlobManager->OpenLargeValue(FDatabaseData, SessionID, RecordBuffer, FieldNo, stored);
    if (!holding) {
      stored = FBlobManager->ReadBlobValue(SessionID, RecordBuffer, FieldNo);
      holding = std::make_unique<TQDBMemoryStream>(stored.BlobData.Detach());
    }
    Descriptor.NumBlocks = stored.NumBlocks;
    Descriptor.UncompressedSize = stored.UncompressedSize;
    return holding;
  }
  auto holding = std::make_unique<TQDBTemporaryStream>(FDisableTempFiles);
  FBlobManager->CopyBlobFromRecordBufferToStream(SessionID, RecordBuffer, FieldNo, Descriptor, *holding);
  holding->SetPosition(0);
  return holding;
}

// A value copied in its stored form from one table to another, as a result copy does.
// The read takes the shared read as a BLOB stream does; the cache it fills is dropped
// by FreeDirectBlobData (a modified one, the cursor's own edit, stays).
void TQDBDiskTableData::GetDirectBlobData(TQDBCursor& Cursor, std::int32_t FieldNo, std::uint8_t* RecordBuffer,
                                          TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor,
                                          std::uint8_t*& pBlobData) {
  TSharedRead read(*this, Cursor.SessionID(), true);
  TQDBDatabaseLock lock(FDatabaseData);
  if (!FBlobManager) throw EQDBException(20136, "Nil pointer occured");
  FBlobManager->GetDirectBlobInfoFromRecordBuffer(Cursor.SessionID(), RecordBuffer, FieldNo, BLOBDescriptor,
                                                  pBlobData);
}

void TQDBDiskTableData::SetDirectBlobData(TQDBCursor&, std::int32_t FieldNo, std::uint8_t* RecordBuffer,
                                          TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor,
                                          std::uint8_t*& pBlobData) {
  TQDBDatabaseLock lock(FDatabaseData);
  if (!FBlobManager) throw EQDBException(20136, "Nil pointer occured");
  FBlobManager->SetDirectBlobInfoFromRecordBuffer(RecordBuffer, FieldNo, BLOBDescriptor, pBlobData);
}

void TQDBDiskTableData::FreeDirectBlobData(TQDBCursor&, std::int32_t FieldNo, std::uint8_t* RecordBuffer,
                                           TQDBPartialTemporaryBLOBDescriptor&, std::uint8_t*& pBlobData) {
  TQDBDatabaseLock lock(FDatabaseData);
  pBlobData = nullptr;
  if (FBlobManager) FBlobManager->ClearBlobInRecordBuffer(RecordBuffer, FieldNo, false);
}

// ---- locks: through the database's lock manager, on the table's locks file ----

}  // namespace qdb
