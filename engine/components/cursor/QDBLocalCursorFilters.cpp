// The local cursor's view restrictions and searches: DISTINCT, the filter text, Locate
// and the any-record test. Their conditions are parsed by the registered expression
// layer.
#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/expressions/QDBExpressionService.h"
#include "engine/storage/tables/QDBDatabaseData.h"
#include "engine/storage/tables/QDBTableData.h"

namespace qdb {

// Restricts the records the cursor shows and runs searches by condition. DISTINCT and the filter
// stay set on the cursor, and setting or dropping either ends with DisableRecordBitmap. The two
// searches build a condition that lives only for the call and hand it to the same table search,
// leaving the stored filter alone.
void TQDBLocalCursor::ApplyDistinct(const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                                    const plat::TStrings& CaseSensitivityList) {
  TQDBTableData& table = OpenTableData(10113);
  TQDBDatabaseLock lock(table.DatabaseData());
  bool isCreated = false;
  SetIndexName(FindOrCreateIndex(FieldNamesList, AscDescList, CaseSensitivityList, isCreated));
  // Set after the index is in place, so a failure to find or create it leaves the old count. Two
  // listed fields give 2, beside an index requested over those two.
  FDistinctFieldCount = FieldNamesList.Count();
  DisableRecordBitmap();
}

void TQDBLocalCursor::ActivateFilters(const std::string& FilterText, bool CaseInsensitive, bool PartialKey) {
  // A text that does not parse leaves the filter in force as it was.
  std::unique_ptr<TQDBBaseExpression> filter = NewExpression();
  filter->ParseForFilter(this, FilterText, CaseInsensitive, PartialKey);
  // This frees the previous filter, so FFilterExpression, which owns nothing, must be repointed
  // straight after.
  FOwnFilterExpression = std::move(filter);
  FFilterExpression = FOwnFilterExpression.get();
  DisableRecordBitmap();
}

void TQDBLocalCursor::DeactivateFilters() {
  FreeFilterExpression();
  DisableRecordBitmap();
}

void TQDBLocalCursor::FreeFilterExpression() {
  // The borrowed pointer goes first, so it never refers to a freed expression.
  FFilterExpression = nullptr;
  FOwnFilterExpression.reset();
}

bool TQDBLocalCursor::Locate(const std::string& KeyFields, const plat::TVariant& KeyValues, bool CaseInsensitive,
                             bool PartialKey) {
  TQDBTableData& table = OpenTableData(10113);
  const std::unique_ptr<TQDBBaseExpression> condition = NewExpression();
  condition->ParseForLocate(this, KeyFields, KeyValues, CaseInsensitive, PartialKey);
  // The condition is only lent: it is destroyed on return.
  return table.Locate(*this, condition.get());
}

bool TQDBLocalCursor::IsAnyRecordMatchCondition(const std::string& FieldName, TQDBDataOperator Operator,
                                                const TQDBVariant& Value) {
  TQDBTableData& table = OpenTableData(10113);
  const std::unique_ptr<TQDBBaseExpression> condition = NewExpression();
  condition->ParseForIsAnyRecordMatchCondition(this, FieldName, Operator, Value);
  return table.Locate(*this, condition.get());
}

}  // namespace qdb
