#pragma once
// TQDBExprNode: one node of an expression tree (a filter, a Locate condition, a column
// default, a CHECK constraint, a WHERE or HAVING condition, a select-list item). A node
// owns its operands (Children) and its result holder (Value); asking a node for its
// value asks its children first and rewrites the holder, which callers read until the
// node is evaluated again. The node kinds override parts of the protocol below; the
// base answers are those of a node that merely passes calls on to its children.
//
// Calling order: build the tree; bind it (AssignCursor, AssignCursorBuffer or
// AssignAO on the root, then AdjustConstantTypes); for aggregates Init, Accumulate or
// SetCountAll; evaluate with GetDataValue on the root after each move to a row. The
// planning questions (CanBeAssigned, CanBeUsedInGroupBy, IsAggregated,
// IsJoinCondition, CanUseIndex and the scan-condition operations) come before
// evaluation.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/foundation/types/QDBFieldTypes.h"
#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/nodes/QDBDataOperator.h"
#include "engine/sql/nodes/QDBSelectListItem.h"

namespace qdb {

class TQDBAO;
class TQDBBaseExpression;
class TQDBCursor;
class TQDBIndexDef;
class TQDBScanSearchCondition;
class TQDBScanSearchConditionArray;

class TQDBExprNode {
public:
  using TNodePtr = std::unique_ptr<TQDBExprNode>;

  // Each form makes an empty child list and a null bftUnknown holder, sets the operator
  // (doUNDEFINED in the first form) and the two flags, and appends the given nodes in
  // argument order.
  TQDBExprNode(bool CaseInsensitive, bool PartialKey);
  TQDBExprNode(TQDBDataOperator Op, bool CaseInsensitive, bool PartialKey);
  TQDBExprNode(TQDBDataOperator Op, TNodePtr Node, bool CaseInsensitive, bool PartialKey);
  TQDBExprNode(TQDBDataOperator Op, TNodePtr Node1, TNodePtr Node2, bool CaseInsensitive, bool PartialKey);
  TQDBExprNode(TQDBDataOperator Op, TNodePtr Node1, TNodePtr Node2, TNodePtr Node3, bool CaseInsensitive,
               bool PartialKey);
  TQDBExprNode(const TQDBExprNode&) = delete;
  TQDBExprNode& operator=(const TQDBExprNode&) = delete;
  virtual ~TQDBExprNode() = default;

  // Base: passes the call to every child.
  virtual void AdjustConstantTypes();
  // The node's value: its own holder, rewritten by this call (never nullptr for the
  // kinds that evaluate).
  virtual TQDBVariant* GetDataValue() = 0;
  // Base: nothing.
  virtual void ResetSubqueryFieldValues();
  // Base: nullptr.
  virtual TQDBVariant* GetSubqueryFieldValue(std::int32_t FieldNo);
  // Base: whether any child is aggregated (empty entries skipped).
  virtual bool IsAggregated();
  // Base: false.
  virtual bool IsAggregatedCountAll();
  // Base: passes the call to every child.
  virtual void Init();
  virtual void Accumulate();
  // Base: nothing; the children are not visited.
  virtual void SetCountAll(std::int32_t RecordCount);
  // Base: passes the call to every child.
  virtual void AssignAO(TQDBAO* AO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor);
  virtual void AssignCursor(TQDBCursor* Cursor, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor);
  virtual void AssignCursorBuffer(std::uint8_t* Buffer, bool ApplyToParentQueryFields);
  // Base: the children's types folded left to right in the arithmetic form of
  // GetResultAdvancedFieldType; 30283 "Cannot determine expression type" without
  // children or when the fold ends in aftUnknown.
  virtual TQDBAdvancedFieldType GetDataType();
  // Base: for a string-typed node of doADD, doCONCAT or doCAST the sum of the
  // children's sizes, else 0.
  virtual std::int32_t GetDataSize();
  // 0 for every node.
  virtual std::int32_t GetPrecision();
  // Base: true when every child answers true (true without children).
  virtual bool CanBeAssigned(TQDBAO* AO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor, bool ForHavingClause);
  // Base: false.
  virtual bool CanUseIndex(std::int32_t IndexColumnNo, TQDBSearchCondition ConditionSearchOperator,
                           const TQDBIndexDef& IndexDef, std::int32_t SessionID);
  // Base: nothing.
  virtual void AddAsIndexScanCondition(TQDBScanSearchConditionArray& ScanConditions, const TQDBIndexDef& IndexDef,
                                       TQDBBaseExpression* Expression);
  virtual void ExtendIndexScanCondition(TQDBScanSearchCondition& ScanCondition, const TQDBIndexDef& IndexDef,
                                        TQDBBaseExpression* Expression);
  // Base: false.
  virtual bool IsJoinCondition(TQDBAO* AO1, TQDBAO* AO2);
  // Base: passes the list to every child.
  virtual void ReplacePseudonyms(const std::vector<TQDBSelectListItem>& SelectList);
  // Base: true when every child answers true (true without children).
  virtual bool CanBeUsedInGroupBy(const std::string& GroupByFields);

  // A field of this query, or UPPER or LOWER of one: what an index can serve.
  static bool CanUseNodeAsField(const TQDBExprNode* Node);
  // A constant, or an outer reference (fixed while the inner query runs).
  static bool CanUseNodeAsConst(const TQDBExprNode* Node);
  // Writes KeyValue as the key of field FieldNo (a table field number) of Condition's key
  // buffer, counts the key field and records Expression and this node as its source.
  // KeyValue itself is left as it is.
  void AddKeyValueToScanCondition(const TQDBVariant& KeyValue, TQDBCursor& Cursor, TQDBScanSearchCondition& Condition,
                                  TQDBBaseExpression* Expression, std::int32_t FieldNo);

  std::vector<TNodePtr> Children;
  TQDBDataOperator Operator;
  TQDBVariant Value;
  // String comparisons below this node ignore case.
  bool FCaseInsensitive;
  // String comparisons below this node compare only as many characters as the right
  // operand has.
  bool FPartialKey;

protected:
  void AppendChild(TNodePtr Node) { Children.push_back(std::move(Node)); }

  // A constant reads no record buffer: the rebinding walk, done for every row, passes
  // it by without a call.
  bool FReadsNoRecordBuffer = false;
};

}  // namespace qdb
