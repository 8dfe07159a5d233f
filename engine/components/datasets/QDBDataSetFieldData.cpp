// Field values between the framework's forms and the cursor's record forms, and the
// calculated area after the record.
#include <cmath>
#include <cstring>

#include "engine/components/datasets/QDBDataSet.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/QDBDateTime.h"
#include "platform/data/SQLTimeStamp.h"
#include "platform/rtl/DateTime.h"

namespace qdb {

namespace {

bool IsDateOrTime(plat::TFieldType Type) {
  return Type == plat::ftDate || Type == plat::ftTime || Type == plat::ftDateTime;
}

// The engine's date, time and date-time record forms into the framework's: both count
// days from one origin and milliseconds in a day, so whole numbers carry over exactly.
void EngineToFrameworkForm(plat::TFieldType Type, void* Buffer) {
  // Works in place: the two 32-bit parts of the stamp and the double that replaces them share the
  // same eight bytes of Buffer.
  if (Type != plat::ftDateTime) return;  // a day number or milliseconds alike in both
  TQDBDateTime stamp;
  std::memcpy(&stamp, Buffer, sizeof stamp);
  // Day 2 with 5,000 ms gives 2 * 86,400,000 + 5,000 = 172,805,000. The cast comes before the
  // multiplication because 32-bit integers would overflow after 24 days.
  const double msecs = static_cast<double>(stamp.Date) * plat::MSecsPerDay + stamp.Time;
  std::memcpy(Buffer, &msecs, sizeof msecs);
}

void FrameworkToEngineForm(plat::TFieldType Type, void* Buffer) {
  if (Type != plat::ftDateTime) return;
  double msecs;
  std::memcpy(&msecs, Buffer, sizeof msecs);
  // Rounding to a whole millisecond first keeps a fraction from being cut off by the integer split
  // below: 172,805,000 divides into day 2 and remainder 5,000.
  const std::int64_t whole = std::llround(msecs);
  const TQDBDateTime stamp{static_cast<std::int32_t>(whole / plat::MSecsPerDay),
                           static_cast<std::int32_t>(whole % plat::MSecsPerDay)};
  std::memcpy(Buffer, &stamp, sizeof stamp);
}

// A TDateTime and one 32-bit part of the engine's stamp (the day or the time of day).
void ConvertDayPart(const void* Source, void* Dest, bool ToNative, std::int32_t (*ToPart)(plat::TDateTime),
                    plat::TDateTime (*FromPart)(std::int32_t)) {
  // Each branch reads its source into a local before writing, so Source and Dest may be the same
  // buffer. memcpy also spares both from any alignment demand. The native side is 4 bytes wide,
  // the framework side a whole TDateTime.
  if (ToNative) {
    plat::TDateTime value;
    std::memcpy(&value, Source, sizeof value);
    const std::int32_t part = ToPart(value);
    std::memcpy(Dest, &part, sizeof part);
  } else {
    std::int32_t part;
    std::memcpy(&part, Source, sizeof part);
    const plat::TDateTime value = FromPart(part);
    std::memcpy(Dest, &value, sizeof value);
  }
}

}  // namespace

void TQDBDataSet::ConvertDateTimeData(const plat::TField* Field, const void* Source, void* Dest, bool ToNative) {
  switch (Field->DataType()) {
    case plat::ftDate: ConvertDayPart(Source, Dest, ToNative, DateTimeToStampDate, StampDateToDateTime); break;
    case plat::ftTime: ConvertDayPart(Source, Dest, ToNative, DateTimeToStampTime, StampTimeToDateTime); break;
    case plat::ftDateTime:
    case plat::ftTimeStamp: {
      // Both types meet in a TDateTime and share the engine's TQDBDateTime as native form; a time
      // stamp only takes one more conversion on the framework side.
      const bool stamped = Field->DataType() == plat::ftTimeStamp;
      plat::TDateTime value;
      if (ToNative) {
        if (stamped) {
          plat::TSQLTimeStamp stamp;
          std::memcpy(&stamp, Source, sizeof stamp);
          value = plat::SQLTimeStampToDateTime(stamp);
        } else {
          std::memcpy(&value, Source, sizeof value);
        }
        const TQDBDateTime engine = DateTimeToQDBDateTime(value);
        std::memcpy(Dest, &engine, sizeof engine);
      } else {
        TQDBDateTime engine;
        std::memcpy(&engine, Source, sizeof engine);
        value = QDBDateTimeToDateTime(engine);
        if (stamped) {
          const plat::TSQLTimeStamp stamp = plat::DateTimeToSQLTimeStamp(value);
          std::memcpy(Dest, &stamp, sizeof stamp);
        } else {
          std::memcpy(Dest, &value, sizeof value);
        }
      }
      break;
    }
    default: break;
  }
}

void TQDBDataSet::DataConvert(const plat::TField* Field, const void* Source, void* Dest, bool ToNative) {
  // Time stamps go straight between TSQLTimeStamp and the engine's stamp. That fits GetFieldData
  // and SetFieldData, whose in-place conversions change ftDateTime alone and so hand a time
  // stamp's engine form through untouched.
  if (Field->DataType() == plat::ftTimeStamp)
    ConvertDateTimeData(Field, Source, Dest, ToNative);
  else
    plat::TDataSet::DataConvert(Field, Source, Dest, ToNative);
}

// False means no value: the dataset is inactive, the state shows no record, or the field is null.
// With a null Buffer the call only tests for a value, so the conversion is skipped.
bool TQDBDataSet::GetFieldData(const plat::TField* Field, void* Buffer) {
  plat::TRecordBuffer record = GetStateRecordBuffer();
  if (!Active() || record == nullptr) return false;
  TQDBCursor& cursor = Cursor(10050);
  if (Field->FieldKind() == plat::fkCalculated) return GetCalcFieldData(Field, Buffer, record);
  if (!cursor.GetFieldData(Field->FieldNo() - 1, Buffer, record)) return false;
  if (Buffer != nullptr) EngineToFrameworkForm(Field->DataType(), Buffer);
  return true;
}

// A null Buffer clears the field. For ftDateTime the conversion overwrites the caller's Buffer,
// which holds the engine's form afterwards and must not be reused as a framework value.
void TQDBDataSet::SetFieldData(const plat::TField* Field, void* Buffer) {
  if (!plat::IsWriteState(State())) throw EQDBException(10007, "Dataset not in edit or insert mode");
  if (State() == plat::dsSetKey) CheckKeyField(Field);
  plat::TRecordBuffer record = GetStateRecordBuffer();
  TQDBCursor& cursor = Cursor(10051);
  if (Field->FieldKind() == plat::fkCalculated) {
    SetCalcFieldData(Field, Buffer, record);
  } else {
    // Validation has to come before the conversion, because it expects the value in the
    // framework's form.
    Field->Validate(Buffer);
    if (Buffer != nullptr && IsDateOrTime(Field->DataType())) FrameworkToEngineForm(Field->DataType(), Buffer);
    cursor.SetFieldData(Field->FieldNo() - 1, Buffer, record);
  }
  // Values stored while calculating fields, filtering or setting a new value are not announced as
  // edits of the field.
  if (State() != plat::dsCalcFields && State() != plat::dsFilter && State() != plat::dsNewValue)
    DataEvent(plat::deFieldChange, Field);
}

void TQDBDataSet::CheckKeyField(const plat::TField* Field) const {
  // With index columns 3 and 1, field 1 passes and field 2 raises 20019. When the index has no
  // known columns, only a negative field number is refused.
  if (Field->FieldNo() < 0 || (FIndexFieldCount > 0 && !GetIsIndexField(Field)))
    throw EQDBException(20019, "Field %s is not in the current index", {Field->DisplayName()});
}

bool TQDBDataSet::GetIsIndexField(const plat::TField* Field) const {
  if (Field->FieldNo() <= 0) return false;
  for (const std::uint16_t fieldNo : FIndexFieldMap)
    if (fieldNo == Field->FieldNo()) return true;
  return false;
}

// --- The calculated area -----------------------------------------------------------

std::size_t TQDBDataSet::LiveWideStringCells() const {
  // Counts cells, not texts: a cell emptied by ClearCalcFields still counts.
  std::size_t count = 0;
  for (const auto& [buffer, cells] : FWideStringCells) count += cells.size();
  return count;
}

std::u16string& TQDBDataSet::WideStringCell(plat::TRecordBuffer Buffer, const plat::TField* Field) {
  // Keyed by buffer address and then slot offset, so the same field has a separate text in each
  // record buffer. Both lookups insert what is missing, hence even a read can create an empty
  // cell.
  std::unique_ptr<std::u16string>& cell = FWideStringCells[Buffer][Field->Offset()];
  if (!cell) cell = std::make_unique<std::u16string>();
  return *cell;
}

bool TQDBDataSet::GetCalcFieldData(const plat::TField* Field, void* Buffer, plat::TRecordBuffer RecordBuffer) {
  // A slot is one flag byte, 0 for null, followed by the value. With the calculated area at 120
  // and a field offset of 10, the flag is at 130 and the value starts at 131.
  const std::uint8_t* slot = RecordBuffer + FHandle->FCalculatedFieldsOffset + Field->Offset();
  if (slot[0] == 0) return false;
  if (Buffer == nullptr) return true;
  if (Field->DataType() == plat::ftWideString) {
    const std::u16string& text = WideStringCell(RecordBuffer, Field);
    // The terminator is copied too, so "abc" takes 8 bytes; the caller's buffer must have room for
    // the whole text, as no length is checked here.
    std::memcpy(Buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  } else {
    std::memcpy(Buffer, slot + 1, static_cast<std::size_t>(Field->DataSize()));
  }
  return true;
}

void TQDBDataSet::SetCalcFieldData(const plat::TField* Field, const void* Buffer, plat::TRecordBuffer RecordBuffer) {
  std::uint8_t* slot = RecordBuffer + FHandle->FCalculatedFieldsOffset + Field->Offset();
  // Writing null only lowers the flag. The old bytes or text stay behind, but GetCalcFieldData
  // stops at the flag and does not return them.
  slot[0] = Buffer != nullptr ? 1 : 0;
  if (Buffer == nullptr) return;
  // A wide string is taken up to its first zero character and kept in the buffer's cell; of the
  // slot itself only the flag byte is used.
  if (Field->DataType() == plat::ftWideString)
    WideStringCell(RecordBuffer, Field) = static_cast<const char16_t*>(Buffer);
  else
    std::memcpy(slot + 1, Buffer, static_cast<std::size_t>(Field->DataSize()));
}

void TQDBDataSet::ClearCalcFields(plat::TRecordBuffer Buffer) {
  if (Buffer == nullptr) throw EQDBException(10039, "Nil pointer occured");
  TQDBCursor& cursor = Cursor(10040);
  if (CalcFieldsSize() <= 0) return;
  // Zeroing the area lowers every slot's flag, which makes all calculated fields of this buffer
  // null at once.
  std::memset(Buffer + cursor.FCalculatedFieldsOffset, 0, static_cast<std::size_t>(CalcFieldsSize()));
  // The buffer's text cells stay for its next values; only their texts go.
  const auto cells = FWideStringCells.find(Buffer);
  if (cells == FWideStringCells.end()) return;
  for (auto& [offset, cell] : cells->second) cell->clear();
}

}  // namespace qdb
