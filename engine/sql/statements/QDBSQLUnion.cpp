/*
 * Parses a query expression into a tree of nodes and later builds from it the tree of TQDBAO
 * objects that is executed. Precedence comes from the nesting of the parse methods: the expression
 * level takes UNION and EXCEPT, the term level INTERSECT, the primary level a SELECT or a
 * parenthesis. They share the lexer's position, and each leaves the current token at the first one
 * it did not use. A root that is a lone SELECT is treated apart: only it may carry INTO, and only
 * its tree may run again.
 */
#include "engine/sql/statements/QDBSQLUnion.h"

#include "engine/components/datasets/QDBDataSet.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/algebra/QDBAOUnion.h"
#include "engine/sql/lexer/AsciiText.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "engine/sql/nodes/QDBSelectListItem.h"
#include "engine/sql/statements/QDBQueryExprNode.h"
#include "engine/sql/statements/QDBSQLSelect.h"
#include "engine/sql/statements/QDBTableReference.h"

namespace qdb {

TQDBSQLUnion::TQDBSQLUnion(TQDBLexer& Lexer, TQDBDataSet& Query) : TQDBSQLCursorCommand(Lexer, Query) {}

// The AO tree is freed in the body, while FRootNode and its SELECT commands still exist; members
// are destroyed only afterwards.
TQDBSQLUnion::~TQDBSQLUnion() { FreeRootAO(); }

void TQDBSQLUnion::Parse() {
  GetCurrentToken();
  FRootNode = ParseQueryExpression();
  ParseOrderBy();
  TQDBQueryExprNode& root = *FRootNode;
  // The ORDER BY written after the last SELECT orders the whole expression.
  if (OrderBy.empty() && root.Right && root.Right->SelectCommand) OrderBy = std::move(root.Right->SelectCommand->OrderBy);
  // A lone SELECT passes its INTO target up to this command, where CheckIntoIsNoSource reads it.
  // FParametersAreValues can become true only in this branch, so it stays false for a set
  // operation.
  if (root.SelectCommand) {
    const TQDBSQLSelect& select = *root.SelectCommand;
    select.NoteParameterValues(FParameterValues);
    FParametersAreValues = FParameterValues.CoversAll(CountParameterTokens());
    IntoTable = select.IntoTable;
    IntoDatabase = select.IntoDatabase;
    IntoMemory = select.IntoMemory;
    IntoImmediate = select.IntoImmediate;
  } else if (root.HasInto()) {
    throw EQDBException(20272,
                        "UNION subselect cannot contain INTO caluse. Use SELECT * INTO table FROM (select ... union "
                        "select ...) instead");
  }
}

// Operators of this level group from the left: each new operand joins the node holding what was
// read before, so A EXCEPT B UNION C means (A EXCEPT B) UNION C.
std::unique_ptr<TQDBQueryExprNode> TQDBSQLUnion::ParseQueryExpression() {
  std::unique_ptr<TQDBQueryExprNode> node = ParseQueryTerm();
  while (GetCurrentToken()) {
    if (IsReservedWord(Token, rwUNION))
      ParseOperation(*node, qetUnion, false);
    else if (IsReservedWord(Token, rwEXCEPT) || IsReservedWord(Token, rwMINUS))
      ParseOperation(*node, qetExcept, false);
    else
      break;
  }
  return node;
}

std::unique_ptr<TQDBQueryExprNode> TQDBSQLUnion::ParseQueryTerm() {
  std::unique_ptr<TQDBQueryExprNode> node = ParseQueryPrimary();
  while (GetCurrentToken() && IsReservedWord(Token, rwINTERSECT)) ParseOperation(*node, qetIntersect, true);
  return node;
}

void TQDBSQLUnion::ParseOperation(TQDBQueryExprNode& Node, TQDBQueryExprType Type, bool Term) {
  GetNextToken();
  const bool all = ParseAll();
  std::unique_ptr<std::vector<std::string>> columns;
  const bool corresponding = ParseCorresponding(columns);
  // INTERSECT takes a single primary on its right, the other operators a whole term. In A UNION B
  // INTERSECT C the term B INTERSECT C is therefore read first and becomes the right side of
  // UNION.
  std::unique_ptr<TQDBQueryExprNode> right = Term ? ParseQueryPrimary() : ParseQueryTerm();
  Node.AddNode(Type, std::move(right), all, corresponding, std::move(columns));
}

std::unique_ptr<TQDBQueryExprNode> TQDBSQLUnion::ParseQueryPrimary() {
  if (Token.TokenType != tktLeftParenthesis) return ParseQueryBlock();
  GetNextToken();
  // Inside parentheses parsing starts again at the loosest level, so (A UNION B) INTERSECT C forms
  // the union first.
  std::unique_ptr<TQDBQueryExprNode> node = ParseQueryExpression();
  if (GetCurrentToken() && Token.TokenType == tktRightParenthesis) GetNextToken();
  return node;
}

std::unique_ptr<TQDBQueryExprNode> TQDBSQLUnion::ParseQueryBlock() {
  if (!IsReservedWord(Token, rwSELECT)) RaiseExpected(30194, "SELECT");
  auto node = std::make_unique<TQDBQueryExprNode>();
  node->SelectCommand = TQDBSQLCommand::Create<TQDBSQLSelect>(LLex, LQuery);
  // The nested SELECT has its own Token and has moved the shared lexer on; this command's Token
  // must be read again before the callers test it.
  GetCurrentToken();
  return node;
}

bool TQDBSQLUnion::ParseAll() {
  if (!IsReservedWord(Token, rwALL)) return false;
  GetNextToken();
  return true;
}

// Without CORRESPONDING the result is false; CORRESPONDING alone gives true and leaves ColumnList
// null; CORRESPONDING BY (a, b) gives true and a list of those two names.
bool TQDBSQLUnion::ParseCorresponding(std::unique_ptr<std::vector<std::string>>& ColumnList) {
  if (!IsReservedWord(Token, rwCORRESPONDING)) return false;
  GetNextToken();
  if (!IsReservedWord(Token, rwBY)) return true;
  GetNextToken();
  if (Token.TokenType != tktLeftParenthesis) RaiseExpected(30193, "(");
  GetNextToken();
  ColumnList = std::make_unique<std::vector<std::string>>();
  ParseColumnNameList(*ColumnList);
  if (GetCurrentToken() && Token.TokenType == tktRightParenthesis) GetNextToken();
  return true;
}

void TQDBSQLUnion::ExecSQL(TQDBDataSet& Query, bool IsRoot, bool RequestLive, bool& ReadOnly,
                           TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) {
  CheckIntoIsNoSource();
  TQDBSQLCursorCommand::ExecSQL(Query, IsRoot, RequestLive, ReadOnly, ParentQueryAO, ParentCursor);
}

std::unique_ptr<TQDBAO> TQDBSQLUnion::BuildAOTree(TQDBDataSet& Query, bool RequestLive, TQDBAO* ParentQueryAO,
                                                  TQDBCursor* ParentCursor, bool AllowNotAppliedConditions) {
  // Set before the walk, because BuildNodeAO hands this dataset to the SELECT at each leaf.
  ResultDataset = &Query;
  std::unique_ptr<TQDBAO> AO =
      BuildNodeAO(*FRootNode, RequestLive, ParentQueryAO, ParentCursor, AllowNotAppliedConditions);
  ApplyOrderBy(*AO);
  return AO;
}

// Works depth first: both operands are built before the TQDBAOUnion that takes ownership of them.
// The caller's RequestLive reaches a SELECT only when that is the root; operands are built with
// true.
std::unique_ptr<TQDBAO> TQDBSQLUnion::BuildNodeAO(TQDBQueryExprNode& Node, bool RequestLive, TQDBAO* ParentQueryAO,
                                                  TQDBCursor* ParentCursor, bool AllowNotAppliedConditions) {
  if (Node.SelectCommand)
    return Node.SelectCommand->BuildAOTree(*ResultDataset, RequestLive, ParentQueryAO, ParentCursor,
                                           AllowNotAppliedConditions);
  std::unique_ptr<TQDBAO> left =
      BuildNodeAO(*Node.Left, true, ParentQueryAO, ParentCursor, AllowNotAppliedConditions);
  std::unique_ptr<TQDBAO> right =
      BuildNodeAO(*Node.Right, true, ParentQueryAO, ParentCursor, AllowNotAppliedConditions);
  const TQDBUnionType type =
      Node.NodeType == qetExcept ? autExcept : (Node.NodeType == qetIntersect ? autIntersect : autUnion);
  std::unique_ptr<TQDBFields> fields;
  if (Node.CorrespondingFields) {
    fields = std::make_unique<TQDBFields>();
    for (const std::string& name : *Node.CorrespondingFields) {
      TQDBSelectListItem item;
      item.FieldName = name;
      fields->Append(item);
    }
  }
  // The field list stays owned by this function and is freed on return; it is null unless
  // CORRESPONDING BY named columns.
  return std::make_unique<TQDBAOUnion>(std::move(left), std::move(right), type, ParentQueryAO, ParentCursor,
                                       Node.Corresponding, !Node.All, fields.get());
}

bool TQDBSQLUnion::AllConditionsApplied() { return FRootNode->AllConditionsApplied(); }

bool TQDBSQLUnion::CanExecuteAgain() const {
  const TQDBSQLSelect* select = FRootNode->SelectCommand.get();
  // Both ORDER BY lists are tested, since Parse moves a SELECT's list up to this command only from
  // the right side of a set operation.
  return select != nullptr && !select->Distinct && select->OrderBy.empty() && OrderBy.empty() &&
         IntoTable.empty() && RootAO() != nullptr && RootAO()->IsAOTable();
}

bool TQDBSQLUnion::CanRunAgain() const {
  const bool keptTree = CanExecuteAgain() || (RootAO() != nullptr && RootAO()->KeepsChildren());
  // FParametersAreValues must be tested before SelectCommand is dereferenced: it is true only for
  // a lone SELECT, whereas KeepsChildren says nothing about the root node.
  return FParametersAreValues && keptTree && FRootNode->SelectCommand->FromTables.front()->DatabaseName.empty();
}

bool TQDBSQLUnion::CanKeepTableCopy() const {
  const TQDBSQLSelect* select = FRootNode->SelectCommand.get();
  return FParametersAreValues && select != nullptr && select->BuiltTableCopy() && !select->Distinct &&
         select->OrderBy.empty() && OrderBy.empty() && IntoTable.empty() &&
         select->FromTables.front()->DatabaseName.empty();
}

void TQDBSQLUnion::ForEachFromTable(const std::function<void(const TQDBTableReference&)>& Visit) const {
  FRootNode->ForEachFromTable(Visit);
}

void TQDBSQLUnion::CheckIntoIsNoSource() const {
  if (IntoTable.empty()) return;
  const bool intoMemory = IntoMemory || LQuery.InMemory();
  ForEachFromTable([&](const TQDBTableReference& Table) {
    // Every table of an in-memory query lies in MEMORY, whatever file it names.
    const bool sameDatabase = Table.InMemory == intoMemory &&
                              (intoMemory || AsciiSameText(Table.DatabaseName, IntoDatabase));
    // Names are compared without regard to ASCII case. For a query on disk, SELECT * INTO t FROM T
    // leaves both database names empty, so the databases match, the tables match and 30447 is
    // raised.
    if (!sameDatabase || !AsciiSameText(Table.TableName, IntoTable)) return;
    const std::string database =
        !IntoDatabase.empty() ? IntoDatabase : (intoMemory ? std::string("MEMORY") : LQuery.DatabaseName());
    throw EQDBException(30447, "Cannot copy table '%s.%s' into it self", {database, IntoTable});
  });
}

}  // namespace qdb
