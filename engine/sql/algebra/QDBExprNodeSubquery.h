#pragma once
// TQDBExprNodeSubquery: a SELECT inside an expression: a scalar value, a row of values,
// EXISTS, IN and the quantified comparisons. The statement layer runs the subquery's
// command for it (TQDBSubqueryRunner); the node checks the result's shape, reads it,
// and keeps the result of an uncorrelated subquery for its whole life, while a
// correlated one runs again at every evaluation with the enclosing row current.
//
// Three-valued logic holds: ALL over no row is true and ANY false; a null on either
// side satisfies no comparison; IN never finds a null.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/sql/algebra/RowSet.h"
#include "engine/sql/nodes/QDBSubqueryNode.h"

namespace qdb {

class TQDBTable;

// The subquery's command as the statement layer runs it.
class TQDBSubqueryRunner {
public:
  virtual ~TQDBSubqueryRunner() = default;
  // Runs the command (parsed again when needed) with the enclosing query's operator
  // and cursor for outer references; the result stays valid until Release.
  virtual TQDBTable& Run(TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) = 0;
  // Frees the command and its result.
  virtual void Release() = 0;
  // Whether every condition of the command can be applied with ParentQueryAO as the
  // enclosing operator (nullptr: on its own, so that the subquery is not correlated).
  virtual bool AllConditionsApplied(TQDBAO* ParentQueryAO) = 0;
  // The declared type and size of the result's first visible column.
  virtual TQDBAdvancedFieldType FirstColumnType() = 0;
  virtual std::int32_t FirstColumnSize() = 0;
};

class TQDBExprNodeSubquery : public TQDBSubqueryNode {
public:
  TQDBExprNodeSubquery(bool MustHaveOneField, bool MustHaveOneRow, std::unique_ptr<TQDBSubqueryRunner> Runner);
  ~TQDBExprNodeSubquery() override;

  // The first row's first column; null without a row.
  TQDBVariant* GetDataValue() override;
  void ResetSubqueryFieldValues() override;
  TQDBVariant* GetSubqueryFieldValue(std::int32_t FieldNo) override;
  bool Exists() override;
  bool IsValueIn(const TQDBVariant& TestedValue) override;
  bool QuantifiedCompare(TQDBDataOperator CompareOperator, TQDBQuantifier Quantifier,
                         const TQDBVariant& TestedValue) override;
  TQDBAdvancedFieldType GetDataType() override;
  std::int32_t GetDataSize() override;
  bool CanBeAssigned(TQDBAO* AO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor, bool ForHavingClause) override;
  void AssignAO(TQDBAO* AO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) override;
  void AssignCursor(TQDBCursor* Cursor, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) override;
  void AssignCursorBuffer(std::uint8_t* Buffer, bool ApplyToParentQueryFields) override;

  bool IsCorrelated() const { return FCorrelated; }
  // How many times IN searched the result (a repeated tested value searches nothing).
  std::int32_t InSearchCount() const { return FInSearches; }

private:
  // Runs the subquery when it must (correlated, or not run yet), checks its shape and
  // hands the result to Step; a correlated run is released afterwards. The enclosing
  // cursor reads the bound record buffer meanwhile, and gets its own back on every path.
  void WithResult(const std::function<void(TQDBTable&)>& Step);
  void CheckShape(TQDBTable& Result);
  // The first column's values of an uncorrelated result, nulls left out.
  const TQDBRowSet& FirstColumnValues(TQDBTable& Result);

  bool FMustHaveOneField;
  bool FMustHaveOneRow;
  std::unique_ptr<TQDBSubqueryRunner> FRunner;
  // The kept result of an uncorrelated subquery once run.
  TQDBTable* FResult = nullptr;
  bool FCorrelated = false;
  std::vector<TQDBVariant> FFieldValues;
  TQDBAO* LAO = nullptr;
  TQDBCursor* LCursor = nullptr;
  std::uint8_t* LCursorRecordBuffer = nullptr;
  TQDBVariant FPriorValueToCheck;
  bool FPriorResult = false;
  bool FPriorResultInitalized = false;
  std::unique_ptr<TQDBRowSet> FFirstColumn;
  std::int32_t FInSearches = 0;
  bool FTypeKnown = false;
  TQDBAdvancedFieldType FType = aftUnknown;
  std::int32_t FSize = 0;
};

}  // namespace qdb
