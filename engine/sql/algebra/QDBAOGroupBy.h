#pragma once
// TQDBAOGroupBy: GROUP BY, aggregates over all rows, and HAVING (its filter). Its
// child is read in GROUP BY order; a group ends at the first row whose group values
// differ from the group's first row, and the child then steps back one row, so that
// the group's row is read on the group's last row. Aggregate columns are initialised
// at each group's start and accumulated over its rows; plain columns are read from the
// group's last row. Without GROUP BY exactly one row results, also from an empty child.

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/operators/QDBAO.h"

namespace qdb {

class TQDBFields;

class TQDBAOGroupBy : public TQDBAO {
public:
  // A GROUP BY name that is neither a column nor the alias of a non-aggregated select
  // item raises 20245.
  TQDBAOGroupBy(std::unique_ptr<TQDBAO> Child, const std::vector<TQDBSelectListItem>& SelectList,
                const TQDBFields* GroupByFields);

  void InternalFirst() override;
  void InternalNext() override;
  bool InternalGetEof() override { return FEOF; }
  std::int64_t InternalGetRecordCount() override { return FLeftAO->GetRecordCount(); }
  // A computed item using a column outside the groups raises 20269, a plain one that
  // is no column 10341, one that is no GROUP BY column 10342. DISTINCT applies to the
  // rows stored.
  void SetResultFields(std::vector<TQDBSelectListItem>& SelectList, bool Distinct) override;

private:
  void ResolveGroupByItem(const TQDBSelectListItem& Item, std::int32_t ItemNo,
                          const std::vector<TQDBSelectListItem>& SelectList);
  void InitAggregates();
  void AccumulateAggregates();
  void ReadGroup();
  void ReadAllRows();
  // The child's group values in the current row.
  std::vector<TQDBVariant> GroupValues();
  // The child's current row against the group's first (nulls equal and lowest); 10340
  // when two values cannot be compared.
  TQDBCompareResult CompareGroupFields(const std::vector<TQDBVariant>& GroupStart);
  // No GROUP BY, no HAVING, and every aggregate is COUNT(*): the child's row count
  // answers without a scan.
  bool IsCountAllOnly() const;
  void SetCountAllValues();

  bool FFirstTimeCalled = false;
  bool FAllFields = true;
  TQDBIntegerArray FFields{0, 16, 1024};
  bool FEOF = false;
  std::string GroupByFields;
};

}  // namespace qdb
