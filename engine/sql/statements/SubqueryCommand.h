#pragma once
// TQDBSubqueryCommand: runs a subquery of an expression as a query expression of its
// own (TQDBSQLUnion). It keeps the subquery's first token (command and token number:
// a live result evaluates its filter after the processor has moved on) in the
// statement's lexer and
// parses the command again from there for every build: a built command has handed its
// expressions to the operators. Made by the parser at the subquery's first token, it
// parses the command once, which leaves the lexer after the subquery, and keeps that
// command for the first build. A command built for one enclosing operator and cursor
// whose tree can execute again (a one-table root) is kept after its run and executed
// again for the next enclosing row rather than parsed and built anew.

#include <cstdint>
#include <memory>

#include "engine/sql/algebra/QDBExprNodeSubquery.h"

namespace qdb {

class TQDBDataSet;
class TQDBLexer;
class TQDBSQLUnion;

class TQDBSubqueryCommand : public TQDBSubqueryRunner {
public:
  TQDBSubqueryCommand(TQDBLexer& Lexer, TQDBDataSet& Query);
  ~TQDBSubqueryCommand() override;

  TQDBTable& Run(TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) override;
  void Release() override;
  bool AllConditionsApplied(TQDBAO* ParentQueryAO) override;
  TQDBAdvancedFieldType FirstColumnType() override;
  std::int32_t FirstColumnSize() override;

private:
  // The command as parsed, not built yet; the lexer's position is kept.
  std::unique_ptr<TQDBSQLUnion> UnbuiltCommand();
  // Builds a tree of an unbuilt command for a question about it and frees both after.
  template <class Answer>
  Answer AskTree(TQDBAO* ParentQueryAO, Answer (*Ask)(TQDBSQLUnion& Command, TQDBAO& Root));

  TQDBLexer& LLex;
  TQDBDataSet& LQuery;
  std::int32_t FCommandNo;
  std::int32_t FTokenNo;
  std::unique_ptr<TQDBSQLUnion> FUnbuilt;
  std::unique_ptr<TQDBSQLUnion> FRunning;
  // The enclosing operator and cursor FRunning was built for.
  TQDBAO* FBuiltForAO = nullptr;
  TQDBCursor* FBuiltForCursor = nullptr;
};

}  // namespace qdb
