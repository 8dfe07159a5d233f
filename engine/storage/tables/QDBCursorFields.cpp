// The cursor's field access by number and the cleaning of string fields.
#include <cstring>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/values/QDBVariant.h"
#include "engine/storage/records/QDBRecordFields.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBNullBits.h"

namespace qdb {

namespace {

constexpr const char* kInvalidFieldNumber = "Invalid field number - FieldNo = %d, FieldCount = %d";

// Field numbers start at 0, so with a count of 3 the numbers 0 to 2 pass, while -1 and 3 throw the
// caller's error code.
void CheckFieldNumber(std::int32_t FieldNo, std::int32_t FieldCount, std::int32_t ErrorCode) {
  if (FieldNo < 0 || FieldNo >= FieldCount) throw EQDBException(ErrorCode, kInvalidFieldNumber, {FieldNo, FieldCount});
}

// Zeroes the bytes of a string area after its terminating zero character of Width bytes.
void ZeroAfterTerminator(std::uint8_t* Data, std::int32_t Size, std::int32_t Width) {
  // Steps by whole characters, so that zero bytes of two neighbouring wide characters are not
  // taken for a terminator: in 41 00 00 01 (hex) with Width 2, the pairs 41 00 and 00 01 are both
  // nonzero. Text that fills the area without a terminator is left unchanged.
  for (std::int32_t i = 0; i + Width <= Size; i += Width) {
    bool zero = true;
    for (std::int32_t b = 0; b < Width; ++b) zero = zero && Data[i + b] == 0;
    if (zero) {
      // With Size 6, Width 1 and the terminator at offset 2, the 3 bytes from offset 3 are
      // cleared.
      std::memset(Data + i + Width, 0, Size - i - Width);
      return;
    }
  }
}

}  // namespace

// After a projection of table fields 4 and 2, visible number 0 gives 4 and number 1 gives 2; with
// DirectAccess the number 2 stays 2. The result indexes FFieldDefs, not FVisibleFieldDefs.
std::int32_t TQDBCursor::TableFieldNo(std::int32_t FieldNo, bool DirectAccess, std::int32_t CountCode) const {
  if (DirectAccess) {
    CheckFieldNumber(FieldNo, FFieldDefs.Count(), CountCode);
    return FieldNo;
  }
  CheckFieldNumber(FieldNo, FVisibleFieldDefs.Count(), CountCode);
  return FVisibleFieldDefs.GetFieldDef(FieldNo).FieldNoReference();
}

bool TQDBCursor::GetFieldData(std::int32_t FieldNo, void* Buffer, const std::uint8_t* RecordBuffer) {
  // Record buffers keep the table's layout even under a projection, hence the translated number
  // goes together with FFieldDefs.
  return GetFieldDataFromRecordBuffer(TableFieldNo(FieldNo, false, 10005), FFieldDefs, Buffer, RecordBuffer);
}

void TQDBCursor::SetFieldData(std::int32_t FieldNo, const void* Buffer, std::uint8_t* RecordBuffer) {
  SetFieldDataToRecordBuffer(TableFieldNo(FieldNo, false, 10006), FFieldDefs, Buffer, RecordBuffer);
}

void TQDBCursor::GetFieldValue(TQDBVariant& Value, std::int32_t FieldNo, bool DirectAccess) {
  const std::int32_t fieldNo = TableFieldNo(FieldNo, DirectAccess, DirectAccess ? 20191 : 10317);
  // The null flag is tested before the data is touched, so bytes left in a null field's area never
  // reach Value.
  if (IsFieldNull(FCurrentRecordBuffer, fieldNo)) {
    Value.Clear(bftUnknown);
    return;
  }
  const TQDBFieldDef& field = FFieldDefs.GetFieldDef(fieldNo);
  Value.SetData(FCurrentRecordBuffer + field.MemoryOffset(), field.MemoryDataSize(), field.BaseFieldType(), true);
}

void TQDBCursor::SetFieldValue(TQDBVariant& Value, std::int32_t FieldNo, bool DirectAccess,
                               std::uint8_t* RecordBuffer) {
  // The number is checked before Value is converted, so a bad field number leaves the caller's
  // Value unchanged too.
  const std::int32_t fieldNo = TableFieldNo(FieldNo, DirectAccess, DirectAccess ? 20192 : 20193);
  std::uint8_t* record = RecordBuffer != nullptr ? RecordBuffer : FCurrentRecordBuffer;
  const TQDBFieldDef& field = FFieldDefs.GetFieldDef(fieldNo);
  if (!Value.IsNull()) {
    // Convert and check the size before the record is touched, so that a value that
    // does not convert or fit leaves the field as it was.
    Value.Cast(field.BaseFieldType());
    // Only a larger value is refused: for a field of 10 bytes, a value of 10 passes and one of 11
    // throws.
    if (Value.DataSize() > field.MemoryDataSize()) throw EQDBException(20056, "Buffer size exceeded");
  }
  // Tested after the conversion, so it goes by the state Cast leaves as well as by a Value that
  // came in null. Only the null flag is set; the field's old bytes stay in the record.
  if (Value.IsNull()) {
    SetFieldNull(record, fieldNo, true);
    return;
  }
  Value.CopyDataToAddress(record + field.MemoryOffset(), field.MemoryDataSize());
  // The flag is cleared last, once the data is in place; without this a field that was null would
  // still read as null.
  SetFieldNull(record, fieldNo, false);
}

void TQDBCursor::ClearStringFieldsGarbage(std::uint8_t* RecordBuffer) {
  // Runs over the table's fields, not the visible ones, so strings hidden by a projection are
  // cleaned as well.
  for (std::int32_t i = 0; i < FFieldDefs.Count(); ++i) {
    const TQDBFieldDef& field = FFieldDefs.GetFieldDef(i);
    const TQDBBaseFieldType type = field.BaseFieldType();
    const bool narrow = type == bftChar || type == bftVarchar;
    const bool wide = type == bftWideChar || type == bftWideVarchar;
    // Other types are skipped because a zero byte inside them, as in a number, is part of the
    // value and ends nothing.
    if (!narrow && !wide) continue;
    std::uint8_t* data = RecordBuffer + field.MemoryOffset();
    // A null field may still hold the bytes of an earlier value, since SetFieldValue leaves them
    // there, so its whole area is cleared and not just the part after a terminator.
    if (IsFieldNull(RecordBuffer, i))
      std::memset(data, 0, field.MemoryDataSize());
    else
      ZeroAfterTerminator(data, field.MemoryDataSize(), narrow ? 1 : 2);
  }
}

}  // namespace qdb
