#pragma once
// TQDBSQLRowChange: what UPDATE and DELETE share. Each finds its rows with an internal
// "select * from table [where ...]" on a lexer of its own, built from the statement's
// tokens. That query must read one plain table (no join, comma list, subquery, GROUP
// BY, HAVING or aggregate) and use every token: anything else is refused before a row
// changes. Its live result is the table itself, read through the WHERE condition; the
// rows it selects are collected first and then changed one by one, each once, however
// a change moves a row in the result's order or filter.
//
// Outside a transaction the statement takes the table's RW lock (and XIRW when free)
// with up to 1125 attempts 80 ms apart, giving the table-data lock back in each pause.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/sql/lexer/QDBLexer.h"
#include "engine/sql/statements/KeptParameterValues.h"
#include "engine/sql/statements/QDBSQLCommand.h"
#include "engine/sql/statements/QDBSQLTableObjects.h"
#include "platform/data/DataSetTypes.h"

namespace qdb {

class TQDBExpression;
class TQDBSQLSelect;
class TQDBTable;

class TQDBSQLRowChange : public TQDBSQLCommand {
public:
  ~TQDBSQLRowChange() override;

  // A statement whose parameters are all values, on a table of the query's own
  // database, keeps its internal query's tree between runs as a kept query does
  // (TQDBSQLCursorCommand::TakeUpKeptTree); the table it changes through is opened for
  // each run.
  bool CanRunAgain() const override;
  void RebindParameters() override { FParameterValues.Rebind(); }
  bool TakeUpAgain() override;
  bool LetGoBetweenRuns() noexcept override;

protected:
  TQDBSQLRowChange(TQDBLexer& Lexer, TQDBDataSet& Query);

  // The internal query's command, begun with "select *" (and "from" WithFrom) at the
  // position of At.
  void BeginSelect(const TToken& At, bool WithFrom);
  // Appends the tokens of the statement's command from First up to (not including)
  // Last; -1 for Last runs to the end of the command.
  void CopyTokensToSelect(std::int32_t First, std::int32_t Last);
  // Parses the internal query and refuses what it leaves or what is no plain table.
  void ParseSelect();
  // After the whole parse: notes the parameter values of the internal query and of
  // Values (the statement's own expressions), for a run again.
  void NoteParameterValues(const std::vector<std::unique_ptr<TQDBExpression>>& Values);

  // Runs the internal query for Query; its result table, which reads the target table
  // itself. A root other than the one-table operator is refused.
  TQDBTable& RunSelect(TQDBDataSet& Query, bool IsRoot);
  // A second table component on the result's table, open, for the changes.
  TQDBSQLTableObjects OpenChangeTable(TQDBTable& Result) const;
  // The bookmark of every row of Result, from its first row on.
  static std::vector<plat::TBookmark> CollectRows(TQDBTable& Result);

  // The table's RW lock through Cursor, 1125 attempts 80 ms apart, the table-data lock
  // given back during each pause; then XIRW when it is free. False when RW was not had.
  bool TryLockForChange(TQDBCursor& Cursor);
  // Gives back what TryLockForChange took.
  void UnlockAfterChange(TQDBCursor& Cursor);

  // The table-data lock of a cursor, held while the object lives.
  class TTableDataLock {
  public:
    explicit TTableDataLock(TQDBCursor& Cursor);
    ~TTableDataLock();
    TTableDataLock(const TTableDataLock&) = delete;
    TTableDataLock& operator=(const TTableDataLock&) = delete;

  private:
    TQDBCursor& FCursor;
  };

  std::unique_ptr<TQDBSQLSelect> InternalSelecter;

private:
  TQDBLexer FSelectLexer;
  bool FXIRWTaken = false;
  // Each parameter value copied into FSelectLexer, with the statement's own token value.
  std::map<const TQDBVariant*, const TQDBVariant*> FCopiedValues;
  TKeptParameterValues FParameterValues;
  bool FParametersAreValues = false;
};

}  // namespace qdb
