#pragma once
// What the SQL tests read back from a query's result: its rows as texts ("1|null|x"),
// and the tables that stand in TEMP.

#include <string>
#include <vector>

#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/table/QDBTable.h"
#include "platform/rtl/StringList.h"

namespace qdb::test {

inline std::vector<std::string> ReadRows(TQDBTable& Table) {
  std::vector<std::string> rows;
  for (Table.First(); !Table.Eof(); Table.Next()) {
    std::string row;
    for (int i = 0; i < Table.Fields().Count(); ++i) {
      const plat::TField* field = Table.Fields()[i];
      row += (i ? "|" : "") + (field->IsNull() ? std::string("null") : field->AsString());
    }
    rows.push_back(row);
  }
  return rows;
}

inline std::vector<std::string> TempTables() {
  TQDBLocalSession temp;
  temp.DatabaseName = "TEMP";
  temp.SetConnected(true);
  plat::TStringList names;
  temp.GetTablesList(names);
  std::vector<std::string> tables;
  for (int i = 0; i < names.Count(); ++i) tables.push_back(names[i]);
  return tables;
}

}  // namespace qdb::test
