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

constexpr int kRows = 100000;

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
  result.SizeBefore = std::filesystem::file_size(path);
  {
    TSyncCounter syncs;
    const auto start = Clock::now();
    if (!table.RestructureTable()) throw std::runtime_error("restructure stopped");
    result.Seconds = MsSince(start) / 1000.0;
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

TResult RestructureSQLite() {
  const std::string path = Folder() + "/recipes.sqlite";
  sqlite3* db = OpenSQLiteRecipes(path, kRows, "PRAGMA synchronous = FULL; PRAGMA journal_mode = DELETE;");
  const auto exec = [db](const char* SQL) { CheckSQLite(sqlite3_exec(db, SQL, nullptr, nullptr, nullptr), db); };
  TResult result;
  result.SizeBefore = std::filesystem::file_size(path);
  const auto start = Clock::now();
  exec("BEGIN;"
       "CREATE TABLE NewRecipes (ID INTEGER PRIMARY KEY, ParentID INTEGER, SortCode INTEGER, Name VARCHAR(200),"
       " Notes VARCHAR(40));"
       "INSERT INTO NewRecipes SELECT ID, ParentID, SortCode, Name, NULL FROM Recipes;"
       "DROP TABLE Recipes; ALTER TABLE NewRecipes RENAME TO Recipes;"
       "CREATE INDEX idxParent ON Recipes(ParentID, SortCode); COMMIT");
  result.Seconds = MsSince(start) / 1000.0;
  result.SizeAfter = std::filesystem::file_size(path);
  sqlite3_stmt* select = nullptr;
  CheckSQLite(sqlite3_prepare_v2(db, "SELECT ID, ParentID, SortCode, Name FROM Recipes ORDER BY ID", -1, &select, nullptr),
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
