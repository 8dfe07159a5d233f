#pragma once
// TQDBExprNodeComparison: =, <>, >, <, >= or <= of two operands (child 0 on the left),
// or of a value with all or any values of a subquery (the right operand). The result
// is True or False, never null: under three-valued logic a null operand makes every
// comparison False (<> included); without it two nulls are equal and a null is lower
// than every value.
//
// A comparison of a column with a constant (or an outer reference) offers itself to
// the search planner as an index-scan condition, to the join operator as a join
// condition.

#include <cstdint>

#include "engine/sql/nodes/QDBExprNode.h"

namespace qdb {

class TQDBExprNodeField;

class TQDBExprNodeComparison : public TQDBExprNode {
public:
  TQDBExprNodeComparison(TQDBDataOperator Op, TNodePtr Node1, TNodePtr Node2, bool TrueFalseNullLogic,
                         bool CaseInsensitive, bool PartialKey);
  // A quantified comparison: Node2 is a subquery node.
  TQDBExprNodeComparison(TQDBDataOperator Op, TQDBQuantifier Quantifier, TNodePtr Node1, TNodePtr Node2,
                         bool TrueFalseNullLogic, bool CaseInsensitive, bool PartialKey);

  // A wide string constant compared with an 8-bit text column becomes 8-bit text once,
  // when the engine code page holds all its characters. The children are not visited.
  void AdjustConstantTypes() override;
  // 30117 "Unknown operator: '%s'" for an operator that is no comparison.
  TQDBVariant* GetDataValue() override;
  bool CanUseIndex(std::int32_t IndexColumnNo, TQDBSearchCondition ConditionSearchOperator,
                   const TQDBIndexDef& IndexDef, std::int32_t SessionID) override;
  // 20055 "Pointer is nil" without a column and a constant side, 20054 when the column
  // is not bound to a cursor, 20057 "Invalid index for search" for an index without
  // columns.
  void AddAsIndexScanCondition(TQDBScanSearchConditionArray& ScanConditions, const TQDBIndexDef& IndexDef,
                               TQDBBaseExpression* Expression) override;
  void ExtendIndexScanCondition(TQDBScanSearchCondition& ScanCondition, const TQDBIndexDef& IndexDef,
                                TQDBBaseExpression* Expression) override;
  // An equality of a column of one operator with a column of the other. 10404 / 10405
  // "Ambiguous field reference to '%s'" when the left / right name denotes more than one
  // column of the two.
  bool IsJoinCondition(TQDBAO* AO1, TQDBAO* AO2) override;

  // The column and the constant an index condition would use; either may be nullptr.
  // A column under UPPER (LOWER) is used only against a constant that is all upper
  // (lower) case, and then the comparison ignores case from here on.
  void GetFieldAndConstNodes(TQDBExprNodeField*& FieldNode, TQDBExprNode*& ConstNode);
  // A field node itself, or the field under UPPER or LOWER; nullptr otherwise.
  static TQDBExprNodeField* GetFieldNode(TQDBExprNode* Node);

  bool F3ValueLogic;
  TQDBQuantifier FQuantifier;

private:
  // Whether the index can seek the constant's value in the column: they compare in a
  // type of the column's own kind, the value converts into the column's type without
  // change, and under three-valued logic it is not null (no row would match).
  bool ConstantIsSeekable(const TQDBExprNodeField& Field, TQDBExprNode& Constant);
  bool IsRightOperand(const TQDBExprNodeField& Field) const;
};

}  // namespace qdb
