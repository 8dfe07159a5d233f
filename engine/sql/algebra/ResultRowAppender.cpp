#include "engine/sql/algebra/ResultRowAppender.h"

#include "engine/components/errors/QDBEngineError.h"
#include "engine/components/table/QDBTable.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/tables/QDBCursor.h"

namespace qdb {

namespace {

TQDBCursor& OpenCursorOf(TQDBTable& Table) {
  if (Table.Handle() == nullptr) throw EQDBException(10308, "Nil pointer occured");
  return *Table.Handle();
}

}  // namespace

TQDBResultRowAppender::TQDBResultRowAppender(TQDBTable& Table)
    : FCursor(OpenCursorOf(Table)), FRow(FCursor.AllocateRecordBuffer()),
      FPreviousRecord(FCursor.FCurrentRecordBuffer) {}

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
  FCursor.FCurrentRecordBuffer = FRow;
  FCursor.InternalInsert();
  FCursor.InternalPost(true);
  CheckEngineError(FCursor.FErrorCode, FCursor.FErrorMessage);
}

}  // namespace qdb
