#pragma once
// The recipe table of the table benchmarks made on both sides with the rows of
// RecipeRows.h: in a new database file through the table component (ID primary,
// ParentID and SortCode indexed together), and in a new SQLite file with the same
// columns and index, each filled in one transaction.

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/support/RecipeRows.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/table/QDBTable.h"

namespace qdb::bench {

inline double MsSince(std::chrono::steady_clock::time_point Start) {
  const auto elapsed = std::chrono::steady_clock::now() - Start;
  return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()) / 1000.0;
}

// A new database file at Path, opened by Database under the alias Alias.
inline void OpenNewDatabaseFile(TQDBDatabase& Database, const std::string& Path, const std::string& Alias) {
  std::filesystem::remove(Path);
  TQDBLocalSession creator;
  creator.DatabaseName = Alias;
  creator.DatabaseFileName = Path;
  creator.CreateDatabase();
  Database.SetDatabaseName(Alias);
  Database.SetDatabaseFileName(Path);
  Database.Open();
}

// Creates Table (named, on Database's alias) with Rows recipes; the table stays open.
inline void FillRecipes(TQDBTable& Table, TQDBDatabase& Database, int Rows) {
  Table.FieldDefs().Add("ID", plat::ftInteger, 0, true);
  Table.FieldDefs().Add("ParentID", plat::ftInteger);
  Table.FieldDefs().Add("SortCode", plat::ftInteger);
  Table.FieldDefs().Add("Name", plat::ftString, 100);
  Table.IndexDefs().Add("idxID", "ID", plat::ixPrimary);
  Table.IndexDefs().Add("idxParent", "ParentID;SortCode");
  Table.CreateTable();
  Table.Open();
  Database.StartTransaction();
  for (int id = 1; id <= Rows; ++id) {
    const TRecipe recipe = RecipeOf(id);
    Table.Insert();
    Table.FieldByName("ID")->SetAsInteger(recipe.ID);
    Table.FieldByName("ParentID")->SetAsInteger(recipe.ParentID);
    Table.FieldByName("SortCode")->SetAsInteger(recipe.SortCode);
    Table.FieldByName("Name")->SetAsString(recipe.Name);
    Table.Post();
  }
  Database.Commit(true);
}

inline void CheckSQLite(int Result, sqlite3* Db) {
  if (Result != SQLITE_OK && Result != SQLITE_DONE && Result != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(Db));
}

// A new SQLite file at Path with Rows recipes; Pragmas run first.
inline sqlite3* OpenSQLiteRecipes(const std::string& Path, int Rows, const char* Pragmas = "") {
  std::filesystem::remove(Path);
  sqlite3* db = nullptr;
  CheckSQLite(sqlite3_open(Path.c_str(), &db), db);
  const auto exec = [db](const char* SQL) { CheckSQLite(sqlite3_exec(db, SQL, nullptr, nullptr, nullptr), db); };
  exec(Pragmas);
  exec("CREATE TABLE Recipes (ID INTEGER PRIMARY KEY, ParentID INTEGER, SortCode INTEGER, Name VARCHAR(100));"
       "CREATE INDEX idxParent ON Recipes(ParentID, SortCode); BEGIN");
  sqlite3_stmt* insert = nullptr;
  CheckSQLite(sqlite3_prepare_v2(db, "INSERT INTO Recipes VALUES(?, ?, ?, ?)", -1, &insert, nullptr), db);
  for (int id = 1; id <= Rows; ++id) {
    const TRecipe recipe = RecipeOf(id);
    sqlite3_bind_int(insert, 1, recipe.ID);
    sqlite3_bind_int(insert, 2, recipe.ParentID);
    sqlite3_bind_int(insert, 3, recipe.SortCode);
    sqlite3_bind_text(insert, 4, recipe.Name.data(), static_cast<int>(recipe.Name.size()), SQLITE_TRANSIENT);
    CheckSQLite(sqlite3_step(insert), db);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  exec("COMMIT");
  return db;
}

}  // namespace qdb::bench
