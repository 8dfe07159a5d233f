// The table component on a database file (single-user, warm cache) next to SQLite on
// the same rows in a file with prepared statements: 100,000 recipe-like rows (an ID
// with a primary index, ParentID and SortCode indexed together, a Name of up to 100
// characters). Three steps, each timed on both sides:
//  - key search: 100,000 FindKey calls on ID in random order reading every field,
//    against SELECT ... WHERE ID = ?;
//  - master-detail: 1,000 moves of a master table, each walking the detail's range of
//    about 100 rows, against SELECT ... WHERE ParentID = ? ORDER BY SortCode stepped to
//    the end;
//  - AddIndex on Name against CREATE INDEX.
// Prints milliseconds per step, our time over SQLite's, and checksums that must agree.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/RecipeRows.h"
#include "bench/support/RecipeTables.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/components/table/QDBTable.h"
#include "platform/data/DataSource.h"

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

// The keys searched for are drawn from 1 to kRows, so both sides must hold every ID in that range;
// FindKeys stops the run on an ID it doesn't find.
constexpr int kRows = 100000;
constexpr int kParents = qdb::bench::kRecipeParents;

// One timed pass: its wall time, and the sum built from every field it read. Equal sums on the two
// sides show that both read the same data. A step that reads no rows leaves Sum at 0.
struct TStep {
  double Ms = 0;
  std::uint64_t Sum = 0;
};

// The static keeps one path for the whole process, so both database files go into the same folder
// and the remove_all at the end deletes that folder.
std::string Folder() {
  static const std::string folder = qdb::bench::BenchFolder("qdb-table-bench-");
  return folder;
}

// Gives the numbers 1 to Count, each exactly once, in an order fixed by Seed. Both sides get the
// same vector, so they search the same keys in the same order.
std::vector<int> Shuffled(int Count, unsigned Seed) {
  std::vector<int> values(static_cast<std::size_t>(Count));
  std::iota(values.begin(), values.end(), 1);
  std::shuffle(values.begin(), values.end(), std::mt19937(Seed));
  return values;
}

// --- Ours ----------------------------------------------------------------------

class TOurs {
public:
  // The database must be open under the name "Bench" before a table is attached, because tables
  // find it by that name. FDatabase then stays open for the life of the object, and each step
  // makes its own short-lived table on it.
  TOurs() {
    OpenNewDatabaseFile(FDatabase, Folder() + "/recipes.qdb", "Bench");
    TQDBTable maker;
    Attach(maker);
    FillRecipes(maker, FDatabase, kRows);
  }

  // Opening the table and looking up its fields happen before the clock starts, so only the
  // searches and the field reads are timed.
  TStep FindKeys(const std::vector<int>& IDs) {
    TQDBTable table;
    Attach(table);
    // FindKey matches its value against the current index, so the index on ID has to be chosen
    // first.
    table.SetIndexName("idxID");
    table.Open();
    Fields fields(table);
    TStep step;
    const auto start = Clock::now();
    for (const int id : IDs) {
      // A missed key would make the pass cheaper and its time meaningless, so it ends the run
      // instead.
      if (!table.FindKey({id})) throw std::runtime_error("key not found");
      fields.AddTo(step.Sum);
    }
    step.Ms = MsSince(start);
    return step;
  }

  // Master and detail are two components on the same Recipes table. The master stands on a row by
  // ID, and the data source passes that ID to the detail, whose idxParent index narrows it to the
  // rows with that ParentID.
  TStep MasterMoves(const std::vector<int>& Parents) {
    TQDBTable master, detail;
    Attach(master);
    Attach(detail);
    master.SetIndexName("idxID");
    plat::TDataSource source;
    source.SetDataSet(&master);
    detail.SetIndexName("idxParent");
    detail.SetMasterSource(&source);
    detail.SetMasterFields("ID");
    master.Open();
    detail.Open();
    Fields fields(detail);
    TStep step;
    const auto start = Clock::now();
    for (const int parent : Parents) {
      master.FindKey({parent});
      // Moving the master changes the detail's range, and First starts the walk at the beginning
      // of the new one. With 1,000 parents of about 100 rows each, the loop reads about 100,000
      // rows in all.
      for (detail.First(); !detail.Eof(); detail.Next()) fields.AddTo(step.Sum);
    }
    step.Ms = MsSince(start);
    return step;
  }

  // The table is attached but not opened here. The new index stays in the file, so this step can't
  // be repeated like the searches.
  TStep AddIndex() {
    TQDBTable table;
    Attach(table);
    TStep step;
    const auto start = Clock::now();
    table.AddIndex("idxName", "Name", 0);
    step.Ms = MsSince(start);
    return step;
  }

private:
  // Holds the four field pointers, so that the timed loops don't look fields up by name for each
  // row. The pointers belong to the table, which must outlive this object.
  struct Fields {
    explicit Fields(TQDBTable& Table)
        : ID(Table.FieldByName("ID")), Parent(Table.FieldByName("ParentID")), Sort(Table.FieldByName("SortCode")),
          Name(Table.FieldByName("Name")) {}
    void AddTo(std::uint64_t& Sum) const {
      AddToSum(Sum, ID->AsInteger(), Parent->AsInteger(), Sort->AsInteger(), Name->AsString());
    }
    plat::TField* ID;
    plat::TField* Parent;
    plat::TField* Sort;
    plat::TField* Name;
  };

  // "Bench" has to match the name given to the database in the constructor.
  void Attach(TQDBTable& Table) {
    Table.SetDatabaseName("Bench");
    Table.SetTableName("Recipes");
  }

  TQDBDatabase FDatabase;
};

// --- SQLite --------------------------------------------------------------------

class TSQLite {
public:
  // Owns the connection, which stays open across all steps and is closed in the destructor.
  TSQLite() : FDb(OpenSQLiteRecipes(Folder() + "/recipes.sqlite", kRows)) {}
  ~TSQLite() { sqlite3_close(FDb); }

  TStep FindKeys(const std::vector<int>& IDs) {
    return Select("SELECT ID, ParentID, SortCode, Name FROM Recipes WHERE ID = ?", IDs);
  }
  // ORDER BY SortCode asks for the order in which the detail table walks its index.
  TStep MasterMoves(const std::vector<int>& Parents) {
    return Select("SELECT ID, ParentID, SortCode, Name FROM Recipes WHERE ParentID = ? ORDER BY SortCode", Parents);
  }
  TStep AddIndex() {
    TStep step;
    const auto start = Clock::now();
    Exec("CREATE INDEX idxName ON Recipes(Name)");
    step.Ms = MsSince(start);
    return step;
  }

private:
  void Exec(const char* SQL) { CheckSQLite(sqlite3_exec(FDb, SQL, nullptr, nullptr, nullptr), FDb); }
  sqlite3_stmt* Prepare(const char* SQL) {
    sqlite3_stmt* statement = nullptr;
    CheckSQLite(sqlite3_prepare_v2(FDb, SQL, -1, &statement, nullptr), FDb);
    return statement;
  }
  // Runs one prepared statement for every key, with preparing and finalizing outside the timed
  // part. The SQL must have a single parameter and return ID, ParentID, SortCode and Name in that
  // order, since the columns are read by position.
  TStep Select(const char* SQL, const std::vector<int>& Keys) {
    sqlite3_stmt* select = Prepare(SQL);
    TStep step;
    const auto start = Clock::now();
    for (const int key : Keys) {
      sqlite3_bind_int(select, 1, key);
      while (sqlite3_step(select) == SQLITE_ROW) {
        const std::string name(reinterpret_cast<const char*>(sqlite3_column_text(select, 3)),
                               static_cast<std::size_t>(sqlite3_column_bytes(select, 3)));
        AddToSum(step.Sum, sqlite3_column_int64(select, 0), sqlite3_column_int64(select, 1),
                 sqlite3_column_int64(select, 2), name);
      }
      // SQLite refuses to bind a statement that has been stepped and not reset, so without this
      // the next key would not take effect.
      sqlite3_reset(select);
    }
    step.Ms = MsSince(start);
    sqlite3_finalize(select);
    return step;
  }

  sqlite3* FDb;
};

// --- The comparison ------------------------------------------------------------

void Report(benchmark::State& state, const char* Step, const TStep& Ours, const TStep& SQLite, bool Checked) {
  // Above 1 means ours is slower: 300 ms against 200 ms gives 1.50.
  const double ratio = Ours.Ms / SQLite.Ms;
  state.counters[std::string(Step) + "_ratio"] = ratio;
  std::printf("%-14s ours %9.1f ms, SQLite %9.1f ms, ratio %.2f", Step, Ours.Ms, SQLite.Ms, ratio);
  if (Checked)
    std::printf("; checksums %016llx %016llx%s", static_cast<unsigned long long>(Ours.Sum),
                static_cast<unsigned long long>(SQLite.Sum), Ours.Sum == SQLite.Sum ? "" : " DIFFER");
  std::printf("\n");
  // Comes after the printing, so the figures and both checksums are still shown when the run is
  // marked as failed.
  if (Checked && Ours.Sum != SQLite.Sum) state.SkipWithError("checksums differ");
}

// The inner block closes both databases before the engine is finalized and before the folder with
// their files is removed.
void BM_TableComponent(benchmark::State& state) {
  InitializeEngine();
  {
    TOurs ours;
    TSQLite sqlite;
    const std::vector<int> ids = Shuffled(kRows, 1);
    const std::vector<int> parents = Shuffled(kParents, 2);
    for (auto _ : state) {
      // A first pass over each side warms its cache; the second is timed.
      ours.FindKeys(ids);
      sqlite.FindKeys(ids);
      // C++ leaves the order of the two argument calls open, so either side may run first. Each
      // call reads its own clock, so neither time includes the other.
      Report(state, "FindKey", ours.FindKeys(ids), sqlite.FindKeys(ids), true);
      ours.MasterMoves(parents);
      sqlite.MasterMoves(parents);
      Report(state, "master-detail", ours.MasterMoves(parents), sqlite.MasterMoves(parents), true);
      // Unchecked, because both sums are 0 here, and without a warming pass, because the index can
      // be created only once.
      Report(state, "AddIndex", ours.AddIndex(), sqlite.AddIndex(), false);
    }
  }
  FinalizeEngine();
  std::filesystem::remove_all(Folder());
}

// One iteration only: a second would try to create idxName again on the same files.
BENCHMARK(BM_TableComponent)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
