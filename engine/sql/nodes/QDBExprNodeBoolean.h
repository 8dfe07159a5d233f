#pragma once
// TQDBExprNodeBoolean: NOT, AND, OR, [NOT] IN over a list or a subquery, EXISTS,
// [NOT] BETWEEN, [NOT] LIKE and IS [NOT] NULL. Nulls follow three-valued logic: NOT,
// AND and OR carry them (null AND false is false, null OR true is true); IN, BETWEEN
// and LIKE with a null tested value or bound are null. AND and OR stop at the first
// deciding operand, IN at the first match.
//
// IS NULL and IS NOT NULL of a column offer themselves to the search planner as
// index-scan conditions (nulls sort lowest).

#include <cstdint>
#include <string>

#include "engine/sql/nodes/QDBExprNode.h"

namespace qdb {

class TQDBExprNodeBoolean : public TQDBExprNode {
public:
  TQDBExprNodeBoolean(bool CaseInsensitive, bool PartialKey);
  // aEscapeStr: the ESCAPE text of a LIKE.
  TQDBExprNodeBoolean(TQDBDataOperator Op, bool CaseInsensitive, bool PartialKey, const std::string& aEscapeStr);
  TQDBExprNodeBoolean(TQDBDataOperator Op, TNodePtr Node, bool CaseInsensitive, bool PartialKey);
  TQDBExprNodeBoolean(TQDBDataOperator Op, TNodePtr Node1, TNodePtr Node2, bool CaseInsensitive, bool PartialKey);
  TQDBExprNodeBoolean(TQDBDataOperator Op, TNodePtr Node1, TNodePtr Node2, TNodePtr Node3, bool CaseInsensitive,
                      bool PartialKey);

  // 30116 "Unknown operator: '%s'" for an operator it does not evaluate; 30120 "Not
  // string argument in function '%s'" ("LIKE") when value and pattern have no common
  // string type.
  TQDBVariant* GetDataValue() override;
  bool CanUseIndex(std::int32_t IndexColumnNo, TQDBSearchCondition ConditionSearchOperator,
                   const TQDBIndexDef& IndexDef, std::int32_t SessionID) override;
  // 20254 "Pointer is nil" for a column not bound to a cursor, 20255 "Invalid index for
  // search" for an index without columns.
  void AddAsIndexScanCondition(TQDBScanSearchConditionArray& ScanConditions, const TQDBIndexDef& IndexDef,
                               TQDBBaseExpression* Expression) override;
  void ExtendIndexScanCondition(TQDBScanSearchCondition& ScanCondition, const TQDBIndexDef& IndexDef,
                                TQDBBaseExpression* Expression) override;

  std::string EscapeStr;

private:
  // The result of AND (Deciding false) or OR (Deciding true).
  void EvaluateConnective(bool Deciding);
  void EvaluateIn();
  void EvaluateBetween();
  void EvaluateLike();
  // Negates a non-null result (NOT IN, NOT BETWEEN, NOT LIKE).
  void NegateResult();
};

}  // namespace qdb
