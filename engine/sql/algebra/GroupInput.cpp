/*
 * Walks a table row by row and lets the caller choose which row's fields it reads. FShown carries
 * that choice: First and Next point it at the current row, and the Show methods move it to the
 * group's first row, its last row or none. A caller starts a group, moves on while
 * CompareWithGroupStart finds the key fields equal, shows the row it wants and reads it, then
 * starts the next group from the row the walk already stands on.
 */
#include "engine/sql/algebra/GroupInput.h"

#include <cstring>

#include "engine/foundation/values/QDBVariant.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBNullBits.h"

namespace qdb {

namespace {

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

TQDBGroupInput::TQDBGroupInput(TQDBTable& Table) : FWalk(Table) {
  FGroupStart = FWalk.Cursor().AllocateRecordBuffer();
  FGroupEnd = FWalk.Cursor().AllocateRecordBuffer();
}

TQDBGroupInput::~TQDBGroupInput() {
  // The buffers go back to the cursor that allocated them; FWalk is still alive here, since
  // members are destroyed after this body.
  FWalk.Cursor().FreeRecordBuffer(FGroupStart);
  FWalk.Cursor().FreeRecordBuffer(FGroupEnd);
}

bool TQDBGroupInput::First() {
  FWalk.First();
  ShowCurrent();
  return !FWalk.AtEnd();
}

bool TQDBGroupInput::Next() {
  FWalk.Next();
  ShowCurrent();
  return !FWalk.AtEnd();
}

void TQDBGroupInput::StartGroup() {
  std::memcpy(FGroupStart, FWalk.Row(), static_cast<std::size_t>(FWalk.Cursor().FRecordBufferSize));
  FGroupStartID = FWalk.RecordID();
  FShown = FWalk.Row();
}

TQDBCompareResult TQDBGroupInput::CompareWithGroupStart(std::int32_t FieldNo) {
  const TQDBFieldDef& field = FWalk.Cursor().FFieldDefs.GetFieldDef(FieldNo);
  std::uint8_t* current = FWalk.Row();
  const bool nullNow = IsFieldNull(current, FieldNo);
  const bool nullAtStart = IsFieldNull(FGroupStart, FieldNo);
  if (nullNow && nullAtStart) return cmprEqual;
  // Equal bytes settle the answer, but differing bytes prove nothing, so those go on to the full
  // comparison.
  if (!nullNow && !nullAtStart && EqualBytesAreEqualValues(field.BaseFieldType()) &&
      std::memcmp(current + field.MemoryOffset(), FGroupStart + field.MemoryOffset(),
                  static_cast<std::size_t>(field.MemoryDataSize())) == 0)
    return cmprEqual;
  TQDBVariant now, atStart;
  FWalk.ReadField(now, current, FieldNo);
  FWalk.ReadField(atStart, FGroupStart, FieldNo);
  return now.Compare(atStart, false, false, false);
}

void TQDBGroupInput::ShowGroupStart() { FShown = FGroupStart; }

void TQDBGroupInput::ShowGroupEnd() {
  // In a group of one row the previous row is the group's first, already in its buffer, so no
  // record is read again.
  if (FWalk.PreviousRecordID() == FGroupStartID) {
    FShown = FGroupStart;
    return;
  }
  FWalk.ReadRecord(FWalk.PreviousRecordID(), FGroupEnd);
  FShown = FGroupEnd;
}

void TQDBGroupInput::ShowNoRow() { FShown = nullptr; }

void TQDBGroupInput::ReadField(TQDBVariant& Value, std::int32_t FieldNo) {
  if (FShown == nullptr) {
    Value.Clear(bftUnknown);
    return;
  }
  FWalk.ReadField(Value, FShown, FieldNo);
}

}  // namespace qdb
