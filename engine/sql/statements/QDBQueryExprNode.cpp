/*
 * Keeps a query expression as a binary tree: a leaf holds a select command, an operator node holds
 * two operands. AddNode grows the tree, and the other methods walk it down to the selects, taking
 * a node without a select command as one with both children.
 */
#include "engine/sql/statements/QDBQueryExprNode.h"

#include "engine/sql/statements/QDBSQLSelect.h"

namespace qdb {

TQDBQueryExprNode::TQDBQueryExprNode() = default;

TQDBQueryExprNode::~TQDBQueryExprNode() = default;

void TQDBQueryExprNode::AddNode(TQDBQueryExprType NewType, std::unique_ptr<TQDBQueryExprNode> RightNode, bool bAll,
                                bool bCorresponding, std::unique_ptr<std::vector<std::string>> ColumnList) {
  // The present content moves into a new left child, so this node stays the root and operators
  // group to the left: a, then b, then c gives ((a, b), c).
  auto left = std::make_unique<TQDBQueryExprNode>();
  left->NodeType = NodeType;
  left->Left = std::move(Left);
  left->Right = std::move(Right);
  left->All = All;
  left->Corresponding = Corresponding;
  left->CorrespondingFields = std::move(CorrespondingFields);
  left->SelectCommand = std::move(SelectCommand);
  NodeType = NewType;
  Left = std::move(left);
  Right = std::move(RightNode);
  All = bAll;
  Corresponding = bCorresponding;
  CorrespondingFields = std::move(ColumnList);
}

bool TQDBQueryExprNode::AllConditionsApplied() const {
  if (SelectCommand) return SelectCommand->AllConditionsApplied();
  return Left->AllConditionsApplied() && Right->AllConditionsApplied();
}

bool TQDBQueryExprNode::HasInto() const {
  if (SelectCommand) return !SelectCommand->IntoTable.empty();
  return Left->HasInto() || Right->HasInto();
}

void TQDBQueryExprNode::ForEachFromTable(const std::function<void(const TQDBTableReference&)>& Visit) const {
  if (SelectCommand) return SelectCommand->ForEachFromTable(Visit);
  Left->ForEachFromTable(Visit);
  Right->ForEachFromTable(Visit);
}

}  // namespace qdb
