#pragma once
// DELETE FROM [MEMORY] [file .] table [alias] [PASSWORD 'password'] [WHERE condition]:
// the rows of the internal "select * FROM ..." are deleted. When the query's result
// keeps an active record bitmap the rows are deleted through the result itself
// (Direct); otherwise they are collected first and deleted through a second table
// component. The rows go as one: outside a transaction the deletes form one batch of
// the cursor, cancelled when one fails; where a cancelled batch does not put the
// deleted rows back (MEMORY, transactions), a statement undo inserts them again, and
// the rows are then always deleted through the second component.

#include <vector>

#include "engine/sql/statements/QDBSQLRowChange.h"
#include "platform/data/DataSetTypes.h"

namespace qdb {

class TQDBTable;

class TQDBSQLDelete : public TQDBSQLRowChange {
public:
  void ExecSQL(TQDBDataSet& Query, bool IsRoot, bool RequestLive, bool& ReadOnly, TQDBAO* ParentQueryAO,
               TQDBCursor* ParentCursor) override;

protected:
  friend class TQDBSQLCommand;
  using TQDBSQLRowChange::TQDBSQLRowChange;
  void Parse() override;

private:
  // Deletes the rows through Result (Change nullptr) or through Change, in a batch of
  // that table's cursor when InBatch.
  void DeleteRows(TQDBTable& Result, TQDBTable* Change, bool InBatch, bool UndoNeeded);
  // Deletes Rows through Change; when one fails, the undo (when UndoNeeded) inserts
  // the rows deleted before it again.
  void DeleteCollectedRows(const std::vector<plat::TBookmark>& Rows, TQDBTable& Change, bool UndoNeeded);
};

}  // namespace qdb
