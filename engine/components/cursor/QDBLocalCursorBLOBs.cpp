// The local cursor's BLOB streams: opened over a field of the current record, closed
// by field or all at once; a writing stream is written into the current record buffer
// as it closes, and the table stores it with the record when the record is posted.
#include "engine/components/cursor/QDBLocalBLOBStream.h"
#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/tables/QDBTableData.h"

namespace qdb {

namespace {
TQDBLocalBLOBStream& LocalStream(const std::unique_ptr<TQDBStream>& Stream) {
  auto* local = dynamic_cast<TQDBLocalBLOBStream*>(Stream.get());
  if (local == nullptr) throw EQDBException(10114, "Nil pointer occured");
  return *local;
}
}  // namespace

std::int32_t TQDBLocalCursor::PhysicalBLOBField(std::int32_t FieldNo, std::int32_t ErrorCode) const {
  const std::int32_t count = FVisibleFieldDefs.Count();
  if (FieldNo < 0 || FieldNo >= count)
    throw EQDBException(ErrorCode, "Invalid field number - FieldNo = %d, FieldCount = %d", {FieldNo, count});
  return FVisibleFieldDefs.GetFieldDef(FieldNo).FieldNoReference();
}

TQDBStream* TQDBLocalCursor::InternalCreateBlobStream(bool ToInsert, bool, std::int32_t FieldNo,
                                                      TQDBBLOBOpenMode OpenMode, bool) {
  const std::int32_t physical = PhysicalBLOBField(FieldNo, 10110);
  TQDBTableData& table = OpenTableData(10113);
  TQDBDatabaseLock lock(table.DatabaseData());
  if (OpenMode != bomRead) {
    for (const std::unique_ptr<TQDBStream>& open : FBLOBStreams) {
      const TQDBLocalBLOBStream& stream = LocalStream(open);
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
  // Out of the list first: the stream goes even when writing it fails.
  std::unique_ptr<TQDBStream> closing = std::move(FBLOBStreams[Index]);
  FBLOBStreams.erase(FBLOBStreams.begin() + static_cast<std::ptrdiff_t>(Index));
  const TQDBLocalBLOBStream& stream = LocalStream(closing);
  if (stream.IsWriting()) FTableData->WriteBLOBFieldToRecordBuffer(*this, stream.FieldNo(), *closing);
  // A value only read need not stay cached in the record buffer.
  if (!closing->Modified() && DiskTable() != nullptr)
    FTableData->ClearBLOBFieldInRecordBuffer(FCurrentRecordBuffer, stream.FieldNo());
}

void TQDBLocalCursor::InternalCloseBLOB(std::int32_t FieldNo) {
  const std::int32_t physical = PhysicalBLOBField(FieldNo, 10118);
  TQDBTableData& table = OpenTableData(10119);
  TQDBDatabaseLock lock(table.DatabaseData());
  for (std::size_t i = 0; i < FBLOBStreams.size();) {
    if (LocalStream(FBLOBStreams[i]).FieldNo() == physical)
      CloseBLOBStream(i);
    else
      ++i;
  }
}

void TQDBLocalCursor::ClearBLOBStreams(bool WriteOnly) {
  TQDBTableData& table = OpenTableData(10121);
  TQDBDatabaseLock lock(table.DatabaseData());
  for (std::size_t i = 0; i < FBLOBStreams.size();) {
    if (!WriteOnly || LocalStream(FBLOBStreams[i]).IsWriting())
      CloseBLOBStream(i);
    else
      ++i;
  }
}

}  // namespace qdb
