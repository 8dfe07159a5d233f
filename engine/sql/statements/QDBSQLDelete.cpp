#include "engine/sql/statements/QDBSQLDelete.h"

#include "engine/components/table/QDBTable.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/search/QDBRecordBitmap.h"
#include "engine/storage/tables/QDBCursor.h"

namespace qdb {

void TQDBSQLDelete::Parse() {
  GetCurrentToken();
  BeginSelect(Token, false);
  CopyTokensToSelect(LLex.GetCurrentTokenNo() + 1, -1);
  ParseSelect();
}

void TQDBSQLDelete::ExecSQL(TQDBDataSet& Query, bool IsRoot, bool, bool&, TQDBAO*, TQDBCursor*) {
  RowsAffected = 0;
  TQDBTable& result = RunSelect(Query, IsRoot);
  TQDBCursor& cursor = *result.Handle();
  const bool direct = cursor.FRecordBitmap != nullptr && cursor.FRecordBitmap->Active();
  TQDBSQLTableObjects change;
  if (!direct) change = OpenChangeTable(result);
  TTableDataLock dataLock(cursor);
  if (cursor.InTransaction()) {
    // Inside a transaction the rows deleted before a failure stay for COMMIT or
    // ROLLBACK to settle, with the transaction's earlier changes.
    DeleteRows(result, change.Table.get(), false);
    return;
  }
  if (!TryLockForChange(cursor)) throw EQDBException(20223, "Table is locked");
  try {
    DeleteRows(result, change.Table.get(), true);
  } catch (...) {
    UnlockAfterChange(cursor);
    throw;
  }
  UnlockAfterChange(cursor);
}

void TQDBSQLDelete::DeleteRows(TQDBTable& Result, TQDBTable* Change, bool InBatch) {
  TQDBCursor& batch = *(Change != nullptr ? Change : &Result)->Handle();
  if (InBatch) batch.BeginBatchUpdate();
  try {
    if (Change == nullptr) {
      // Each delete moves the result on to the next row.
      for (Result.First(); !Result.Eof(); ++RowsAffected) Result.Delete();
    } else {
      for (const plat::TBookmark& row : CollectRows(Result)) {
        Change->GotoBookmark(row);
        Change->Delete();
        ++RowsAffected;
      }
    }
  } catch (...) {
    if (InBatch) batch.CancelBatchUpdate();
    throw;
  }
  if (InBatch) batch.EndBatchUpdate();
}

}  // namespace qdb
