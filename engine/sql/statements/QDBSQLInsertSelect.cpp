// INSERT ... SELECT: the selected rows are copied into a temporary table first, then
// appended to the target as one change (InsertAsOne, also for several VALUES rows).
#include "engine/components/datasets/QDBDataSet.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/table/QDBTable.h"
#include "engine/foundation/formats/QDBGUIDName.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/values/CopyTFieldValue.h"
#include "engine/sql/statements/QDBSQLInsert.h"
#include "engine/sql/statements/QDBSQLSelect.h"
#include "engine/sql/statements/QDBStatementUndo.h"
#include "engine/storage/tables/QDBCursor.h"

namespace qdb {

namespace {

constexpr std::int32_t kWriteLockTries = 1125;
constexpr std::int32_t kWriteLockDelayMs = 80;

// The temporary copy of the selected rows, deleted on every path.
class TTemporaryCopy {
public:
  explicit TTemporaryCopy(TQDBDataSet& Query) {
    FTable.SetTemporary(true);
    const TQDBDatabase* database = Query.Database();
    FTable.SetDisableTempFiles(Query.InMemory() || (database != nullptr && database->DisableTempFiles));
    FTable.SetTableName(MakeGUIDName("TmpTableForInsert"));
  }
  ~TTemporaryCopy() {
    try {
      FTable.Close();
      if (FTable.Exists()) FTable.DeleteTable();
    } catch (...) {
      // The statement's own outcome is what the caller learns.
    }
  }
  TTemporaryCopy(const TTemporaryCopy&) = delete;
  TTemporaryCopy& operator=(const TTemporaryCopy&) = delete;
  TQDBTable& Table() { return FTable; }

private:
  TQDBTable FTable;
};

}  // namespace

void TQDBSQLInsert::InsertSelected(TQDBDataSet& Query, bool IsRoot, bool& ReadOnly, TQDBTable& Table) {
  FInternalSelecter->ExecSQL(Query, IsRoot, false, ReadOnly, nullptr, nullptr);
  TTemporaryCopy copy(Query);
  TQDBTable& source = copy.Table();
  std::string log;
  if (!source.ImportTable(*FInternalSelecter->GetResultDataset(), log, nullptr))
    throw EQDBException(10403, "Error importing table. Cannot copy data due to error: %s\r\n", {log});
  source.Open();
  const int given = source.Fields().Count();
  const int expected = FFieldNames.empty() ? Table.Fields().Count() : static_cast<int>(FFieldNames.size());
  if (given != expected && !(FFieldNames.empty() && given < expected))
    throw EQDBException(20259,
                        "Number of field names does not equal the number of field values: %d <> %d. Found at line "
                        "%d, column %d",
                        {expected, given, Token.LineNum, Token.ColumnNum});
  source.First();
  InsertAsOne(Table, [&](TQDBStatementUndo& Undo) { InsertSelectedRows(source, Table, Undo); });
}

void TQDBSQLInsert::InsertAsOne(TQDBTable& Table, const std::function<void(TQDBStatementUndo&)>& InsertRows) {
  TQDBStatementUndo undo(Table, TQDBStatementUndo::IsNeeded(Table));
  const auto insertOrUndo = [&] {
    try {
      InsertRows(undo);
    } catch (...) {
      undo.Undo();
      RowsAffected = 0;
      throw;
    }
  };
  TQDBCursor& cursor = *Table.Handle();
  if (cursor.InTransaction()) return insertOrUndo();
  if (!cursor.LockTable(ltRW, kWriteLockTries, kWriteLockDelayMs, true))
    throw EQDBException(20224, "Table is locked");
  const bool exclusive = cursor.LockTable(ltXIRW, 1, 0, false);
  const auto unlock = [&] {
    if (exclusive) cursor.UnlockTable(ltXIRW, true);
    cursor.UnlockTable(ltRW, true);
  };
  cursor.BeginBatchUpdate();
  try {
    insertOrUndo();
    // A batch whose write fails is dropped whole; the locks are given back all the same.
    cursor.EndBatchUpdate();
  } catch (...) {
    // The row's or the write's error is the one reported, whatever the cancel and
    // unlock give.
    try {
      cursor.CancelBatchUpdate();
      unlock();
    } catch (...) {
    }
    throw;
  }
  unlock();
}

void TQDBSQLInsert::InsertSelectedRows(TQDBTable& Source, TQDBTable& Table, TQDBStatementUndo& Undo) {
  for (; !Source.Eof(); Source.Next()) {
    Table.Insert();
    try {
      for (int i = 0; i < Source.Fields().Count(); ++i) {
        plat::TField& target = FFieldNames.empty() ? *Table.Fields()[i] : *Table.FieldByName(FFieldNames[i]);
        CopyTFieldValue(*Source.Fields()[i], target);
      }
      Table.Post();
    } catch (...) {
      Table.Cancel();
      throw;
    }
    Undo.Inserted();
    ++RowsAffected;
  }
}

}  // namespace qdb
