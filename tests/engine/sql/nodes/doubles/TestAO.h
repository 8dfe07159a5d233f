#pragma once
// TestAO: a relational operator standing in for the real ones: named columns (with a
// table name), rows of values in vectors and a current row. It logs every value read,
// so that a test sees which operator a reference read from.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/containers/QDBIntegerArray.h"
#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/lexer/AsciiText.h"
#include "engine/sql/operators/QDBAO.h"

namespace qdb::test {

struct TestColumn {
  std::string Table;
  std::string Name;
  TQDBAdvancedFieldType Type;
  std::int32_t Size = 0;
  bool Visible = true;
};

class TestAO : public TQDBAO {
public:
  explicit TestAO(std::vector<TestColumn> Columns) : FColumns(std::move(Columns)) {}

  // A row of integers, one per column.
  void AddIntRow(const std::vector<std::int32_t>& Values) {
    std::vector<TQDBVariant> row;
    for (std::int32_t v : Values) {
      row.emplace_back(bftSignedInt32);
      row.back().SetAsInteger(v);
    }
    FRows.push_back(std::move(row));
  }
  void AddRow(std::vector<TQDBVariant> Values) { FRows.push_back(std::move(Values)); }
  void SetRow(std::size_t RowNo) { FRow = RowNo; }
  std::size_t RowCount() const { return FRows.size(); }
  bool IsGroupingOperator() const override { return Grouping; }

  std::int32_t FieldExists(const std::string& FieldName, const std::string& TableName, bool, TQDBIntegerArray* FieldNumbers,
                           bool, bool ScanOnlyVisibleFields) override {
    std::int32_t found = 0;
    for (std::size_t i = 0; i < FColumns.size(); ++i) {
      const TestColumn& column = FColumns[i];
      if (ScanOnlyVisibleFields && !column.Visible) continue;
      if (!AsciiSameText(column.Name, FieldName)) continue;
      if (!TableName.empty() && !AsciiSameText(column.Table, TableName)) continue;
      ++found;
      if (FieldNumbers != nullptr) FieldNumbers->Append(static_cast<std::int32_t>(i));
    }
    return found;
  }
  std::string GetFieldNameByColumnNo(std::int32_t ColumnNo) override { return FColumns.at(ColumnNo).Name; }
  TQDBAdvancedFieldType GetFieldType(std::int32_t FieldNo) override { return FColumns.at(FieldNo).Type; }
  std::int32_t GetFieldSize(std::int32_t FieldNo) override { return FColumns.at(FieldNo).Size; }
  std::int32_t GetFieldPrecision(std::int32_t) override { return 0; }
  void GetFieldValue(TQDBVariant& Value, std::int32_t FieldNo, bool bCopy, bool) override {
    ++Reads;
    Value.Assign(FRows.at(FRow).at(FieldNo), bCopy);
  }

  std::int32_t Reads = 0;
  // Answers as a grouping operator, under which aggregates bind.
  bool Grouping = false;

private:
  std::vector<TestColumn> FColumns;
  std::vector<std::vector<TQDBVariant>> FRows;
  std::size_t FRow = 0;
};

}  // namespace qdb::test
