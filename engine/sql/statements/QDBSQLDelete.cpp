/*
 * Deletes the rows that an internal query finds. Parse builds that query from the statement's own
 * tokens; ExecSQL runs it, chooses between deleting through its result and through a second table,
 * and holds the locks, while DeleteRows wraps the work in a batch where asked and
 * DeleteCollectedRows records what an undo needs.
 */
#include "engine/sql/statements/QDBSQLDelete.h"

#include "engine/components/table/QDBTable.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/statements/QDBStatementUndo.h"
#include "engine/storage/search/QDBRecordBitmap.h"
#include "engine/storage/tables/QDBCursor.h"

namespace qdb {

void TQDBSQLDelete::Parse() {
  GetCurrentToken();
  BeginSelect(Token, false);
  CopyTokensToSelect(LLex.GetCurrentTokenNo() + 1, -1);
  ParseSelect();
  NoteParameterValues({});
}

void TQDBSQLDelete::ExecSQL(TQDBDataSet& Query, bool IsRoot, bool, bool&, TQDBAO*, TQDBCursor*) {
  RowsAffected = 0;
  TQDBTable& result = RunSelect(Query, IsRoot);
  TQDBCursor& cursor = *result.Handle();
  const bool undoNeeded = TQDBStatementUndo::IsNeeded(result);
  // Rows an undo may have to put back are deleted through a second table component,
  // which the undo inserts them through again.
  const bool direct = !undoNeeded && cursor.FRecordBitmap != nullptr && cursor.FRecordBitmap->Active();
  TQDBSQLTableObjects change;
  if (!direct) change = OpenChangeTable(result);
  TTableDataLock dataLock(cursor);
  // Inside a transaction neither a batch of its own nor the change lock is used here; dataLock
  // still covers the deletes.
  if (cursor.InTransaction()) {
    DeleteRows(result, change.Table.get(), false, undoNeeded);
    return;
  }
  if (!TryLockForChange(cursor)) throw EQDBException(20223, "Table is locked");
  try {
    DeleteRows(result, change.Table.get(), true, undoNeeded);
  } catch (...) {
    UnlockAfterChange(cursor);
    throw;
  }
  UnlockAfterChange(cursor);
}

void TQDBSQLDelete::DeleteRows(TQDBTable& Result, TQDBTable* Change, bool InBatch, bool UndoNeeded) {
  // The batch must be opened on the cursor that does the deleting, which is the second table's
  // when there is one.
  TQDBCursor& batch = *(Change != nullptr ? Change : &Result)->Handle();
  if (InBatch) batch.BeginBatchUpdate();
  try {
    if (Change == nullptr) {
      // Each delete moves the result on to the next row.
      for (Result.First(); !Result.Eof(); ++RowsAffected) Result.Delete();
    } else {
      DeleteCollectedRows(CollectRows(Result), *Change, UndoNeeded);
    }
  } catch (...) {
    // The count may already have risen before the failure, and a cancelled statement must not
    // report those rows.
    RowsAffected = 0;
    if (InBatch) batch.CancelBatchUpdate();
    throw;
  }
  if (InBatch) batch.EndBatchUpdate();
}

void TQDBSQLDelete::DeleteCollectedRows(const std::vector<plat::TBookmark>& Rows, TQDBTable& Change,
                                        bool UndoNeeded) {
  // A failure at the only row deletes nothing: one row needs no undo.
  TQDBStatementUndo undo(Change, UndoNeeded && Rows.size() > 1);
  try {
    for (const plat::TBookmark& row : Rows) {
      Change.GotoBookmark(row);
      std::optional<TQDBStatementUndo::TSavedValues> all;
      // The values are saved while the row still exists, but recorded only after Delete has
      // succeeded, so Undo is not given a row that was never removed.
      if (undo.Active()) all.emplace(undo.SaveRow());
      Change.Delete();
      if (all) undo.Deleted(std::move(*all));
      ++RowsAffected;
    }
  } catch (...) {
    undo.Undo();
    throw;
  }
}

}  // namespace qdb
