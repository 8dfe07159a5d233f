#pragma once
// UPDATE [MEMORY] [file .] table [alias] [PASSWORD 'password'] SET column = value [, ...]
// [WHERE condition], and the row form SET (columns) = (subquery). A column may be
// qualified by the table's name, not by its alias.
//
// Each selected row is edited (which reads it again), every SET value is computed from
// that record, and only then are the values written and the row posted. The rows change
// as one: outside a transaction in one batch of the cursor, and where a cancelled batch
// does not take the changed rows back, a statement undo does. A conflict with another
// session's record (cursor codes -4, -12, -13) is tried again up to 15 times, 100 ms
// apart, from the table as it was before the attempt. Other errors end the statement.

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/statements/QDBSQLRowChange.h"

namespace qdb {

class TQDBExpression;
class TQDBStatementUndo;
class TQDBTable;

class TQDBSQLUpdate : public TQDBSQLRowChange {
public:
  ~TQDBSQLUpdate() override;
  void ExecSQL(TQDBDataSet& Query, bool IsRoot, bool RequestLive, bool& ReadOnly, TQDBAO* ParentQueryAO,
               TQDBCursor* ParentCursor) override;

  const TQDBSQLTableName& Table() const { return FTable; }
  const std::vector<std::string>& FieldNames() const { return FFieldNames; }

protected:
  friend class TQDBSQLCommand;
  TQDBSQLUpdate(TQDBLexer& Lexer, TQDBDataSet& Query);
  void Parse() override;

private:
  // A SET column: its name, or the table's name, a dot and its name.
  void ParseColumnReference();
  void ParseSetList();
  void ParseRowSubquerySet();

  // The attempts outside a transaction, or the one inside it.
  void UpdateWithRetries(TQDBTable& Result, TQDBTable& Change);
  // Changes every row or, when one fails, none: the undo (when UndoNeeded) takes back
  // the rows changed before the failing one.
  void UpdateAsOne(const std::vector<plat::TBookmark>& Rows, TQDBTable& Change, bool UndoNeeded);
  // Changes each row once, noting it in Undo; Posted counts the rows posted.
  void UpdateRows(const std::vector<plat::TBookmark>& Rows, TQDBTable& Change, TQDBStatementUndo& Undo,
                  std::int32_t& Posted);
  // The new values of the change table's row being edited, each a copy.
  std::vector<TQDBVariant> ComputeValues(TQDBTable& Change);

  TQDBSQLTableName FTable;
  std::vector<std::string> FFieldNames;
  std::vector<std::unique_ptr<TQDBExpression>> FFieldValues;
  std::unique_ptr<TQDBExpression> FFieldValuesSubqueryExpr;
};

}  // namespace qdb
