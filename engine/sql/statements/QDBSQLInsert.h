#pragma once
// INSERT INTO [MEMORY] [file .] table [PASSWORD 'password'] [(columns)] VALUES (row)
// [, (row) ...], or with a SELECT (in parentheses or not) in place of VALUES. A value
// may be a scalar subquery, run when its row is inserted. The selected rows are first
// copied into a temporary table, then appended. A failing row leaves nothing of the
// statement: several rows are inserted as one change (see InsertAsOne); a single
// VALUES row is posted alone, which needs nothing more. A statement that can run again
// keeps its table component between runs (TKeptStatementTable).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/statements/KeptParameterValues.h"
#include "engine/sql/statements/QDBSQLCommand.h"

namespace qdb {

class TKeptStatementTable;
class TQDBExpression;
class TQDBSQLSelect;
class TQDBStatementUndo;
class TQDBTable;

}  // namespace qdb

namespace plat {
class TField;
}

namespace qdb {

class TQDBSQLInsert : public TQDBSQLCommand {
public:
  ~TQDBSQLInsert() override;
  void ExecSQL(TQDBDataSet& Query, bool IsRoot, bool RequestLive, bool& ReadOnly, TQDBAO* ParentQueryAO,
               TQDBCursor* ParentCursor) override;
  // The VALUES form whose values are all literals and parameters.
  bool CanRunAgain() const override { return FRunsAgain; }
  void RebindParameters() override;

protected:
  friend class TQDBSQLCommand;
  TQDBSQLInsert(TQDBLexer& Lexer, TQDBDataSet& Query);
  void Parse() override;

private:
  // One VALUES row and where it starts, for the length check; the target field of
  // each value, found at its first use on the table component it belongs to.
  struct TValuesRow {
    std::vector<std::unique_ptr<TQDBExpression>> Values;
    std::int32_t LineNum = 0;
    std::int32_t ColumnNum = 0;
    std::vector<plat::TField*> Targets;
  };

  void ParseTarget();
  void ParseColumnList();
  void ParseInsertValues();
  // The SELECT from the current SELECT token; a ")" must close it when Parenthesized.
  void ParseSelect(bool Parenthesized);
  // Every row against the column list, or without one against FieldCount, before any
  // row is inserted: 20259 names the first row that differs.
  void CheckRowLengths(int FieldCount) const;
  // Notes the values that are parameters; the statement can run again when every
  // value is a literal or a parameter and every parameter of its command is a value.
  void FindParameterValues();
  // The VALUES rows into the open Table; TableMaking names the kept component Table is
  // (TKeptStatementTable::Making), 0 for one made for this run alone.
  void InsertValues(TQDBTable& Table, std::uint64_t TableMaking);
  void InsertRow(TQDBTable& Table, TValuesRow& Row);
  // The value's column is named by the column list when it has a non-empty name for
  // each value of the row; otherwise it is the table's field of the value's place.
  bool IsNamedTarget(const TValuesRow& Row, std::size_t ValueNo) const;
  plat::TField& TargetField(TQDBTable& Table, TValuesRow& Row, std::size_t ValueNo) const;
  // Runs InsertRows, which notes each row it posts in the undo, as one change of
  // Table (QDBSQLInsertSelect.cpp): outside a transaction under the table's write lock
  // in one batch of its cursor; when a row fails, the batch is cancelled and the undo
  // takes back what the batch does not (MEMORY, transactions).
  void InsertAsOne(TQDBTable& Table, const std::function<void(TQDBStatementUndo&)>& InsertRows);
  // The SELECT form (QDBSQLInsertSelect.cpp): the query's rows into a temporary table,
  // then appended to Table.
  void InsertSelected(TQDBDataSet& Query, bool IsRoot, bool& ReadOnly, TQDBTable& Table);
  void InsertSelectedRows(TQDBTable& Source, TQDBTable& Table, TQDBStatementUndo& Undo);

  std::string FTableName;
  std::string FDatabaseFileName;
  std::string FPassword;
  std::vector<std::string> FFieldNames;
  std::vector<TValuesRow> FFieldValues;
  std::unique_ptr<TQDBSQLSelect> FInternalSelecter;
  TKeptParameterValues FParameterValues;
  bool FRunsAgain = false;
  // The table of a statement that runs again in the query's own database.
  std::unique_ptr<TKeptStatementTable> FKeptTable;
  // The kept component whose fields the rows' Targets are; 0 for none.
  std::uint64_t FTargetsMaking = 0;
};

}  // namespace qdb
