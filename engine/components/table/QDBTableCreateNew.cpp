// Creating a table that must not replace one of the same name.

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/table/QDBTable.h"
#include "engine/components/table/QDBTableDBFlagScope.h"
#include "engine/foundation/memory/QDBException.h"

namespace qdb {

void TQDBTable::CreateTableUnlessExists() {
  CheckInactive();
  CheckTableName();
  TDBFlagScope flag(*this, 3);
  PrepareDefinitionsForCreate();
  CheckNotInTransaction(20182, "CreateTable");
  const auto raiseExists = [this] {
    throw EQDBException(30247, "Cannot create table. Table '%s' already exists", {FTableName});
  };
  if (Database()->Handle()->TableExists(FTableName)) raiseExists();
  try {
    CreateStoredTable(FTableName);
  } catch (const EQDBException& e) {
    // The table list refuses a name another connection has just taken.
    if (e.NativeError == 30395) raiseExists();
    throw;
  }
}

}  // namespace qdb
