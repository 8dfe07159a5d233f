#pragma once
// TQDBSubqueryNode: a subquery as the comparison and Boolean nodes use it: whether it
// gives any row, whether a value is among its first column's values, and a comparison
// of a value with all or any of them. The subquery node kind implements it.

#include "engine/sql/nodes/QDBExprNode.h"

namespace qdb {

class TQDBSubqueryNode : public TQDBExprNode {
public:
  using TQDBExprNode::TQDBExprNode;

  virtual bool Exists() = 0;
  // Whether TestedValue, not null, is among the first column's values; a null among
  // them matches nothing, so the answer is always true or false.
  virtual bool IsValueIn(const TQDBVariant& TestedValue) = 0;
  // Whether TestedValue, on the left of Operator, stands in that relation to all
  // (qALL) or any (qANY) of the values.
  virtual bool QuantifiedCompare(TQDBDataOperator CompareOperator, TQDBQuantifier Quantifier,
                                 const TQDBVariant& TestedValue) = 0;
};

}  // namespace qdb
