#pragma once
// TQDBAO: a relational-algebra operator as the expression nodes see it: its columns
// found by name, their declared types, sizes and precisions, and their values in the
// operator's current row. The operators that execute SELECT implement it.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/types/QDBFieldTypes.h"

namespace qdb {

class TQDBBaseExpression;
class TQDBIntegerArray;
class TQDBVariant;

class TQDBAO {
public:
  TQDBAO() = default;
  TQDBAO(const TQDBAO&) = delete;
  TQDBAO& operator=(const TQDBAO&) = delete;
  virtual ~TQDBAO() = default;

  // The columns that FieldName, qualified by TableName when that is not empty, or "*"
  // denotes: their numbers are appended to FieldNumbers (when given) and their count is
  // returned. Unhide, unless UnhideChildrenOnly, makes the found columns visible;
  // ScanOnlyVisibleFields looks at the visible (select-list) columns only.
  virtual std::int32_t FieldExists(const std::string& FieldName, const std::string& TableName, bool Unhide,
                                   TQDBIntegerArray* FieldNumbers, bool UnhideChildrenOnly,
                                   bool ScanOnlyVisibleFields) = 0;
  virtual std::string GetFieldNameByColumnNo(std::int32_t ColumnNo) = 0;
  virtual TQDBAdvancedFieldType GetFieldType(std::int32_t FieldNo) = 0;
  virtual std::int32_t GetFieldSize(std::int32_t FieldNo) = 0;
  virtual std::int32_t GetFieldPrecision(std::int32_t FieldNo) = 0;
  // The column's value in the current row; bCopy asks for the data copied rather than
  // linked, AccessToHidden allows a hidden column.
  virtual void GetFieldValue(TQDBVariant& Value, std::int32_t FieldNo, bool bCopy, bool AccessToHidden) = 0;

  // The operator's inputs, nullptr where it has none (a table has none, a join two).
  virtual TQDBAO* LeftAO() { return nullptr; }
  virtual TQDBAO* RightAO() { return nullptr; }
  // An outer join: no part of a condition above it may be evaluated below it.
  virtual bool IsOuterJoin() const { return false; }
  // A grouping operator: the only one under which aggregates can be evaluated.
  virtual bool IsGroupingOperator() const { return false; }
  // ANDs Filter (an expression of the SQL layer) into the operator's own condition. An operator that evaluates no
  // condition raises 30499 "Operator cannot take a filter".
  virtual void SetFilter(std::unique_ptr<TQDBBaseExpression> Filter);
};

}  // namespace qdb
