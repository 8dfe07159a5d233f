#pragma once
// TQDBAOGroupBy: GROUP BY, aggregates over all rows, and HAVING (its filter). Its
// child's result table is walked in GROUP BY order through its cursor (TQDBGroupInput),
// and the child's columns are read in place from the row the walk shows; a group ends
// at the first row whose group values differ from the group's first row. Aggregate
// columns are initialised at each group's start and accumulated over its rows; plain
// columns are read from the group's last row. Without GROUP BY exactly one row
// results, also from an empty child, its plain columns read from the first row.

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/operators/QDBAO.h"

namespace qdb {

class TQDBFields;
class TQDBGroupInput;

class TQDBAOGroupBy : public TQDBAO {
public:
  // A GROUP BY name that is neither a column nor the alias of a non-aggregated select
  // item raises 20245.
  TQDBAOGroupBy(std::unique_ptr<TQDBAO> Child, const std::vector<TQDBSelectListItem>& SelectList,
                const TQDBFields* GroupByFields);
  ~TQDBAOGroupBy() override;

  void InternalFirst() override;
  void InternalNext() override;
  bool InternalGetEof() override { return FEOF; }
  std::int64_t InternalGetRecordCount() override { return FLeftAO->GetRecordCount(); }
  // A computed item using a column outside the groups raises 20269, a plain one that
  // is no column 10341, one that is no GROUP BY column 10342. DISTINCT applies to the
  // rows stored.
  void SetResultFields(std::vector<TQDBSelectListItem>& SelectList, bool Distinct) override;
  // While the child is walked, a child column's value comes from the row the walk
  // shows (linked to it until the walk moves); other columns as the base reads them.
  void GetFieldValue(TQDBVariant& Value, std::int32_t FieldNo, bool bCopy, bool AccessToHidden) override;

protected:
  // The child's tables do not stand on the row being grouped.
  bool ChildRowsStandInTables() const override { return false; }
  void OnMaterialized() override;

private:
  void ResolveGroupByItem(const TQDBSelectListItem& Item, std::int32_t ItemNo,
                          const std::vector<TQDBSelectListItem>& SelectList);
  void InitAggregates();
  void AccumulateAggregates();
  void ReadGroup();
  void ReadAllRows();
  // The walk's current row against the group's first (nulls equal and lowest); 10340
  // when two values cannot be compared.
  TQDBCompareResult CompareGroupFields();
  // The field of the child's result table behind column FieldNo; -1 when the column
  // is no child column held there (an expression, or a child without rows).
  std::int32_t InputFieldOf(std::int32_t FieldNo);
  // No GROUP BY, no HAVING, and every aggregate is COUNT(*): the child's row count
  // answers without a scan.
  bool IsCountAllOnly() const;
  void SetCountAllValues();

  bool FFirstTimeCalled = false;
  bool FAllFields = true;
  TQDBIntegerArray FFields{0, 16, 1024};
  bool FEOF = false;
  std::string GroupByFields;
  // The walk over the child's result table, from the first move until materialised.
  std::unique_ptr<TQDBGroupInput> FInput;
  // Per column, InputFieldOf's answer once asked (kUnresolved before).
  std::vector<std::int32_t> FInputFields;
};

}  // namespace qdb
