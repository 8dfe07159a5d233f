#pragma once
// The factories of the nodes that SELECT execution brings: subqueries and aggregates.
// The SQL statements set them, for the parsing thread, while they parse the places
// that allow them; elsewhere (filters, defaults) the parser raises a clear error at
// the first subquery or aggregate it meets.

#include <functional>
#include <memory>

#include "engine/sql/nodes/QDBExprNode.h"

namespace qdb {

class TQDBLexer;

// Reads a subquery starting at the lexer's current token (SELECT) and leaves the lexer
// at the first token after it. Dataset is the query the expression belongs to.
using TQDBSubqueryNodeFactory = std::function<TQDBExprNode::TNodePtr(
    TQDBLexer& Lexer, void* Dataset, bool MustHaveOneRow, bool MustHaveOneField)>;
// COUNT(*) has no argument.
using TQDBAggregateNodeFactory =
    std::function<TQDBExprNode::TNodePtr(TQDBDataOperator Operator, bool Distinct, TQDBExprNode::TNodePtr Argument)>;

// An empty function takes the factory away again.
void SetSubqueryNodeFactory(TQDBSubqueryNodeFactory Factory);
void SetAggregateNodeFactory(TQDBAggregateNodeFactory Factory);
const TQDBSubqueryNodeFactory& SubqueryNodeFactory();
const TQDBAggregateNodeFactory& AggregateNodeFactory();

}  // namespace qdb
