#pragma once
// TQDBBaseExpression: a parsed expression as the storage engine sees it. The expression
// layer's TQDBExpression derives from it; the storage engine evaluates column defaults,
// filters and index-range conditions through these operations only and never names the
// expression layer.

#include <cstdint>
#include <string>

#include "platform/rtl/Variant.h"

namespace qdb {

class TQDBVariant;
class TQDBCursor;
class TQDBAO;
class TQDBExprNode;
class TQDBIndexDef;
class TQDBIndexDefs;
class TQDBScanSearchCondition;
class TQDBScanSearchConditionArray;
// The operators of expressions; the expression layer defines the values.
enum TQDBDataOperator : std::uint8_t;

class TQDBBaseExpression {
public:
  virtual ~TQDBBaseExpression() = default;

  // A cursor's filter text (engine code page) as one condition on its fields; the
  // parser's errors pass on and leave no condition.
  virtual void ParseForFilter(TQDBCursor* Cursor, const std::string& Filter, bool CaseInsensitive,
                              bool PartialKey) = 0;
  // An equality of every field of the ";"-separated FieldNames with its key value
  // (KeyValues is one value, or an array with one value per field); 30112 when the
  // counts differ. Null is compared as a value, not as unknown.
  virtual void ParseForLocate(TQDBCursor* Cursor, const std::string& FieldNames, const plat::TVariant& KeyValues,
                              bool CaseInsensitive, bool PartialKey) = 0;
  // One comparison "FieldName Operator Value".
  virtual void ParseForIsAnyRecordMatchCondition(TQDBCursor* Cursor, const std::string& FieldName,
                                                 TQDBDataOperator Operator, const TQDBVariant& Value) = 0;
  // Parses a column default as one value expression; false (nothing raised) when the
  // text is not exactly one complete expression.
  virtual bool ParseForDefaultValueExpression(const std::string& DefaultValue) = 0;
  // The root node's value, owned by the expression (the caller may cast it in place);
  // nullptr without a root node.
  virtual TQDBVariant* GetValue(bool TrueFalseNullLogic) = 0;
  // The expression as a condition: null counts as false; raises "Value is Null" when no
  // value comes back.
  virtual bool GetResult() = 0;
  // Binds field references to Cursor and, for correlated parts, to the enclosing
  // query's operator and cursor (either may be nullptr).
  virtual void AssignCursor(TQDBCursor* Cursor, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) = 0;
  // Binds field references to a raw memory record buffer for the next GetResult.
  virtual void AssignCursorBuffer(std::uint8_t* Buffer, bool ApplyToParentQueryFields) = 0;
  // No root node, or a boolean root without children.
  virtual bool IsEmpty() = 0;
  // Appends a scan condition for every comparison reached through AND nodes that an
  // index of IndexDefs can serve for the session.
  virtual void CreateIndexScanConditions(TQDBIndexDefs& IndexDefs, TQDBScanSearchConditionArray& ScanConditions,
                                         std::int32_t SessionID) = 0;
  // Widens ScanCondition by the next column of IndexDef when a node serves it.
  virtual bool ExtendMultiFieldIndexCondition(TQDBScanSearchCondition& ScanCondition, TQDBIndexDef& IndexDef) = 0;
  // Detaches, without freeing, the nodes the two conditions took from this expression.
  virtual void RemoveExtractedNodes(TQDBScanSearchConditionArray& ScanConditions, std::int32_t ScanConditionNo,
                                    std::int32_t ScanEndConditionNo) = 0;
  // Gives a node back: a child of the root, or the root when there is none.
  virtual void AddNode(TQDBExprNode* Node) = 0;
};

}  // namespace qdb
