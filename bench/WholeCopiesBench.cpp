// Whole copies on a database file next to SQLite doing the same in a file with the
// same durability (synchronous FULL, journal mode DELETE).
// - Compaction: about 50 MB of recipe-like rows with a small BLOB each (two indexes),
//   a third of them deleted; ours runs CompactDatabase in place, SQLite VACUUM.
// - Restructure: 100,000 recipe-like rows (an ID with a primary index, ParentID and
//   SortCode indexed together, a Name of up to 100 characters) get a Notes column and
//   a Name widened to 200 characters. Ours runs RestructureTable; SQLite runs CREATE
//   TABLE, INSERT ... SELECT, DROP TABLE, ALTER TABLE ... RENAME and CREATE INDEX in
//   one transaction.
// Each prints seconds, our syncs, the file sizes before and after, a checksum of the
// rows read back (which must agree) and our time over SQLite's.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/support/RecipeRows.h"
#include "bench/support/RecipeTables.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/components/table/QDBTable.h"
#include "platform/os/FileSystemCalls.h"

namespace {

using namespace qdb;
using Clock = std::chrono::steady_clock;
using qdb::bench::AddToSum;
using qdb::bench::CheckSQLite;
using qdb::bench::FillRecipes;
using qdb::bench::MsSince;
using qdb::bench::OpenNewDatabaseFile;
using qdb::bench::OpenSQLiteRecipes;
using qdb::bench::RecipeOf;
using qdb::bench::TRecipe;

constexpr int kRows = 100000;
// Rows of the compaction, every third deleted before it.
constexpr int kCompactRows = 100000;

struct TResult {
  double Seconds = 0;
  long long Syncs = -1;  // -1: not counted
  std::uintmax_t SizeBefore = 0;
  std::uintmax_t SizeAfter = 0;
  std::uint64_t Sum = 0;
};

std::string Folder() {
  static const std::string folder = qdb::bench::BenchFolder("qdb-copies-bench-");
  return folder;
}

// Counts the syncs of the process's file calls while it lives.
class TSyncCounter : public plat::TFileSystemCalls {
public:
  TSyncCounter() : FPrevious(plat::SetFileSystemCalls(this)) {}
  ~TSyncCounter() override { plat::SetFileSystemCalls(FPrevious); }
  TSyncCounter(const TSyncCounter&) = delete;
  TSyncCounter& operator=(const TSyncCounter&) = delete;
  int FDataSync(int Descriptor) override { return ++Syncs, plat::TFileSystemCalls::FDataSync(Descriptor); }
  int FSync(int Descriptor) override { return ++Syncs, plat::TFileSystemCalls::FSync(Descriptor); }
  long long Syncs = 0;

private:
  plat::TFileSystemCalls* FPrevious;
};

// --- Ours ----------------------------------------------------------------------

// Runs Operation on the file at Path: its time, syncs and the file's sizes.
template <class Operation>
void Measure(TResult& Result, const std::string& Path, Operation Run) {
  Result.SizeBefore = std::filesystem::file_size(Path);
  {
    TSyncCounter syncs;
    const auto start = Clock::now();
    Run();
    Result.Seconds = MsSince(start) / 1000.0;
    Result.Syncs = syncs.Syncs;
  }
  Result.SizeAfter = std::filesystem::file_size(Path);
}

TResult RestructureOurs() {
  const std::string path = Folder() + "/recipes.qdb";
  TQDBDatabase database;
  database.SilentMode = true;
  OpenNewDatabaseFile(database, path, "Bench");
  TQDBTable table;
  table.SetDatabaseName("Bench");
  table.SetTableName("Recipes");
  FillRecipes(table, database, kRows);
  table.RestructureFieldDefs().Find("NAME")->Size = 200;
  table.RestructureFieldDefs().Add("Notes", aftString, 40, false);
  table.Close();
  TResult result;
  Measure(result, path, [&] {
    if (!table.RestructureTable()) throw std::runtime_error("restructure stopped");
  });
  table.SetIndexName("idxID");
  table.Open();
  for (table.First(); !table.Eof(); table.Next())
    AddToSum(result.Sum, table.FieldByName("ID")->AsInteger(), table.FieldByName("ParentID")->AsInteger(),
             table.FieldByName("SortCode")->AsInteger(), table.FieldByName("Name")->AsString());
  table.Close();
  return result;
}

// A recipe's photo: a few hundred bytes that do not repeat.
std::string PhotoOf(int ID) {
  std::string photo(250 + static_cast<std::size_t>(ID * 53 % 200), '\0');
  std::uint32_t state = static_cast<std::uint32_t>(ID) * 2654435761u;
  for (char& byte : photo) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return photo;
}

TResult CompactOurs() {
  const std::string path = Folder() + "/compact.qdb";
  TResult result;
  {
    TQDBDatabase database;
    database.SilentMode = true;
    OpenNewDatabaseFile(database, path, "Compact");
    TQDBTable table;
    table.SetDatabaseName("Compact");
    table.SetTableName("Recipes");
    table.FieldDefs().Add("ID", plat::ftInteger, 0, true);
    table.FieldDefs().Add("ParentID", plat::ftInteger);
    table.FieldDefs().Add("SortCode", plat::ftInteger);
    table.FieldDefs().Add("Name", plat::ftString, 100);
    table.FieldDefs().Add("Photo", plat::ftBlob);
    table.IndexDefs().Add("idxID", "ID", plat::ixPrimary);
    table.IndexDefs().Add("idxParent", "ParentID;SortCode");
    table.CreateTable();
    table.Open();
    for (int first = 1; first <= kCompactRows; first += 10000) {
      database.StartTransaction();
      for (int id = first; id < first + 10000 && id <= kCompactRows; ++id) {
        const TRecipe recipe = RecipeOf(id);
        table.Insert();
        table.FieldByName("ID")->SetAsInteger(recipe.ID);
        table.FieldByName("ParentID")->SetAsInteger(recipe.ParentID);
        table.FieldByName("SortCode")->SetAsInteger(recipe.SortCode);
        table.FieldByName("Name")->SetAsString(recipe.Name);
        table.FieldByName("Photo")->SetAsString(PhotoOf(id));
        table.Post();
      }
      database.Commit(true);
    }
    table.SetIndexName("idxID");
    database.StartTransaction();
    for (table.First(); !table.Eof();) {
      if (table.FieldByName("ID")->AsInteger() % 3 == 0)
        table.Delete();
      else
        table.Next();
    }
    database.Commit(true);
    table.Close();
    database.Close();
    Measure(result, path, [&] {
      if (!database.CompactDatabase()) throw std::runtime_error("compaction failed");
    });
  }
  TQDBDatabase database;
  database.SilentMode = true;
  database.SetDatabaseName("Compacted");
  database.SetDatabaseFileName(path);
  database.Open();
  TQDBTable table;
  table.SetDatabaseName("Compacted");
  table.SetTableName("Recipes");
  table.SetIndexName("idxID");
  table.Open();
  for (table.First(); !table.Eof(); table.Next())
    AddToSum(result.Sum, table.FieldByName("ID")->AsInteger(), table.FieldByName("ParentID")->AsInteger(),
             table.FieldByName("SortCode")->AsInteger(),
             table.FieldByName("Name")->AsString() + table.FieldByName("Photo")->AsString());
  return result;
}

// --- SQLite --------------------------------------------------------------------

// Times SQL on Db, the file at Path, then sums the rows Select reads back (three
// integers, then the bytes of every further column as one text) and closes Db.
TResult RunSQLite(sqlite3* Db, const std::string& Path, const char* SQL, const char* Select) {
  TResult result;
  result.SizeBefore = std::filesystem::file_size(Path);
  const auto start = Clock::now();
  CheckSQLite(sqlite3_exec(Db, SQL, nullptr, nullptr, nullptr), Db);
  result.Seconds = MsSince(start) / 1000.0;
  result.SizeAfter = std::filesystem::file_size(Path);
  sqlite3_stmt* select = nullptr;
  CheckSQLite(sqlite3_prepare_v2(Db, Select, -1, &select, nullptr), Db);
  while (sqlite3_step(select) == SQLITE_ROW) {
    std::string text;
    for (int column = 3; column < sqlite3_column_count(select); ++column)
      text.append(static_cast<const char*>(sqlite3_column_blob(select, column)),
                  static_cast<std::size_t>(sqlite3_column_bytes(select, column)));
    AddToSum(result.Sum, sqlite3_column_int64(select, 0), sqlite3_column_int64(select, 1),
             sqlite3_column_int64(select, 2), text);
  }
  sqlite3_finalize(select);
  sqlite3_close(Db);
  return result;
}

TResult CompactSQLite() {
  const std::string path = Folder() + "/compact.sqlite";
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  CheckSQLite(sqlite3_open(path.c_str(), &db), db);
  const auto exec = [db](const char* SQL) { CheckSQLite(sqlite3_exec(db, SQL, nullptr, nullptr, nullptr), db); };
  exec("PRAGMA synchronous = FULL; PRAGMA journal_mode = DELETE;"
       "CREATE TABLE Recipes (ID INTEGER PRIMARY KEY, ParentID INTEGER, SortCode INTEGER, Name VARCHAR(100),"
       " Photo BLOB); CREATE INDEX idxParent ON Recipes(ParentID, SortCode); BEGIN");
  sqlite3_stmt* insert = nullptr;
  CheckSQLite(sqlite3_prepare_v2(db, "INSERT INTO Recipes VALUES(?, ?, ?, ?, ?)", -1, &insert, nullptr), db);
  for (int id = 1; id <= kCompactRows; ++id) {
    const TRecipe recipe = RecipeOf(id);
    const std::string photo = PhotoOf(id);
    sqlite3_bind_int(insert, 1, recipe.ID);
    sqlite3_bind_int(insert, 2, recipe.ParentID);
    sqlite3_bind_int(insert, 3, recipe.SortCode);
    sqlite3_bind_text(insert, 4, recipe.Name.data(), static_cast<int>(recipe.Name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert, 5, photo.data(), static_cast<int>(photo.size()), SQLITE_TRANSIENT);
    CheckSQLite(sqlite3_step(insert), db);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  exec("COMMIT; DELETE FROM Recipes WHERE ID % 3 = 0");
  return RunSQLite(db, path, "VACUUM", "SELECT ID, ParentID, SortCode, Name, Photo FROM Recipes ORDER BY ID");
}

TResult RestructureSQLite() {
  const std::string path = Folder() + "/recipes.sqlite";
  sqlite3* db = OpenSQLiteRecipes(path, kRows, "PRAGMA synchronous = FULL; PRAGMA journal_mode = DELETE;");
  return RunSQLite(db, path,
                   "BEGIN;"
                   "CREATE TABLE NewRecipes (ID INTEGER PRIMARY KEY, ParentID INTEGER, SortCode INTEGER,"
                   " Name VARCHAR(200), Notes VARCHAR(40));"
                   "INSERT INTO NewRecipes SELECT ID, ParentID, SortCode, Name, NULL FROM Recipes;"
                   "DROP TABLE Recipes; ALTER TABLE NewRecipes RENAME TO Recipes;"
                   "CREATE INDEX idxParent ON Recipes(ParentID, SortCode); COMMIT",
                   "SELECT ID, ParentID, SortCode, Name FROM Recipes ORDER BY ID");
}

// --- The comparison ------------------------------------------------------------

void Print(const char* Side, const TResult& Result) {
  std::printf("%-7s %8.3f s, syncs %s, file %ju -> %ju bytes, checksum %016llx\n", Side, Result.Seconds,
              Result.Syncs < 0 ? "-" : std::to_string(Result.Syncs).c_str(), Result.SizeBefore, Result.SizeAfter,
              static_cast<unsigned long long>(Result.Sum));
}

// Runs both sides, prints them and the ratio named Name.
void Compare(benchmark::State& state, const char* Name, TResult (*Ours)(), TResult (*SQLite)()) {
  std::filesystem::create_directories(Folder());
  InitializeEngine();
  for (auto _ : state) {
    const TResult ours = Ours();
    const TResult sqlite = SQLite();
    Print("ours", ours);
    Print("SQLite", sqlite);
    const double ratio = ours.Seconds / sqlite.Seconds;
    std::printf("%s ratio %.2f%s\n", Name, ratio, ours.Sum == sqlite.Sum ? "" : "; checksums DIFFER");
    state.counters[std::string(Name) + "_ratio"] = ratio;
    if (ours.Sum != sqlite.Sum) state.SkipWithError("checksums differ");
  }
  FinalizeEngine();
  std::filesystem::remove_all(Folder());
}

void BM_Compact(benchmark::State& state) { Compare(state, "compaction", CompactOurs, CompactSQLite); }
void BM_Restructure(benchmark::State& state) { Compare(state, "restructure", RestructureOurs, RestructureSQLite); }

BENCHMARK(BM_Compact)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Restructure)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
