#include "engine/sql/statements/QDBSQLTableObjects.h"

#include "engine/components/datasets/QDBDataSet.h"
#include "engine/components/sessioncomponents/QDBSession.h"
#include "engine/foundation/formats/QDBGUIDName.h"
#include "platform/data/DatabaseError.h"

namespace qdb {

namespace {

// A GUID repeats practically never: more attempts than this mean something else is
// wrong, which the last attempt's error then reports.
constexpr int kAliasAttempts = 5;

void TakeFreshAlias(TQDBDatabase& Database) {
  for (int attempt = 1;; ++attempt) {
    const std::string alias = MakeGUIDName("TEMP_DB");
    try {
      Database.SetDatabaseName(alias);
      return;
    } catch (const plat::EDatabaseError&) {
      const bool taken = Database.Session() != nullptr && Database.Session()->FindDatabase(alias) != nullptr;
      if (!taken || attempt == kAliasAttempts) throw;
    }
  }
}

}  // namespace

TQDBSQLTableObjects CreateTableObjects(TQDBDataSet& Query, const std::string& DatabaseFileName,
                                       const std::string& TableName, const std::string& Password, bool InMemory) {
  TQDBSQLTableObjects objects;
  objects.Table = std::make_unique<TQDBTable>();
  TQDBTable& table = *objects.Table;
  table.SetSessionName(Query.SessionName());
  table.SetTableName(TableName);
  // The database first: naming it sets the in-memory flag anew.
  const auto placeIn = [&](const std::string& DatabaseName) {
    table.SetDatabaseName(DatabaseName);
    table.SetInMemory(InMemory || Query.InMemory());
  };
  // A table of the query's own database goes through the query's database component.
  if (DatabaseFileName.empty()) {
    placeIn(Query.DatabaseName());
    return objects;
  }
  objects.Database = std::make_unique<TQDBDatabase>();
  TQDBDatabase& database = *objects.Database;
  if (const TQDBDatabase* own = Query.Database()) {
    database.MultiUser = own->MultiUser;
    database.DisableTempFiles = own->DisableTempFiles;
  }
  database.SetDatabaseFileName(DatabaseFileName);
  database.SetSessionName(Query.SessionName());
  TakeFreshAlias(database);
  database.Password = Password;
  database.SilentMode = true;
  placeIn(database.DatabaseName());
  return objects;
}

}  // namespace qdb
