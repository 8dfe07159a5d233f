#pragma once
// INSERT INTO [MEMORY] [file .] table [PASSWORD 'password'] [(columns)] VALUES (row)
// [, (row) ...]. Rows are posted one by one with no batch: a failing row leaves the
// rows before it. The SELECT forms are recognised and refused until query execution
// exists.

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/statements/QDBSQLCommand.h"

namespace qdb {

class TQDBExpression;
class TQDBTable;

class TQDBSQLInsert : public TQDBSQLCommand {
public:
  ~TQDBSQLInsert() override;
  void ExecSQL(TQDBDataSet& Query, bool IsRoot, bool RequestLive, bool& ReadOnly, TQDBAO* ParentQueryAO,
               TQDBCursor* ParentCursor) override;

protected:
  friend class TQDBSQLCommand;
  TQDBSQLInsert(TQDBLexer& Lexer, TQDBDataSet& Query);
  void Parse() override;

private:
  // One VALUES row and where it starts, for the length check.
  struct TValuesRow {
    std::vector<std::unique_ptr<TQDBExpression>> Values;
    std::int32_t LineNum = 0;
    std::int32_t ColumnNum = 0;
  };

  void ParseTarget();
  void ParseColumnList();
  void ParseInsertValues();
  // The SELECT forms: refused until query execution exists.
  [[noreturn]] void RaiseSelectNotAvailable() const;
  // Every row against the column list, or without one against FieldCount, before any
  // row is inserted: 20259 names the first row that differs.
  void CheckRowLengths(int FieldCount) const;
  void InsertRow(TQDBTable& Table, const TValuesRow& Row);

  std::string FTableName;
  std::string FDatabaseFileName;
  std::string FPassword;
  std::vector<std::string> FFieldNames;
  std::vector<TValuesRow> FFieldValues;
};

}  // namespace qdb
