/*
 * Turns a child operator's rows into one row per group, or into a single row when there is no
 * GROUP BY. The constructor links the child's columns, resolves the group names and has the child
 * ordered by them, so rows of one group lie next to each other. SetResultFields checks the select
 * list against those group columns. InternalFirst then starts a walk over the child's result table
 * and InternalNext moves it on by a group, while GetFieldValue reads plain columns from the walk
 * until OnMaterialized ends it.
 */
#include "engine/sql/algebra/QDBAOGroupBy.h"

#include "engine/components/table/QDBTable.h"
#include "engine/sql/algebra/GroupInput.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/lexer/AsciiText.h"
#include "engine/sql/nodes/QDBSelectListItem.h"

namespace qdb {

namespace {

// Must differ from -1, which InputFieldOf stores as its final answer for a column that has no
// field in the walked table.
constexpr std::int32_t kInputFieldUnresolved = -2;

}  // namespace

TQDBAOGroupBy::TQDBAOGroupBy(std::unique_ptr<TQDBAO> Child, const std::vector<TQDBSelectListItem>& SelectList,
                             const TQDBFields* GroupByFieldList) {
  InitOperator(std::move(Child), nullptr, "", "");
  FAllFields = !GroupByFieldList || GroupByFieldList->ItemCount() == 0;
  FIsAOGroupBy = true;
  FIsMaterialized = false;
  for (std::int32_t i = 0; i < FLeftAO->FieldCount(); ++i) {
    TQDBFieldLink column = LinkToChildColumn(*FLeftAO, i);
    column.IsHidden = true;
    FFieldLinks.push_back(std::move(column));
  }
  if (FAllFields) return;
  for (std::int32_t i = 0; i < GroupByFieldList->ItemCount(); ++i)
    ResolveGroupByItem(GroupByFieldList->Items[i], i, SelectList);
  // ReadGroup ends a group at the first differing row, so equal group values must be adjacent;
  // without this order one group could come out as several rows.
  FLeftAO->SetIndex(GroupByFields, "", "");
}

TQDBAOGroupBy::~TQDBAOGroupBy() = default;

void TQDBAOGroupBy::ResolveGroupByItem(const TQDBSelectListItem& Item, std::int32_t ItemNo,
                                       const std::vector<TQDBSelectListItem>& SelectList) {
  std::int32_t found = FieldExists(Item.FieldName, Item.TableName, true, &FFields, false, false);
  if (found == 0) {
    // A select item's alias: a plain column or a non-aggregated expression.
    for (const TQDBSelectListItem& selected : SelectList) {
      if (selected.Pseudonym.empty() || !AsciiSameText(selected.Pseudonym, Item.FieldName)) continue;
      // The first item with a matching alias decides. If it is aggregated, found stays 0 and the
      // name is rejected below.
      const bool aggregated = selected.IsExpression && selected.ValueExpr && selected.ValueExpr->IsAggregated();
      if (!aggregated) found = FieldExists(selected.FieldName, selected.TableName, true, &FFields, false, false);
      break;
    }
  }
  if (found <= 0)
    throw EQDBException(20245, "Invalid field for 'GROUP BY.' Table name = '%s', FieldName = '%s', i = %d, FieldExists = %d",
                        {Item.TableName, Item.FieldName, ItemNo, found});
  // The last entry of FFields is the column just resolved. Its child field name joins a list
  // separated by semicolons: City and then Year give "City;Year", used for the child's order and
  // for checking expressions.
  const TQDBFieldLink& column = FFieldLinks[FFields[FFields.ItemCount() - 1]];
  GroupByFields += (GroupByFields.empty() ? "" : ";") + FLeftAO->FieldLinks()[column.FieldNo].FieldName;
}

void TQDBAOGroupBy::SetResultFields(std::vector<TQDBSelectListItem>& SelectList, bool Distinct) {
  TQDBAO::SetResultFields(SelectList, Distinct);
  if (SelectList.empty()) return;
  for (const TQDBFieldLink& column : FFieldLinks) {
    if (column.IsHidden || !column.IsExpression || column.Expr->CanBeUsedInGroupBy(GroupByFields)) continue;
    throw EQDBException(20269,
                        "Expression (Name=\"%s\", DisplayName=\"%s\") cannot be used with GROUP BY. Possibly "
                        "expression is not aggregate, but it uses fields not included into group fields",
                        {column.FieldName, column.DisplayName});
  }
  for (const TQDBSelectListItem& item : SelectList) {
    if (item.IsExpression || item.AllFields) continue;
    TQDBIntegerArray numbers(0, 4, 64);
    if (FieldExists(item.FieldName, item.TableName, false, &numbers, false, false) == 0)
      throw EQDBException(10341, "Cannot find field %s in table %s", {item.FieldName, item.TableName});
    // One name may stand for several columns, and each has to be a group column. Without GROUP BY
    // FFields is empty, so a plain named column that is found raises 10342.
    for (std::int32_t k = 0; k < numbers.ItemCount(); ++k) {
      if (FFields.IsValueExists(numbers[k])) continue;
      throw EQDBException(
          10342, "Field is not included in GROUP BY list. Table name = '%s', Field name = '%s', FieldNo = %d, Found field name = '%s'",
          {item.TableName, item.FieldName, numbers[k], FFieldLinks[numbers[k]].FieldName});
    }
  }
}

// Runs before a result row's values are accumulated, so totals of the previous group do not carry
// over. The filter takes part because HAVING may hold aggregates of its own.
void TQDBAOGroupBy::InitAggregates() {
  if (FFilterExpr) FFilterExpr->Init();
  for (TQDBFieldLink& column : FFieldLinks) {
    if (column.IsAggregate && column.Expr) column.Expr->Init();
  }
}

void TQDBAOGroupBy::AccumulateAggregates() {
  if (FFilterExpr) FFilterExpr->Accumulate();
  for (TQDBFieldLink& column : FFieldLinks) {
    if (column.IsAggregate && column.Expr) column.Expr->Accumulate();
  }
}

bool TQDBAOGroupBy::IsCountAllOnly() const {
  if (!FAllFields || FFilterExpr) return false;
  bool anyAggregate = false;
  for (const TQDBFieldLink& column : FFieldLinks) {
    if (!column.IsAggregate) continue;
    if (!column.Expr || !column.Expr->IsAggregatedCountAll()) return false;
    anyAggregate = true;
  }
  return anyAggregate;
}

void TQDBAOGroupBy::SetCountAllValues() {
  const auto count = static_cast<std::int32_t>(FLeftAO->GetRecordCount());
  for (TQDBFieldLink& column : FFieldLinks) {
    if (column.IsAggregate && column.Expr) column.Expr->SetCountAll(count);
  }
}

// The walk is created on the first call and reused on later ones, together with the cached field
// numbers that belong to it. FFirstTimeCalled has to be set before InternalNext, which otherwise
// reports the end of an ungrouped query at once.
void TQDBAOGroupBy::InternalFirst() {
  FEOF = false;
  if (!FInput) {
    FInput = std::make_unique<TQDBGroupInput>(*FLeftAO->ResultDataset());
    FInputFields.assign(FFieldLinks.size(), kInputFieldUnresolved);
  }
  FInput->First();
  FFirstTimeCalled = true;
  InternalNext();
}

// With group values 1, 1, 2 the first call reads two rows and stops on the 2, the second reads
// that row and reaches the end, and the third sets FEOF.
void TQDBAOGroupBy::InternalNext() {
  const bool first = FFirstTimeCalled;
  FFirstTimeCalled = false;
  if (FAllFields) {
    if (!first) {
      FEOF = true;
    } else if (IsCountAllOnly()) {
      SetCountAllValues();
    } else {
      ReadAllRows();
    }
    return;
  }
  // The walk stands on the next group's first row.
  if (FInput->AtEnd()) {
    FEOF = true;
    return;
  }
  ReadGroup();
}

void TQDBAOGroupBy::ReadAllRows() {
  // Done before the test for an empty child, so that the single row still shows the aggregates'
  // starting values.
  InitAggregates();
  if (FInput->AtEnd()) return;
  FInput->StartGroup();
  do {
    AccumulateAggregates();
  } while (FInput->Next());
  FInput->ShowGroupStart();
}

// Needs the walk to stand on a row, which InternalNext ensures. The first row is accumulated
// without a comparison; the loop then leaves the walk at the end or on the next group's first row,
// where the following call continues.
void TQDBAOGroupBy::ReadGroup() {
  InitAggregates();
  FInput->StartGroup();
  AccumulateAggregates();
  while (FInput->Next() && CompareGroupFields() == cmprEqual) AccumulateAggregates();
  // The group's row shows its plain columns from the group's last row.
  FInput->ShowGroupEnd();
}

TQDBCompareResult TQDBAOGroupBy::CompareGroupFields() {
  for (std::int32_t k = 0; k < FFields.ItemCount(); ++k) {
    const std::int32_t field = InputFieldOf(FFields[k]);
    const TQDBFieldLink& column = FFieldLinks[FFields[k]];
    if (field < 0)
      throw EQDBException(10309, "Invalid field link: table name = %s, FieldNo = %d", {TableName(), FFields[k]});
    TQDBCompareResult result = cmprEqual;
    try {
      result = FInput->CompareWithGroupStart(field);
    } catch (const EQDBException& e) {
      throw EQDBException(10340, "Cannot compare values for fields: %s, %s. Error: %s",
                          {column.FieldName, column.FieldName, e.Message()});
    }
    if (result != cmprEqual) return result;
  }
  return cmprEqual;
}

std::int32_t TQDBAOGroupBy::InputFieldOf(std::int32_t FieldNo) {
  CheckFieldNo(FieldNo, 10307);
  std::int32_t& field = FInputFields[static_cast<std::size_t>(FieldNo)];
  if (field != kInputFieldUnresolved) return field;
  // The reference writes straight into the cache, so this -1 remains as the answer when a check
  // below fails.
  field = -1;
  const TQDBFieldLink& column = FFieldLinks[FieldNo];
  if (column.IsExpression || column.Dataset || column.AO != FLeftAO.get()) return field;
  TQDBTable* table = nullptr;
  std::int32_t tableFieldNo = 0;
  bool directAccess = false;
  if (FLeftAO->FindFieldSource(column.FieldNo, table, tableFieldNo, directAccess) && table == FLeftAO->ResultDataset())
    field = FInput->TableFieldNo(tableFieldNo, directAccess);
  return field;
}

void TQDBAOGroupBy::GetFieldValue(TQDBVariant& Value, std::int32_t FieldNo, bool bCopy, bool AccessToHidden) {
  const std::int32_t field = FInput ? InputFieldOf(FieldNo) : -1;
  if (field < 0) return TQDBAO::GetFieldValue(Value, FieldNo, bCopy, AccessToHidden);
  // The direct read bypasses the base class, so the rule against hidden columns has to be applied
  // here as well.
  if (FFieldLinks[FieldNo].IsHidden && !AccessToHidden) throw HiddenFieldError(10310, FieldNo);
  FInput->ReadField(Value, field);
}

// Both go together: with FInput null, GetFieldValue takes the base path and does not index the
// emptied cache, and a later InternalFirst builds both anew.
void TQDBAOGroupBy::OnMaterialized() {
  FInput.reset();
  FInputFields.clear();
}

}  // namespace qdb
