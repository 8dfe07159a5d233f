#pragma once
// TQDBExprNodeCase: CASE (simple or searched) and COALESCE. Every expression in the
// lists below is also a child of the node, which owns it; the lists only point at
// them. The chosen value is linked into the holder, not copied, and nothing after it is
// evaluated.

#include <vector>

#include "engine/sql/nodes/QDBExprNode.h"

namespace qdb {

class TQDBExprNodeCase : public TQDBExprNode {
public:
  // CASE InputExpression WHEN ...: the input is the first child.
  static std::unique_ptr<TQDBExprNodeCase> CreateSimpleCase(TNodePtr InputExpression);
  // CASE WHEN condition ...
  static std::unique_ptr<TQDBExprNodeCase> CreateSearchedCase();
  // COALESCE(Nodes...), each a child in order.
  static std::unique_ptr<TQDBExprNodeCase> CreateCoalesce(std::vector<TNodePtr> Nodes);

  // Each appends to its list and to the children.
  void AddWhenExpression(TNodePtr Node);
  void AddResultExpression(TNodePtr Node);
  void SetElseResultExpression(TNodePtr Node);

  // COALESCE: the first argument that is not null. Simple CASE: the THEN of the first
  // WHEN equal to the input (two-valued logic, case-insensitive, whole keys; a null
  // input equals a null WHEN). Searched CASE: the THEN of the first WHEN that is true (a
  // null WHEN raises 30016). Otherwise the ELSE value, or null.
  TQDBVariant* GetDataValue() override;
  // The fold of the THEN types and the ELSE type (COALESCE: of the arguments) in the
  // arithmetic form; aftUnknown without a THEN.
  TQDBAdvancedFieldType GetDataType() override;
  // The largest size among the THEN, ELSE or COALESCE arguments, after each of another
  // type than the result's was wrapped, once, in a cast to the result type.
  std::int32_t GetDataSize() override;

  std::vector<TQDBExprNode*> FWhenExpressions;
  std::vector<TQDBExprNode*> FResultExpressions;
  TQDBExprNode* FElseResultExpression = nullptr;
  TQDBExprNode* FInputExpression = nullptr;
  std::vector<TQDBExprNode*> FCoalesceNodes;
  bool FIsCoalesceExpression = false;

private:
  TQDBExprNodeCase();
  // Appends Node to the children and returns it.
  TQDBExprNode* Adopt(TNodePtr Node);
  // The value chosen, or nullptr for none.
  TQDBVariant* ChosenValue();
  // The list entry Node, replaced by what WrapUnlessOfType put in its child slot.
  void WrapResult(TQDBExprNode*& Node, TQDBAdvancedFieldType Type);
  // The result expressions: the THENs and the ELSE, or the COALESCE arguments.
  std::vector<TQDBExprNode**> ResultSlots();
};

}  // namespace qdb
