/*
 * Turns the current record of a query into a tree row; the caller alternates Row and Next until
 * Eof.
 */
#include "app/bookwindow/TreeRows.h"

#include "app/progress/EngineText.h"
#include "engine/components/query/QDBQuery.h"

namespace larderix {

int TTreeRows::Count() { return FQuery.RecordCount(); }

bool TTreeRows::Eof() { return FQuery.Eof(); }

TTreeRow TTreeRows::Row() {
  TTreeRow row;
  // Fields are found by name, so the query may list its columns in another order but must keep
  // their names.
  row.ItemType = TBookItemTypes(FQuery.FieldByName("ItemType")->AsInteger());
  row.Mark = std::uint16_t(FQuery.FieldByName("Mark")->AsInteger());
  row.Name = EngineText(FQuery.FieldByName("Name")->AsString());
  row.ParentID = FQuery.FieldByName("ParentID")->AsInteger();
  row.ID = FQuery.FieldByName("ID")->AsInteger();
  return row;
}

void TTreeRows::Next() { FQuery.Next(); }

}  // namespace larderix
