// Field access for the SQL layer: one field of the record the state shows, read or
// written as a value, by visible number or (DirectAccess) by table field number. A
// BLOB goes through a dataset BLOB stream on the dataset field that shows it.
#include <limits>
#include <vector>

#include "engine/components/datasets/QDBBLOBStream.h"
#include "engine/components/datasets/QDBCurrentRecordBufferScope.h"
#include "engine/components/datasets/QDBDataSet.h"
#include "engine/components/errors/QDBEngineError.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/values/QDBVariant.h"
#include "platform/data/DatabaseError.h"

namespace qdb {

namespace {
// The table field behind FieldNo; -1 outside the fields, which the cursor reports.
std::int32_t TableFieldNo(const TQDBCursor& Cursor, std::int32_t FieldNo, bool DirectAccess) {
  const TQDBFieldDefs& defs = DirectAccess ? Cursor.FFieldDefs : Cursor.FVisibleFieldDefs;
  if (FieldNo < 0 || FieldNo >= defs.Count()) return -1;
  return DirectAccess ? FieldNo : defs.GetFieldDef(FieldNo).FieldNoReference();
}

bool IsBlobField(const TQDBCursor& Cursor, std::int32_t TableField) {
  return TableField >= 0 && IsBlobBaseFieldType(Cursor.FFieldDefs.GetFieldDef(TableField).BaseFieldType());
}

// The dataset's stream over Field, which must reach the cursor's.
std::unique_ptr<TQDBBLOBStream> OpenBlob(const plat::TField& Field, plat::TBlobStreamMode Mode) {
  auto stream = std::make_unique<TQDBBLOBStream>(Field, Mode);
  if (stream->BLOBStream() == nullptr) RaiseEngineError(-13, "");
  return stream;
}
}  // namespace

const plat::TField& TQDBDataSet::FieldShowing(std::int32_t TableField) const {
  const TQDBFieldDefs& visible = FHandle->FVisibleFieldDefs;
  for (std::int32_t i = 0; i < visible.Count(); ++i) {
    if (visible.GetFieldDef(i).FieldNoReference() != TableField) continue;
    for (int f = 0; f < Fields().Count(); ++f)
      if (Fields()[f]->FieldKind() == plat::fkData && Fields()[f]->FieldNo() == i + 1) return *Fields()[f];
  }
  plat::DatabaseErrorFmt("Field '%s' is not shown by the dataset", {FHandle->FFieldDefs.GetFieldDef(TableField).Name()},
                         this);
}

void TQDBDataSet::GetFieldValue(TQDBVariant& Value, std::int32_t FieldNo, bool DirectAccess) {
  TQDBCursor& cursor = Cursor(10315);
  TQDBCurrentRecordBufferScope buffer(cursor, GetStateRecordBuffer());
  const std::int32_t tableField = TableFieldNo(cursor, FieldNo, DirectAccess);
  if (!IsBlobField(cursor, tableField)) {
    cursor.GetFieldValue(Value, FieldNo, DirectAccess);
    return;
  }
  const TQDBBaseFieldType type = cursor.FFieldDefs.GetFieldDef(tableField).BaseFieldType();
  Value.Clear(type);
  const std::unique_ptr<TQDBBLOBStream> stream = OpenBlob(FieldShowing(tableField), plat::TBlobStreamMode::bmRead);
  const std::int64_t size = stream->Size();
  if (size <= 0) return;
  if (size > std::numeric_limits<std::int32_t>::max()) throw EQDBException(20248, "Invalid blob field size");
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  stream->ReadBuffer(data.data(), static_cast<std::int32_t>(size));
  Value.SetData(data.data(), static_cast<std::int32_t>(size), type, true);
}

void TQDBDataSet::SetFieldValue(TQDBVariant& Value, std::int32_t FieldNo, bool DirectAccess) {
  TQDBCursor& cursor = Cursor(10316);
  TQDBCurrentRecordBufferScope buffer(cursor, GetStateRecordBuffer());
  const std::int32_t tableField = TableFieldNo(cursor, FieldNo, DirectAccess);
  if (!IsBlobField(cursor, tableField) || Value.IsNull()) {
    cursor.SetFieldValue(Value, FieldNo, DirectAccess, nullptr);
    return;
  }
  // The value's data, not the block that holds them: a kept block may be larger, and
  // linked data have none of their own.
  const std::unique_ptr<TQDBBLOBStream> stream = OpenBlob(FieldShowing(tableField), plat::TBlobStreamMode::bmWrite);
  stream->WriteBuffer(Value.pData(), Value.DataSize());
}

void TQDBDataSet::CopyFieldValue(std::int32_t SrcFieldNo, bool UseDirectFieldAccess, std::int32_t DestFieldNo,
                                 TQDBDataSet* DestDataset) {
  // A missing source cursor is reported before anything about the destination.
  Cursor(10500);
  if (DestDataset == nullptr) throw EQDBException(10503, "Nil pointer occured");
  TQDBCursor& destination = DestDataset->Cursor(10504);
  TQDBCurrentRecordBufferScope destinationBuffer(destination, DestDataset->GetStateRecordBuffer());
  CopyFieldValue(SrcFieldNo, UseDirectFieldAccess, DestFieldNo, destination);
}

void TQDBDataSet::CopyFieldValue(std::int32_t SrcFieldNo, bool UseDirectFieldAccess, std::int32_t DestFieldNo,
                                 TQDBCursor& Dest) {
  TQDBCursor& source = Cursor(10500);
  TQDBCurrentRecordBufferScope sourceBuffer(source, GetStateRecordBuffer());
  source.CopyFieldValue(SrcFieldNo, UseDirectFieldAccess, DestFieldNo, Dest);
}

}  // namespace qdb
