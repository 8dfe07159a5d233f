#pragma once
// The table component a statement works through, and the database component made for
// it: a table named with a file name lives in that file, reached under an alias of its
// own; any other in the query's database (or MEMORY).

#include <memory>
#include <string>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/table/QDBTable.h"

namespace qdb {

class TQDBDataSet;

struct TQDBSQLTableObjects {
  // Declared in this order so that the table goes before its database component.
  std::unique_ptr<TQDBDatabase> Database;
  std::unique_ptr<TQDBTable> Table;
};

// The objects for TableName, in the file DatabaseFileName when it is not empty: then
// through a database component of its own, which copies the query database's
// MultiUser and DisableTempFiles, is silent and takes an alias "TEMP_DB" and a GUID (a
// taken alias is drawn again a few times, other errors pass on). Without a file name
// the table goes through the query's database and no database component is made.
TQDBSQLTableObjects CreateTableObjects(TQDBDataSet& Query, const std::string& DatabaseFileName,
                                       const std::string& TableName, const std::string& Password, bool InMemory);

}  // namespace qdb
