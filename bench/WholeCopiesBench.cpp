// Restructuring a table on a database file next to SQLite rebuilding one in a file
// with the same durability (synchronous FULL, journal mode DELETE): 100,000
// recipe-like rows (an ID with a primary index, ParentID and SortCode indexed
// together, a Name of up to 100 characters) get a Notes column and a Name widened to
// 200 characters. Ours runs RestructureTable; SQLite runs CREATE TABLE, INSERT ...
// SELECT, DROP TABLE, ALTER TABLE ... RENAME and CREATE INDEX in one transaction.
// Prints seconds, our syncs, the file sizes before and after, a checksum of the rows
// read back (which must agree) and our time over SQLite's.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/support/RecipeRows.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/components/table/QDBTable.h"
#include "platform/os/FileSystemCalls.h"

namespace {

using namespace qdb;
using Clock = std::chrono::steady_clock;
using qdb::bench::AddToSum;
using qdb::bench::RecipeOf;
using qdb::bench::TRecipe;

constexpr int kRows = 100000;

struct TResult {
  double Seconds = 0;
  long long Syncs = -1;  // -1: not counted
  std::uintmax_t SizeBefore = 0;
  std::uintmax_t SizeAfter = 0;
  std::uint64_t Sum = 0;
};

double SecondsSince(Clock::time_point Start) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - Start).count()) /
         1e6;
}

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

TResult RestructureOurs() {
  const std::string path = Folder() + "/recipes.qdb";
  std::filesystem::remove(path);
  {
    TQDBLocalSession creator;
    creator.DatabaseName = "Bench";
    creator.DatabaseFileName = path;
    creator.CreateDatabase();
  }
  TQDBDatabase database;
  database.SetDatabaseName("Bench");
  database.SetDatabaseFileName(path);
  database.SilentMode = true;
  database.Open();
  TQDBTable table;
  table.SetDatabaseName("Bench");
  table.SetTableName("Recipes");
  table.FieldDefs().Add("ID", plat::ftInteger, 0, true);
  table.FieldDefs().Add("ParentID", plat::ftInteger);
  table.FieldDefs().Add("SortCode", plat::ftInteger);
  table.FieldDefs().Add("Name", plat::ftString, 100);
  table.IndexDefs().Add("idxID", "ID", plat::ixPrimary);
  table.IndexDefs().Add("idxParent", "ParentID;SortCode");
  table.CreateTable();
  table.Open();
  database.StartTransaction();
  for (int id = 1; id <= kRows; ++id) {
    const TRecipe recipe = RecipeOf(id);
    table.Insert();
    table.FieldByName("ID")->SetAsInteger(recipe.ID);
    table.FieldByName("ParentID")->SetAsInteger(recipe.ParentID);
    table.FieldByName("SortCode")->SetAsInteger(recipe.SortCode);
    table.FieldByName("Name")->SetAsString(recipe.Name);
    table.Post();
  }
  database.Commit(true);
  table.RestructureFieldDefs().Find("NAME")->Size = 200;
  table.RestructureFieldDefs().Add("Notes", aftString, 40, false);
  table.Close();
  TResult result;
  result.SizeBefore = std::filesystem::file_size(path);
  {
    TSyncCounter syncs;
    const auto start = Clock::now();
    if (!table.RestructureTable()) throw std::runtime_error("restructure stopped");
    result.Seconds = SecondsSince(start);
    result.Syncs = syncs.Syncs;
  }
  result.SizeAfter = std::filesystem::file_size(path);
  table.SetIndexName("idxID");
  table.Open();
  for (table.First(); !table.Eof(); table.Next())
    AddToSum(result.Sum, table.FieldByName("ID")->AsInteger(), table.FieldByName("ParentID")->AsInteger(),
             table.FieldByName("SortCode")->AsInteger(), table.FieldByName("Name")->AsString());
  table.Close();
  return result;
}

// --- SQLite --------------------------------------------------------------------

void Check(int Result, sqlite3* Db) {
  if (Result != SQLITE_OK && Result != SQLITE_DONE && Result != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(Db));
}

TResult RestructureSQLite() {
  const std::string path = Folder() + "/recipes.sqlite";
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.c_str(), &db), db);
  const auto exec = [db](const char* SQL) { Check(sqlite3_exec(db, SQL, nullptr, nullptr, nullptr), db); };
  exec("PRAGMA synchronous = FULL; PRAGMA journal_mode = DELETE;"
       "CREATE TABLE Recipes (ID INTEGER PRIMARY KEY, ParentID INTEGER, SortCode INTEGER, Name VARCHAR(100));"
       "CREATE INDEX idxParent ON Recipes(ParentID, SortCode); BEGIN");
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO Recipes VALUES(?, ?, ?, ?)", -1, &insert, nullptr), db);
  for (int id = 1; id <= kRows; ++id) {
    const TRecipe recipe = RecipeOf(id);
    sqlite3_bind_int(insert, 1, recipe.ID);
    sqlite3_bind_int(insert, 2, recipe.ParentID);
    sqlite3_bind_int(insert, 3, recipe.SortCode);
    sqlite3_bind_text(insert, 4, recipe.Name.data(), static_cast<int>(recipe.Name.size()), SQLITE_TRANSIENT);
    Check(sqlite3_step(insert), db);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  exec("COMMIT");
  TResult result;
  result.SizeBefore = std::filesystem::file_size(path);
  const auto start = Clock::now();
  exec("BEGIN;"
       "CREATE TABLE NewRecipes (ID INTEGER PRIMARY KEY, ParentID INTEGER, SortCode INTEGER, Name VARCHAR(200),"
       " Notes VARCHAR(40));"
       "INSERT INTO NewRecipes SELECT ID, ParentID, SortCode, Name, NULL FROM Recipes;"
       "DROP TABLE Recipes; ALTER TABLE NewRecipes RENAME TO Recipes;"
       "CREATE INDEX idxParent ON Recipes(ParentID, SortCode); COMMIT");
  result.Seconds = SecondsSince(start);
  result.SizeAfter = std::filesystem::file_size(path);
  sqlite3_stmt* select = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT ID, ParentID, SortCode, Name FROM Recipes ORDER BY ID", -1, &select, nullptr),
        db);
  while (sqlite3_step(select) == SQLITE_ROW) {
    const std::string name(reinterpret_cast<const char*>(sqlite3_column_text(select, 3)),
                           static_cast<std::size_t>(sqlite3_column_bytes(select, 3)));
    AddToSum(result.Sum, sqlite3_column_int64(select, 0), sqlite3_column_int64(select, 1),
             sqlite3_column_int64(select, 2), name);
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  return result;
}

// --- The comparison ------------------------------------------------------------

void Print(const char* Side, const TResult& Result) {
  std::printf("%-7s %8.3f s, syncs %s, file %ju -> %ju bytes, checksum %016llx\n", Side, Result.Seconds,
              Result.Syncs < 0 ? "-" : std::to_string(Result.Syncs).c_str(), Result.SizeBefore, Result.SizeAfter,
              static_cast<unsigned long long>(Result.Sum));
}

void BM_Restructure(benchmark::State& state) {
  InitializeEngine();
  for (auto _ : state) {
    const TResult ours = RestructureOurs();
    const TResult sqlite = RestructureSQLite();
    Print("ours", ours);
    Print("SQLite", sqlite);
    const double ratio = ours.Seconds / sqlite.Seconds;
    std::printf("restructure ratio %.2f%s\n", ratio, ours.Sum == sqlite.Sum ? "" : "; checksums DIFFER");
    state.counters["restructure_ratio"] = ratio;
    if (ours.Sum != sqlite.Sum) state.SkipWithError("checksums differ");
  }
  FinalizeEngine();
  std::filesystem::remove_all(Folder());
}

BENCHMARK(BM_Restructure)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
