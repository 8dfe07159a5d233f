#pragma once
// TQDBSQLCursorCommand: the base of the statements that yield a cursor (a query and the
// query expressions inside other statements). ExecSQL builds the operator tree, locks
// its tables, executes it, decides whether the result may be edited, and writes the
// rows into the SELECT INTO target. It also parses and applies ORDER BY, which a query
// block and a query expression share.

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/statements/QDBSQLCommand.h"

namespace qdb {

class TQDBTable;

// One ORDER BY item: a column by name (qualified or not) or by its number.
struct TQDBOrderByItem {
  std::string TableName;
  std::string ColumnName;
  bool Descending = false;
};

class TQDBSQLCursorCommand : public TQDBSQLCommand {
public:
  ~TQDBSQLCursorCommand() override;

  void ExecSQL(TQDBDataSet& Query, bool IsRoot, bool RequestLive, bool& ReadOnly, TQDBAO* ParentQueryAO,
               TQDBCursor* ParentCursor) override;
  // The root operator's result table and its cursor; nullptr before a run.
  TQDBCursor* GetResultCursor() override;
  TQDBDataSet* GetResultDataset() override;

  // The operator tree of the statement for Query. Without AllowNotAppliedConditions a
  // condition part that no operator takes raises; with it the part is left for the
  // caller (AllConditionsApplied then says false).
  virtual std::unique_ptr<TQDBAO> BuildAOTree(TQDBDataSet& Query, bool RequestLive, TQDBAO* ParentQueryAO,
                                              TQDBCursor* ParentCursor, bool AllowNotAppliedConditions) = 0;
  virtual bool AllConditionsApplied() = 0;

  // Executes the built tree under its tables' shared locks, given back on every path:
  // a step of ExecSQL, and on its own the tree run again for the enclosing row
  // ParentCursor holds now, where CanExecuteAgain allows it.
  void ExecuteTree(bool IsRoot, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor);
  // A one-table root, whose filter reads the enclosing row as the rows are read, can.
  virtual bool CanExecuteAgain() const { return false; }
  // A root that copies one table's rows into its result table may keep the table's
  // operator and its result table for the next run (TQDBAO::KeepForRerun); the table
  // is let go as soon as each run has copied its rows.
  virtual bool CanKeepTableCopy() const { return false; }

  // Opens the tree's tables and takes their shared locks (TakeSharedLocks); false when
  // they failed.
  bool LockTables();
  // 20227 when a lock could not be released.
  void UnlockTables();

  TQDBAO* RootAO() const { return FRootAO.get(); }

  // A tree whose root is a one-table operator, kept from one run to the next on new
  // parameter values (its filter reads them as it runs). TakeUpKeptTree takes its table
  // up again and has the next ExecSQL execute the tree again; false when it is to be
  // parsed anew (see TQDBSQLCommand::TakeUpAgain). LetGoOfKeptTree lets the table go
  // between runs as TKeptStatementTable lets its table go; false when it cannot.
  bool TakeUpKeptTree();
  bool LetGoOfKeptTree() noexcept;

  // SELECT INTO: the target table, its database file (empty: the query's database),
  // and IMMEDIATE (the root writes the target directly). IntoMemory is the base's.
  std::string IntoTable;
  std::string IntoDatabase;
  bool IntoImmediate = false;
  std::vector<TQDBOrderByItem> OrderBy;

protected:
  using TQDBSQLCommand::TQDBSQLCommand;

  // ORDER BY item [, item ...]: nothing when the current token is not ORDER.
  void ParseOrderBy();
  // Turns the ORDER BY items into AO's result index: a name or a column number
  // (counting the visible columns from 1) that no column has raises 30195.
  void ApplyOrderBy(TQDBAO& AO);

  // The tree goes before the statement's FROM items, whose database components its
  // tables use: the subclasses that own those call this first in their destructors.
  void FreeRootAO();

  // The query dataset of the build in progress.
  TQDBDataSet* ResultDataset = nullptr;

private:
  void ParseOrderByItem();
  // Copies the root's result into the INTO target through the table component.
  void CopyResultIntoTarget(TQDBDataSet& Query);

  // The kept tree's table component: a one-table root's result dataset, or the table
  // a kept copy reads; nullptr when there is none.
  TQDBTable* KeptTable() const;
  // After a run of a kept copy: its table is let go at once, or, when it cannot be,
  // not kept.
  void LetGoOfCopiedTable() noexcept;

  std::unique_ptr<TQDBAO> FRootAO;
  bool FReuseTree = false;
  // The kept tree's table was let go after the last run.
  bool FTableSuspended = false;
};

}  // namespace qdb
