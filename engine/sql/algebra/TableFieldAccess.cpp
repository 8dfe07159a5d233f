/*
 * Moves single field values through a table's cursor, after pointing the cursor at the record that
 * the table's current state uses.
 */
#include "engine/sql/algebra/TableFieldAccess.h"

#include "engine/components/table/QDBTable.h"
#include "engine/foundation/memory/QDBException.h"

namespace qdb {
namespace {

TQDBCursor& StateCursor(TQDBTable& Table, std::int32_t NoCursorCode) {
  TQDBCursor* cursor = Table.Handle();
  if (!cursor) throw EQDBException(NoCursorCode, "Nil pointer occured");
  // Done at every access, since the state's buffer can differ between calls; the cursor keeps this
  // buffer afterwards.
  cursor->FCurrentRecordBuffer = Table.GetStateRecordBuffer();
  return *cursor;
}

}  // namespace

void ReadTableField(TQDBTable& Table, TQDBVariant& Value, std::int32_t FieldNo, bool DirectAccess) {
  StateCursor(Table, 10315).GetFieldValue(Value, FieldNo, DirectAccess);
}

void WriteTableField(TQDBTable& Table, TQDBVariant& Value, std::int32_t FieldNo, bool DirectAccess) {
  StateCursor(Table, 10316).SetFieldValue(Value, FieldNo, DirectAccess, nullptr);
}

void CopyTableField(TQDBTable& Source, std::int32_t SrcFieldNo, bool DirectAccess, TQDBTable& Dest,
                    std::int32_t DestFieldNo) {
  // The destination is resolved first, so a destination without a cursor raises 10504 before the
  // source is looked at.
  TQDBCursor& destination = StateCursor(Dest, 10504);
  StateCursor(Source, 10500).CopyFieldValue(SrcFieldNo, DirectAccess, DestFieldNo, destination);
}

}  // namespace qdb
