#pragma once
// TQDBAOTable: the one-table operator, a leaf of every operator tree. It never copies
// rows: its result table is the base table itself, read through the table component
// with the pushed-down filter, the projection, an index and DISTINCT. It has one
// hidden column per field definition of the table.

#include <memory>
#include <string>

#include "engine/sql/operators/QDBAO.h"

namespace qdb {

class TQDBAOTable : public TQDBAO {
public:
  // Opens Table (prepared with its database, session, name and password); a failure
  // raises 10303 "Error on opening table "%s" (InMemory = %d) in SQL query: %s".
  TQDBAOTable(const std::string& TableName, const std::string& TableAlias, TQDBDatabase* DB,
              std::unique_ptr<TQDBTable> Table);

  // An item qualified by a name that is neither the table's nor its alias raises 30327.
  // "*" shows every field (over every field with DISTINCT); otherwise the table shows
  // exactly the selected fields, under their aliases. Its columns keep reading the
  // table's fields by their place in the table.
  void SetResultFields(std::vector<TQDBSelectListItem>& SelectList, bool Distinct) override;
  void Execute(bool IsRootAO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) override;
  // Hands the ORDER BY lists to the caller when no index of the table serves them, so
  // that the parent orders its own rows instead (10513 without a table).
  bool TransferIndexToParentIfNeeded(std::unique_ptr<plat::TStringList>& FieldNamesList,
                                     std::unique_ptr<plat::TStringList>& AscDescList,
                                     std::unique_ptr<plat::TStringList>& CaseSensitivityList);

private:
  TQDBDatabase* FDatabase;
};

}  // namespace qdb
