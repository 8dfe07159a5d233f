#pragma once
// START TRANSACTION, COMMIT [FLUSH] and ROLLBACK: they run on the query's database
// component and change no rows.

#include "engine/sql/statements/QDBSQLCommand.h"

namespace qdb {

class TQDBDatabase;

// What the three share: ExecSQL hands the query's database component, which the query
// holds while its statements run, to Run.
class TQDBSQLTransactionStatement : public TQDBSQLCommand {
public:
  void ExecSQL(TQDBDataSet& Query, bool IsRoot, bool RequestLive, bool& ReadOnly, TQDBAO* ParentQueryAO,
               TQDBCursor* ParentCursor) final;

protected:
  using TQDBSQLCommand::TQDBSQLCommand;
  virtual void Run(TQDBDatabase& Database) = 0;
};

class TQDBSQLStartTransaction : public TQDBSQLTransactionStatement {
protected:
  friend class TQDBSQLCommand;
  using TQDBSQLTransactionStatement::TQDBSQLTransactionStatement;
  // START, then TRANSACTION; what follows is not examined.
  void Parse() override;
  void Run(TQDBDatabase& Database) override;
};

class TQDBSQLCommit : public TQDBSQLTransactionStatement {
public:
  bool Flush() const { return FFlush; }

protected:
  friend class TQDBSQLCommand;
  using TQDBSQLTransactionStatement::TQDBSQLTransactionStatement;
  // COMMIT and any tokens; FLUSH among them flushes the file after the commit.
  void Parse() override;
  void Run(TQDBDatabase& Database) override;

private:
  bool FFlush = false;
};

class TQDBSQLRollback : public TQDBSQLTransactionStatement {
protected:
  friend class TQDBSQLCommand;
  using TQDBSQLTransactionStatement::TQDBSQLTransactionStatement;
  // ROLLBACK; what follows is not examined.
  void Parse() override;
  void Run(TQDBDatabase& Database) override;
};

}  // namespace qdb
