#pragma once
// DELETE FROM [MEMORY] [file .] table [alias] [PASSWORD 'password'] [WHERE condition]:
// the rows of the internal "select * FROM ..." are deleted. When the query's result
// keeps an active record bitmap the rows are deleted through the result itself
// (Direct); otherwise they are collected first and deleted through a second table
// component. Outside a transaction the deletes form one batch of the cursor, cancelled
// when one fails.

#include "engine/sql/statements/QDBSQLRowChange.h"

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
  // Batch's cursor when Batch is not nullptr.
  void DeleteRows(TQDBTable& Result, TQDBTable* Change, bool InBatch);
};

}  // namespace qdb
