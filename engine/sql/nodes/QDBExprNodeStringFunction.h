#pragma once
// TQDBExprNodeStringFunction: concatenation and the string functions (UPPER, LOWER,
// TRIM, LTRIM, RTRIM, LENGTH, POS, SUBSTRING). A null text counts as empty and an empty
// result is null. Positions and counts beyond the 32-bit range mean the range's end.
// The case, trimming and SUBSTRING results are linked to text the node keeps.

#include <string>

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
  // Child 1's text into FText or FWideText (a value that is no string as 8-bit text)
  // and its string type into FTextType; false for a null text.
  bool LoadTextArgument();
  // The holder linked to Text, or a null of FTextType for an empty text.
  template <class Char>
  void LinkText(const std::basic_string<Char>& Text);
  void EvaluateTextFunction();
  void EvaluateLength();
  void EvaluatePosition();
  void EvaluateSubstring();
  [[noreturn]] void RaiseUnknownOperator() const;

  // The text the functions work on; the holder links to it until the next evaluation,
  // so that a row takes no new memory.
  std::string FText;
  std::u16string FWideText;
  TQDBBaseFieldType FTextType = bftVarchar;
};

}  // namespace qdb
