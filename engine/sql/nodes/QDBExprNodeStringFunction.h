#pragma once
// TQDBExprNodeStringFunction: concatenation and the string functions (UPPER, LOWER,
// TRIM, LTRIM, RTRIM, LENGTH, POS, SUBSTRING). A null text counts as empty and an empty
// result is null. Positions and counts beyond the 32-bit range mean the range's end.

#include "engine/sql/nodes/QDBExprNode.h"

namespace qdb {

class TQDBExprNodeStringFunction : public TQDBExprNode {
public:
  using TQDBExprNode::TQDBExprNode;

  // 30131 "Unknown operator: '%s'" for an operator that is no string function.
  TQDBVariant* GetDataValue() override;
  TQDBAdvancedFieldType GetDataType() override;
  // CONCAT: the sum of the children's sizes, after every child of another type than the
  // result's was wrapped, once, in a cast to the result type.
  std::int32_t GetDataSize() override;

private:
  void EvaluateConcat();
  // Child 1's value copied into the holder, as text when it is none.
  void CopyTextArgument();
  void EvaluateTextFunction();
  void EvaluateLength();
  void EvaluatePosition();
  void EvaluateSubstring();
  [[noreturn]] void RaiseUnknownOperator() const;
};

}  // namespace qdb
