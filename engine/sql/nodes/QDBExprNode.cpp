/*
 * Supplies the default behaviour of an expression tree node. Binding, aggregate and pseudonym
 * calls are passed down to the children in list order, the yes-or-no questions combine the
 * children's answers, and the index questions get a neutral refusal. The result type is folded
 * from the children's types, and the data size depends on that type. Two static tests sort
 * operands into those usable as an index column and those usable as a search key, and one helper
 * writes such a key into a scan condition.
 */
#include "engine/sql/nodes/QDBExprNode.h"

#include <algorithm>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "engine/foundation/values/QDBResultDataType.h"
#include "engine/sql/nodes/QDBExprNodeConst.h"
#include "engine/sql/nodes/QDBExprNodeField.h"
#include "engine/storage/search/QDBScanSearchCondition.h"
#include "engine/storage/tables/QDBCursor.h"

namespace qdb {

TQDBExprNode::TQDBExprNode(bool CaseInsensitive, bool PartialKey)
    : TQDBExprNode(doUNDEFINED, CaseInsensitive, PartialKey) {}

// The longer constructors reach this one by delegation, so the child list exists and is empty
// before any of their bodies runs. The innermost body appends first: with three nodes, Node1,
// Node2 and Node3 end up as Children[0], Children[1] and Children[2].
TQDBExprNode::TQDBExprNode(TQDBDataOperator Op, bool CaseInsensitive, bool PartialKey)
    : Operator(Op), Value(bftUnknown), FCaseInsensitive(CaseInsensitive), FPartialKey(PartialKey) {}

TQDBExprNode::TQDBExprNode(TQDBDataOperator Op, TNodePtr Node, bool CaseInsensitive, bool PartialKey)
    : TQDBExprNode(Op, CaseInsensitive, PartialKey) {
  AppendChild(std::move(Node));
}

TQDBExprNode::TQDBExprNode(TQDBDataOperator Op, TNodePtr Node1, TNodePtr Node2, bool CaseInsensitive,
                           bool PartialKey)
    : TQDBExprNode(Op, std::move(Node1), CaseInsensitive, PartialKey) {
  AppendChild(std::move(Node2));
}

TQDBExprNode::TQDBExprNode(TQDBDataOperator Op, TNodePtr Node1, TNodePtr Node2, TNodePtr Node3,
                           bool CaseInsensitive, bool PartialKey)
    : TQDBExprNode(Op, std::move(Node1), std::move(Node2), CaseInsensitive, PartialKey) {
  AppendChild(std::move(Node3));
}

void TQDBExprNode::AdjustConstantTypes() {
  for (const TNodePtr& child : Children) child->AdjustConstantTypes();
}

void TQDBExprNode::ResetSubqueryFieldValues() {}

TQDBVariant* TQDBExprNode::GetSubqueryFieldValue(std::int32_t) { return nullptr; }

bool TQDBExprNode::IsAggregated() {
  // An empty entry counts as not aggregated here. The other child walks in this class dereference
  // each entry unchecked, so they need a tree without gaps.
  return std::any_of(Children.begin(), Children.end(),
                     [](const TNodePtr& child) { return child != nullptr && child->IsAggregated(); });
}

bool TQDBExprNode::IsAggregatedCountAll() { return false; }

void TQDBExprNode::Init() {
  for (const TNodePtr& child : Children) child->Init();
}

void TQDBExprNode::Accumulate() {
  for (const TNodePtr& child : Children) child->Accumulate();
}

void TQDBExprNode::SetCountAll(std::int32_t) {}

void TQDBExprNode::AssignAO(TQDBAO* AO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) {
  for (const TNodePtr& child : Children) child->AssignAO(AO, ParentQueryAO, ParentCursor);
}

void TQDBExprNode::AssignCursor(TQDBCursor* Cursor, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) {
  for (const TNodePtr& child : Children) child->AssignCursor(Cursor, ParentQueryAO, ParentCursor);
}

void TQDBExprNode::AssignCursorBuffer(std::uint8_t* Buffer, bool ApplyToParentQueryFields) {
  // The flag is read on the child, so a flagged node is skipped together with everything below it.
  // A node may set it only when none of its descendants needs the buffer.
  for (const TNodePtr& child : Children)
    if (!child->FReadsNoRecordBuffer) child->AssignCursorBuffer(Buffer, ApplyToParentQueryFields);
}

TQDBAdvancedFieldType TQDBExprNode::GetDataType() {
  TQDBAdvancedFieldType type = aftUnknown;
  for (std::size_t i = 0; i < Children.size(); ++i) {
    const TQDBAdvancedFieldType childType = Children[i]->GetDataType();
    // The first child's type is taken as it is, so the starting aftUnknown never enters the fold
    // and a single operand keeps its own type. Three children A, B and C give the result of (A
    // with B) with C.
    type = i == 0 ? childType : GetResultAdvancedFieldType(type, childType, false);
  }
  if (type == aftUnknown) throw EQDBException(30283, "Cannot determine expression type");
  return type;
}

std::int32_t TQDBExprNode::GetDataSize() {
  // The virtual GetDataType runs before the operator is looked at, so its error 30283 can also
  // come out of a question about size.
  if (!IsStringBaseFieldType(AdvancedToBaseFieldType(GetDataType()))) return 0;
  if (Operator != doADD && Operator != doCONCAT && Operator != doCAST) return 0;
  std::int32_t size = 0;
  // Concatenating operands of sizes 10 and 5 gives 15; a child that answers 0 adds nothing.
  for (const TNodePtr& child : Children) size += child->GetDataSize();
  return size;
}

std::int32_t TQDBExprNode::GetPrecision() { return 0; }

bool TQDBExprNode::CanBeAssigned(TQDBAO* AO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor, bool ForHavingClause) {
  // The walk stops at the first child that refuses, so an override must not count on being asked.
  return std::all_of(Children.begin(), Children.end(), [&](const TNodePtr& child) {
    return child->CanBeAssigned(AO, ParentQueryAO, ParentCursor, ForHavingClause);
  });
}

bool TQDBExprNode::CanUseIndex(std::int32_t, TQDBSearchCondition, const TQDBIndexDef&, std::int32_t) {
  return false;
}

void TQDBExprNode::AddAsIndexScanCondition(TQDBScanSearchConditionArray&, const TQDBIndexDef&,
                                           TQDBBaseExpression*) {}

void TQDBExprNode::ExtendIndexScanCondition(TQDBScanSearchCondition&, const TQDBIndexDef&, TQDBBaseExpression*) {}

bool TQDBExprNode::IsJoinCondition(TQDBAO*, TQDBAO*) { return false; }

void TQDBExprNode::ReplacePseudonyms(const std::vector<TQDBSelectListItem>& SelectList) {
  for (const TNodePtr& child : Children) child->ReplacePseudonyms(SelectList);
}

bool TQDBExprNode::CanBeUsedInGroupBy(const std::string& GroupByFields) {
  return std::all_of(Children.begin(), Children.end(),
                     [&](const TNodePtr& child) { return child->CanBeUsedInGroupBy(GroupByFields); });
}

bool TQDBExprNode::CanUseNodeAsField(const TQDBExprNode* Node) {
  // An outer reference is refused here and accepted by CanUseNodeAsConst, so a field node passes
  // exactly one of the two tests. UPPER and LOWER are looked through one level only:
  // UPPER(LOWER(field)) does not qualify, because its operand is not itself a field node.
  const auto isInnerField = [](const TQDBExprNode* Candidate) {
    const auto* field = dynamic_cast<const TQDBExprNodeField*>(Candidate);
    return field != nullptr && !field->IsOuterReference();
  };
  if (Node == nullptr) return false;
  if (isInnerField(Node)) return true;
  // UPPER and LOWER are string functions only, whatever class evaluates them.
  return (Node->Operator == doUPPER || Node->Operator == doLOWER) && !Node->Children.empty() &&
         isInnerField(Node->Children[0].get());
}

bool TQDBExprNode::CanUseNodeAsConst(const TQDBExprNode* Node) {
  // A null Node needs no test of its own: dynamic_cast of a null pointer gives null, and the
  // answer is false.
  if (dynamic_cast<const TQDBExprNodeConst*>(Node) != nullptr) return true;
  const auto* field = dynamic_cast<const TQDBExprNodeField*>(Node);
  return field != nullptr && field->IsOuterReference();
}

void TQDBExprNode::AddKeyValueToScanCondition(const TQDBVariant& KeyValue, TQDBCursor& Cursor,
                                              TQDBScanSearchCondition& Condition, TQDBBaseExpression* Expression,
                                              std::int32_t FieldNo) {
  // The cursor converts the value it stores; the caller's value stays as it is.
  TQDBVariant key;
  key.Assign(KeyValue, true);
  // The key is written first, so an exception from the cursor leaves the count and both lists
  // untouched. Count and lists then grow by one together, which keeps the entry at a given
  // position matched to the key field at that position. The lists refer to the expression and to
  // this node without owning them, so both must outlive the condition's use of them.
  Cursor.SetFieldValue(key, FieldNo, true, Condition.KeyRecordBuffer);
  ++Condition.KeyFieldCount;
  Condition.ParentExpressions.push_back(Expression);
  Condition.ParentExpressionNodes.push_back(this);
}

}  // namespace qdb
