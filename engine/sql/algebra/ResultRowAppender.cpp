/*
 * Writes result rows through a table's cursor, reusing one record buffer for them all. BeginRow
 * clears that buffer and makes it the cursor's current record, the caller fills in the fields, and
 * Append stores it by one of two paths chosen once in the constructor.
 */
#include "engine/sql/algebra/ResultRowAppender.h"

#include "engine/components/errors/QDBEngineError.h"
#include "engine/components/table/QDBTable.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/temporary/QDBTemporaryTableData.h"

namespace qdb {

namespace {

TQDBCursor& OpenCursorOf(TQDBTable& Table) {
  if (Table.Handle() == nullptr) throw EQDBException(10308, "Nil pointer occured");
  return *Table.Handle();
}

// The cursor's table when rows can go straight into its record store: a temporary
// table without index, large object or auto-increment field, shown whole.
TQDBTemporaryTableData* PlainTemporaryTable(TQDBCursor& Cursor) {
  auto* table = dynamic_cast<TQDBTemporaryTableData*>(Cursor.GetTableData());
  return table != nullptr && !Cursor.IsViewRestricted() && table->TakesPlainRecords() ? table : nullptr;
}

}  // namespace

TQDBResultRowAppender::TQDBResultRowAppender(TQDBTable& Table)
    : FCursor(OpenCursorOf(Table)), FRow(FCursor.AllocateRecordBuffer()),
      FPreviousRecord(FCursor.FCurrentRecordBuffer), FPlainTable(PlainTemporaryTable(FCursor)) {}

// The cursor gets its earlier record back before the row buffer is freed, so it is not left
// pointing at released memory.
TQDBResultRowAppender::~TQDBResultRowAppender() {
  FCursor.FCurrentRecordBuffer = FPreviousRecord;
  FCursor.FreeRecordBuffer(FRow);
}

TQDBCursor& TQDBResultRowAppender::BeginRow() {
  FCursor.InternalInitRecord(FRow, true);
  FCursor.FCurrentRecordBuffer = FRow;
  return FCursor;
}

void TQDBResultRowAppender::Append() {
  if (FPlainTable) {
    if (!FPlainTable->AppendPlainRecord(FCursor.SessionID(), FRow)) RaiseEngineError(-1, "");
    return;
  }
  // Set again because the cursor's current record may have been pointed elsewhere while the row's
  // values were being read.
  FCursor.FCurrentRecordBuffer = FRow;
  FCursor.InternalInsert();
  FCursor.InternalPost(true);
  CheckEngineError(FCursor.FErrorCode, FCursor.FErrorMessage);
}

}  // namespace qdb
