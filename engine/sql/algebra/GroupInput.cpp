#include "engine/sql/algebra/GroupInput.h"

#include <cstring>
#include <optional>
#include <string>

#include "engine/components/datasets/QDBCurrentRecordBufferScope.h"
#include "engine/components/table/QDBTable.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/nodes/LargeObjectBytes.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBNullBits.h"
#include "engine/storage/tables/QDBTableData.h"

namespace qdb {

namespace {

TQDBCursor& CursorOf(TQDBTable& Table) {
  if (Table.Handle() == nullptr || Table.Handle()->GetTableData() == nullptr)
    throw EQDBException(10308, "Nil pointer occured");
  return *Table.Handle();
}

// Types whose values are equal whenever their stored bytes are: not the reals (a NaN
// is unequal to itself) and not the large objects (their bytes are a reference).
bool EqualBytesAreEqualValues(TQDBBaseFieldType Type) {
  switch (Type) {
    case bftSingle:
    case bftDouble:
    case bftExtended:
    case bftCurrency:
    case bftBlob:
    case bftClob:
    case bftWideClob:
    case bftBFile:
    case bftUnknown: return false;
    default: return true;
  }
}

}  // namespace

TQDBGroupInput::TQDBGroupInput(TQDBTable& Table)
    : FCursor(CursorOf(Table)), FTableData(*FCursor.GetTableData()) {
  FCurrent = FCursor.AllocateRecordBuffer();
  FGroupStart = FCursor.AllocateRecordBuffer();
  FGroupEnd = FCursor.AllocateRecordBuffer();
}

TQDBGroupInput::~TQDBGroupInput() {
  FCursor.FreeRecordBuffer(FCurrent);
  FCursor.FreeRecordBuffer(FGroupStart);
  FCursor.FreeRecordBuffer(FGroupEnd);
}

bool TQDBGroupInput::First() {
  FCursor.InternalFirst();
  FCurrentID = {};
  return Move(grmNext);
}

bool TQDBGroupInput::Next() {
  FCursor.FirstPosition = false;
  FCursor.LastPosition = false;
  FCursor.CurrentRecordID = FCurrentID;
  return Move(grmNext);
}

bool TQDBGroupInput::Move(TQDBGetRecordMode Mode) {
  FPreviousID = FCurrentID;
  TQDBCurrentRecordBufferScope row(FCursor, FCurrent);
  switch (FCursor.GetRecordBuffer(Mode)) {
    case grrOK:
      FCurrentID = FCursor.CurrentRecordID;
      FAtEnd = false;
      break;
    case grrBOF:
    case grrEOF: FAtEnd = true; break;
    default: throw EQDBException(10026, "Cannot retrieve record");
  }
  FShown = FAtEnd ? nullptr : FCurrent;
  return !FAtEnd;
}

void TQDBGroupInput::StartGroup() {
  std::memcpy(FGroupStart, FCurrent, static_cast<std::size_t>(FCursor.FRecordBufferSize));
  FGroupStartID = FCurrentID;
  FShown = FCurrent;
}

TQDBCompareResult TQDBGroupInput::CompareWithGroupStart(std::int32_t FieldNo) {
  const TQDBFieldDef& field = FCursor.FFieldDefs.GetFieldDef(FieldNo);
  const bool nullNow = IsFieldNull(FCurrent, FieldNo);
  const bool nullAtStart = IsFieldNull(FGroupStart, FieldNo);
  if (nullNow && nullAtStart) return cmprEqual;
  if (!nullNow && !nullAtStart && EqualBytesAreEqualValues(field.BaseFieldType()) &&
      std::memcmp(FCurrent + field.MemoryOffset(), FGroupStart + field.MemoryOffset(),
                  static_cast<std::size_t>(field.MemoryDataSize())) == 0)
    return cmprEqual;
  TQDBVariant now, atStart;
  ReadFieldOf(now, FCurrent, FieldNo);
  ReadFieldOf(atStart, FGroupStart, FieldNo);
  return now.Compare(atStart, false, false, false);
}

void TQDBGroupInput::ShowGroupStart() { FShown = FGroupStart; }

void TQDBGroupInput::ShowGroupEnd() {
  if (FPreviousID == FGroupStartID) {
    FShown = FGroupStart;
    return;
  }
  ReadRecord(FPreviousID, FGroupEnd);
  FShown = FGroupEnd;
}

void TQDBGroupInput::ShowNoRow() { FShown = nullptr; }

void TQDBGroupInput::ReadRecord(TQDBPageItemID RecordID, std::uint8_t* Buffer) {
  TQDBSavedPosition walk(FCursor);
  TQDBCurrentRecordBufferScope record(FCursor, Buffer);
  FCursor.FirstPosition = false;
  FCursor.LastPosition = false;
  FCursor.CurrentRecordID = RecordID;
  if (FCursor.GetRecordBuffer(grmCurrent) != grrOK) throw EQDBException(10026, "Cannot retrieve record");
}

void TQDBGroupInput::ReadField(TQDBVariant& Value, std::int32_t FieldNo) {
  if (FShown == nullptr) {
    Value.Clear(bftUnknown);
    return;
  }
  ReadFieldOf(Value, FShown, FieldNo);
}

void TQDBGroupInput::ReadFieldOf(TQDBVariant& Value, std::uint8_t* Record, std::int32_t FieldNo) {
  const TQDBFieldDef& field = FCursor.FFieldDefs.GetFieldDef(FieldNo);
  const TQDBBaseFieldType type = field.BaseFieldType();
  if (IsBlobBaseFieldType(type)) {
    // As the dataset reads it: the content whole, a null of the type without content.
    Value.Clear(type);
    if (IsFieldNull(Record, FieldNo)) return;
    const std::optional<std::string> content = ReadLargeObjectBytes(FTableData, FCursor, Record, FieldNo);
    if (content && !content->empty())
      Value.SetData(content->data(), static_cast<std::int32_t>(content->size()), type, true);
  } else if (IsFieldNull(Record, FieldNo)) {
    Value.Clear(bftUnknown);
  } else {
    Value.SetData(Record + field.MemoryOffset(), field.MemoryDataSize(), type, false);
  }
}

std::int32_t TQDBGroupInput::TableFieldNo(std::int32_t FieldNo, bool DirectAccess) const {
  return DirectAccess ? FieldNo : FCursor.FVisibleFieldDefs.GetFieldDef(FieldNo).FieldNoReference();
}

}  // namespace qdb
