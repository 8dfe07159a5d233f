#pragma once
// TQDBSQLUnion: a query expression: query blocks joined by UNION, EXCEPT (or
// MINUS) and INTERSECT, which binds tighter, with an ORDER BY over the whole. Every
// query is one, a lone SELECT included; subqueries make one on their own position of
// the lexer and call BuildAOTree.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/statements/KeptParameterValues.h"
#include "engine/sql/statements/QDBSQLCursorCommand.h"

namespace qdb {

class TQDBQueryExprNode;
class TQDBTableReference;

class TQDBSQLUnion : public TQDBSQLCursorCommand {
public:
  ~TQDBSQLUnion() override;

  void ExecSQL(TQDBDataSet& Query, bool IsRoot, bool RequestLive, bool& ReadOnly, TQDBAO* ParentQueryAO,
               TQDBCursor* ParentCursor) override;
  std::unique_ptr<TQDBAO> BuildAOTree(TQDBDataSet& Query, bool RequestLive, TQDBAO* ParentQueryAO,
                                      TQDBCursor* ParentCursor, bool AllowNotAppliedConditions) override;
  bool AllConditionsApplied() override;
  // One query block without DISTINCT or ORDER BY, built into a one-table root.
  bool CanExecuteAgain() const override;
  // A query whose tree can execute again on new parameter values (a one-table root, or
  // a kept copy of one table): every parameter is a value of it, and its table lies in
  // the query's own database. Between runs the
  // table is let go as a prepared INSERT lets its table go (TKeptStatementTable).
  bool CanRunAgain() const override;
  // The result copies one table of the query's own database, with every parameter a
  // value and no DISTINCT, ORDER BY or INTO: the tree can refill its result table.
  bool CanKeepTableCopy() const override;
  void RebindParameters() override { FParameterValues.Rebind(); }
  bool TakeUpAgain() override { return TakeUpKeptTree(); }
  bool LetGoBetweenRuns() noexcept override { return LetGoOfKeptTree(); }
  // Calls Visit for every plain table the query reads, subqueries in FROM included.
  void ForEachFromTable(const std::function<void(const TQDBTableReference&)>& Visit) const;

protected:
  friend class TQDBSQLCommand;
  TQDBSQLUnion(TQDBLexer& Lexer, TQDBDataSet& Query);
  void Parse() override;

private:
  std::unique_ptr<TQDBQueryExprNode> ParseQueryExpression();
  std::unique_ptr<TQDBQueryExprNode> ParseQueryTerm();
  std::unique_ptr<TQDBQueryExprNode> ParseQueryPrimary();
  std::unique_ptr<TQDBQueryExprNode> ParseQueryBlock();
  bool ParseAll();
  bool ParseCorresponding(std::unique_ptr<std::vector<std::string>>& ColumnList);
  // The operation after a set-operator keyword: ALL, CORRESPONDING and the next operand.
  void ParseOperation(TQDBQueryExprNode& Node, TQDBQueryExprType Type, bool Term);
  std::unique_ptr<TQDBAO> BuildNodeAO(TQDBQueryExprNode& Node, bool RequestLive, TQDBAO* ParentQueryAO,
                                      TQDBCursor* ParentCursor, bool AllowNotAppliedConditions);
  // SELECT INTO onto a table the query reads is refused (30447) before anything runs.
  void CheckIntoIsNoSource() const;

  std::unique_ptr<TQDBQueryExprNode> FRootNode;
  TKeptParameterValues FParameterValues;
  // Every parameter of the command is one of FParameterValues.
  bool FParametersAreValues = false;
};

}  // namespace qdb
