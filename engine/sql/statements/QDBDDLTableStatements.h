#pragma once
// CREATE TABLE, DROP TABLE and TRUNCATE [TABLE].

#include "engine/sql/statements/QDBDDLTableManipulation.h"

namespace qdb {

class TQDBDDLCreateTable : public TQDBDDLTableManipulation {
public:
  void ExecSQL(TQDBDataSet& Query, bool IsRoot, bool RequestLive, bool& ReadOnly, TQDBAO* ParentQueryAO,
               TQDBCursor* ParentCursor) override;
  bool CreateIfNotExists() const { return FCreateIfNotExists; }

protected:
  friend class TQDBSQLCommand;
  using TQDBDDLTableManipulation::TQDBDDLTableManipulation;
  // From TABLE: [IF NOT EXISTS] table (definitions); nothing may follow the ")".
  void Parse() override;

private:
  bool FCreateIfNotExists = false;
};

class TQDBDDLDropTable : public TQDBDDLTableManipulation {
public:
  // A missing table is no error.
  void ExecSQL(TQDBDataSet& Query, bool IsRoot, bool RequestLive, bool& ReadOnly, TQDBAO* ParentQueryAO,
               TQDBCursor* ParentCursor) override;

protected:
  friend class TQDBSQLCommand;
  using TQDBDDLTableManipulation::TQDBDDLTableManipulation;
  // From TABLE: [IF EXISTS] table; one token after the table is passed over.
  void Parse() override;
};

class TQDBDDLTruncateTable : public TQDBDDLTableManipulation {
public:
  void ExecSQL(TQDBDataSet& Query, bool IsRoot, bool RequestLive, bool& ReadOnly, TQDBAO* ParentQueryAO,
               TQDBCursor* ParentCursor) override;

protected:
  friend class TQDBSQLCommand;
  using TQDBDDLTableManipulation::TQDBDDLTableManipulation;
  // From TRUNCATE: [TABLE] table; one token after the table is passed over.
  void Parse() override;
};

}  // namespace qdb
