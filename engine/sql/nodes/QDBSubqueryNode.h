#pragma once
// TQDBSubqueryNode: a subquery as the comparison and Boolean nodes use it: whether it
// gives any row, whether a value is among its first column's values, and a comparison
// of a value with all or any of them. The subquery node kind implements it.

#include <optional>

#include "engine/sql/nodes/QDBExprNode.h"

namespace qdb {

class TQDBSubqueryNode : public TQDBExprNode {
public:
  using TQDBExprNode::TQDBExprNode;

  virtual bool Exists() = 0;
  // Whether TestedValue is among the first column's values: true when found, false
  // when not found and no value is null, unknown (empty) when not found and some value
  // is null, as a comparison with that null is unknown.
  virtual std::optional<bool> IsValueIn(const TQDBVariant& TestedValue) = 0;
  // Whether TestedValue, on the left of Operator, stands in that relation to all
  // (qALL) or any (qANY) of the values.
  virtual bool QuantifiedCompare(TQDBDataOperator CompareOperator, TQDBQuantifier Quantifier,
                                 const TQDBVariant& TestedValue) = 0;
};

}  // namespace qdb
