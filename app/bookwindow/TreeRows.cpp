#include "app/bookwindow/TreeRows.h"

#include <algorithm>
#include <tuple>

#include "app/progress/EngineText.h"
#include "engine/components/table/QDBTable.h"

namespace larderix {

TTreeRows::TTreeRows(const std::string& Alias) {
  struct TOrdered {
    int Level;
    std::int32_t SortCode;
    TTreeRow Row;
  };
  std::vector<TOrdered> rows;
  qdb::TQDBTable table;
  table.SetDatabaseName(Alias);
  table.SetTableName("Recipes");
  table.Open();
  for (table.First(); !table.Eof(); table.Next()) {
    TTreeRow row;
    row.ID = table.FieldByName("ID")->AsInteger();
    row.ParentID = table.FieldByName("ParentID")->AsInteger();
    row.ItemType = TBookItemTypes(table.FieldByName("ItemType")->AsInteger());
    row.Mark = std::uint16_t(table.FieldByName("Mark")->AsInteger());
    row.Name = EngineText(table.FieldByName("Name")->AsString());
    rows.push_back({table.FieldByName("Level")->AsInteger(), table.FieldByName("SortCode")->AsInteger(), row});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const TOrdered& Left, const TOrdered& Right) {
    return std::tie(Left.Level, Left.SortCode) < std::tie(Right.Level, Right.SortCode);
  });
  for (TOrdered& row : rows) FRows.push_back(std::move(row.Row));
}

}  // namespace larderix
