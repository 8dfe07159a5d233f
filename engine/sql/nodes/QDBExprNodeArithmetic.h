#pragma once
// TQDBExprNodeArithmetic: the four arithmetic operators and the numeric functions.
//
// A difference is written as doADD over the first operand and a doSUB (negation) of
// the second; the sum subtracts such an operand directly, so that integers, day
// numbers and milliseconds are computed exactly (ExactArithmetic.h): a result that
// does not fit the type the operation works in raises the platform's integer overflow
// instead of wrapping. A real function given an argument it does not accept raises the
// platform's floating-point error of that kind (NumericArguments.h); no NaN or
// infinity is ever stored.

#include "engine/sql/nodes/QDBExprNode.h"

namespace qdb {

class TQDBExprNodeArithmetic : public TQDBExprNode {
public:
  using TQDBExprNode::TQDBExprNode;

  // 30121 "Unknown operator: '%s'" for an operator that is no arithmetic.
  TQDBVariant* GetDataValue() override;
  TQDBAdvancedFieldType GetDataType() override;

private:
  void EvaluateSum();
  void EvaluateRealFunction();
  void EvaluateRound();
  [[noreturn]] void RaiseUnknownOperator() const;
};

}  // namespace qdb
