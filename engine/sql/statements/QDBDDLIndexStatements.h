#pragma once
// CREATE [UNIQUE] INDEX name ON table (columns) and DROP INDEX table.index.

#include <string>
#include <vector>

#include "engine/sql/statements/QDBSQLCommand.h"
#include "engine/sql/statements/QDBSQLFieldDef.h"

namespace qdb {

class TQDBDDLCreateIndex : public TQDBSQLCommand {
public:
  void ExecSQL(TQDBDataSet& Query, bool IsRoot, bool RequestLive, bool& ReadOnly, TQDBAO* ParentQueryAO,
               TQDBCursor* ParentCursor) override;
  bool Unique() const { return FUnique; }
  const std::string& IndexName() const { return FIndexName; }
  const TQDBSQLTableName& Table() const { return FTable; }
  const std::vector<TQDBSQLIndexField>& IndexFields() const { return FIndexFields; }

protected:
  friend class TQDBSQLCommand;
  using TQDBSQLCommand::TQDBSQLCommand;
  // From UNIQUE or INDEX to the ")" after the columns; what follows is not examined.
  void Parse() override;

private:
  void ParseColumns();

  bool FUnique = false;
  std::string FIndexName;
  TQDBSQLTableName FTable;
  std::vector<TQDBSQLIndexField> FIndexFields;
};

class TQDBDDLDropIndex : public TQDBSQLCommand {
public:
  void ExecSQL(TQDBDataSet& Query, bool IsRoot, bool RequestLive, bool& ReadOnly, TQDBAO* ParentQueryAO,
               TQDBCursor* ParentCursor) override;
  const std::string& IndexName() const { return FIndexName; }
  const TQDBSQLTableName& Table() const { return FTable; }

protected:
  friend class TQDBSQLCommand;
  using TQDBSQLCommand::TQDBSQLCommand;
  // From INDEX: [file .] table . index [PASSWORD 'password'].
  void Parse() override;

private:
  std::string FIndexName;
  TQDBSQLTableName FTable;
};

}  // namespace qdb
