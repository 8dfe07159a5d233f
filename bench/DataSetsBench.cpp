// Walking a table from first to last record through the engine dataset, next to
// SQLite stepping a SELECT over the same rows: 100,000 rows (an autoincrement ID, a
// 40-character name, a date, a real) in a database file with a warm cache and in
// MEMORY; ours goes First / Next to Eof reading FieldByName("ID").AsInteger and
// FieldByName("Name").AsString, SQLite steps "SELECT ID, Name, Born, Score FROM T"
// reading the same two columns. Both copy the name into a std::string and sum what
// they read; the sums must agree. Prints nanoseconds per row, our time over SQLite's,
// and our heap allocations per row.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include <string>

#include "bench/support/AllocationCount.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "platform/rtl/DateTime.h"
#include "tests/support/cursor/CursorTable.h"
#include "tests/support/cursor/TestTableDataSet.h"

namespace {

using namespace qdb;
using namespace qdb::test;
using Clock = std::chrono::steady_clock;

// Times complete walks over two tables with equal rows, once in memory and once in files. FillOurs
// and OpenSQLite write values from the same formulas, WalkOurs and WalkSQLite read them back into
// a TWalk, and MeasureWalks runs the walks and passes the results to Compare. The two benchmarks
// differ in how they set up the databases. The checksum depends on row order, so both sides must
// number the rows alike and return them in the same sequence.
constexpr int kRows = 100000;

// Fills up to 40 characters with letters that depend on row and position. Row 7 starts as "Recipe
// 7 ", 9 characters, so its first filler is 'a' + (7 + 9) % 26, a 'q', followed by 'r' and 's'.
std::string NameOf(int Row) {
  std::string name = "Recipe " + std::to_string(Row) + " ";
  while (name.size() < 40) name += static_cast<char>('a' + (Row + static_cast<int>(name.size())) % 26);
  return name;
}

struct TWalk {
  std::uint64_t Sum = 0;
  double NsPerRow = 0;
  // Stays 0 for SQLite, as WalkSQLite does not count allocations.
  double AllocsPerRow = 0;
};

// Multiplies before each addition, modulo 2^64, so swapped rows or characters change the result as
// well as wrong values do.
void AddToSum(std::uint64_t& Sum, std::int64_t ID, const std::string& Name) {
  Sum = Sum * 1000003 + static_cast<std::uint64_t>(ID);
  // Read as unsigned char, so a byte above 127 would not be added as a negative number.
  for (unsigned char byte : Name) Sum = Sum * 131 + byte;
}

std::string Folder() {
  static const std::string folder = [] {
    const auto path = std::filesystem::temp_directory_path() / ("qdb-datasets-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path.string();
  }();
  return folder;
}

// Leaves ID unset, so the autoincrement field has to supply it. SQLite assigns its own IDs too,
// and the checksums agree only if both count 1, 2, 3 and so on.
void FillOurs(TestTableDataSet& DataSet) {
  for (int row = 1; row <= kRows; ++row) {
    DataSet.Insert();
    DataSet.FieldByName("Name")->SetAsString(NameOf(row));
    // Days stay within 1 to 28, which exist in every month. Row 59 gives year 2009, month 12, day
    // 4.
    DataSet.FieldByName("Born")->SetAsDateTime(plat::EncodeDate(1950 + row % 60, 1 + row % 12, 1 + row % 28));
    // Multiples of a quarter are exact in binary floating point, so both tables store the same
    // number.
    DataSet.FieldByName("Score")->SetAsFloat(row * 0.25);
    DataSet.Post();
  }
}

TWalk WalkOurs(TestTableDataSet& DataSet) {
  TWalk walk;
  // Read before the clock starts, and again only after it has stopped, so the counting is not
  // timed.
  const long allocations = bench::AllocationCount();
  const auto start = Clock::now();
  for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
    // The search by field name is repeated for each row and is therefore part of the time per row.
    const std::int64_t id = DataSet.FieldByName("ID")->AsInteger();
    const std::string name = DataSet.FieldByName("Name")->AsString();
    AddToSum(walk.Sum, id, name);
  }
  const double ns = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
  walk.NsPerRow = ns / kRows;
  walk.AllocsPerRow = static_cast<double>(bench::AllocationCount() - allocations) / kRows;
  return walk;
}

void Check(int Result, sqlite3* Db) {
  if (Result != SQLITE_OK && Result != SQLITE_DONE && Result != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(Db));
}

// Returns an open connection that the caller must close; MeasureWalks does so. The BEGIN at the
// end of the first script puts all 100,000 inserts into one transaction, ended by the COMMIT.
sqlite3* OpenSQLite(const std::string& Path) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(Path.c_str(), &db), db);
  Check(sqlite3_exec(db, "CREATE TABLE T (ID INTEGER PRIMARY KEY, Name TEXT, Born TEXT, Score REAL); BEGIN",
                     nullptr, nullptr, nullptr),
        db);
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO T(Name, Born, Score) VALUES(?, ?, ?)", -1, &insert, nullptr), db);
  for (int row = 1; row <= kRows; ++row) {
    const std::string name = NameOf(row);
    char born[16];
    // Must use the same formulas as FillOurs. The ten characters of a date and the closing zero
    // fit the 16 bytes.
    std::snprintf(born, sizeof born, "%04d-%02d-%02d", 1950 + row % 60, 1 + row % 12, 1 + row % 28);
    sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, born, -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 3, row * 0.25);
    Check(sqlite3_step(insert), db);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  return db;
}

TWalk WalkSQLite(sqlite3* Db) {
  TWalk walk;
  sqlite3_stmt* select = nullptr;
  const auto start = Clock::now();
  // Preparing the statement is timed, but its cost is spread over 100,000 rows.
  Check(sqlite3_prepare_v2(Db, "SELECT ID, Name, Born, Score FROM T", -1, &select, nullptr), Db);
  // Any result other than a row ends the loop, an error included. A walk cut short shows up as a
  // differing checksum.
  while (sqlite3_step(select) == SQLITE_ROW) {
    const std::int64_t id = sqlite3_column_int64(select, 0);
    const std::string name(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)), sqlite3_column_bytes(select, 1));
    AddToSum(walk.Sum, id, name);
  }
  sqlite3_finalize(select);
  const double ns = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
  walk.NsPerRow = ns / kRows;
  return walk;
}

void Compare(benchmark::State& state, const char* Where, const TWalk& Ours, const TWalk& SQLite) {
  state.counters["ours_ns_per_row"] = Ours.NsPerRow;
  state.counters["sqlite_ns_per_row"] = SQLite.NsPerRow;
  // Above 1 means ours is slower: 150 ns against 100 ns per row gives 1.5.
  state.counters["ratio"] = Ours.NsPerRow / SQLite.NsPerRow;
  state.counters["allocs_per_row"] = Ours.AllocsPerRow;
  std::printf("%s: ours %.1f ns/row, SQLite %.1f ns/row, ratio %.2f, %.2f allocations per row; checksums %016llx %016llx%s\n",
              Where, Ours.NsPerRow, SQLite.NsPerRow, Ours.NsPerRow / SQLite.NsPerRow, Ours.AllocsPerRow,
              static_cast<unsigned long long>(Ours.Sum), static_cast<unsigned long long>(SQLite.Sum),
              Ours.Sum == SQLite.Sum ? "" : " DIFFER");
  if (Ours.Sum != SQLite.Sum) state.SkipWithError("checksums differ");
}

// Each pass walks both sides twice, the first walk warming the cache, and keeps the second;
// then closes Db and reports the last pass.
void MeasureWalks(benchmark::State& state, const char* Where, TestTableDataSet& DataSet, sqlite3* Db) {
  TWalk ours, sqlite;
  for (auto _ : state) {
    WalkOurs(DataSet);
    ours = WalkOurs(DataSet);
    WalkSQLite(Db);
    sqlite = WalkSQLite(Db);
  }
  sqlite3_close(Db);
  Compare(state, Where, ours, sqlite);
}

void CreateOurTable(TQDBLocalSession& Session) {
  CreateTable(Session, "T",
              {{"ID", aftAutoIncInteger}, {"Name", aftString, 40}, {"Born", aftDate}, {"Score", aftDouble}},
              {{"idxID", {"ID"}, true, true}});
}

void BM_DataSetWalkMemory(benchmark::State& state) {
  InitializeEngine();
  {
    // Unlike in the file benchmark, this session stays alive through the whole measurement. The
    // dataset reaches the table through the same database name, "MEMORY".
    TQDBLocalSession session;
    session.DatabaseName = "MEMORY";
    session.SetConnected(true);
    CreateOurTable(session);
    TestTableDataSet ds(nullptr, "T");
    ds.SetDatabaseName("MEMORY");
    ds.Open();
    FillOurs(ds);
    // OpenSQLite creates and fills its table while the arguments are evaluated, before
    // MeasureWalks starts its loop.
    MeasureWalks(state, "MEMORY", ds, OpenSQLite(":memory:"));
    ds.Close();
  }
  FinalizeEngine();
}

void BM_DataSetWalkFile(benchmark::State& state) {
  InitializeEngine();
  {
    const std::string path = Folder() + "/walk.qdb";
    std::filesystem::remove(path);
    {
      // Only creates the file and table; the session is gone before the TQDBDatabase opens the
      // same path.
      TQDBLocalSession session;
      session.DatabaseName = "Bench";
      session.DatabaseFileName = path;
      session.CreateDatabase();
      session.SetConnected(true);
      CreateOurTable(session);
    }
    TQDBDatabase database;
    database.SetDatabaseName("Bench");
    database.SetDatabaseFileName(path);
    database.Open();
    TestTableDataSet ds(nullptr, "T");
    ds.SetDatabaseName("Bench");
    ds.Open();
    // Needs the database open. All rows go into one transaction, so the filling does not commit
    // once per row.
    database.Handle()->StartTransaction();
    FillOurs(ds);
    database.Handle()->Commit(true);
    const std::string sqlitePath = Folder() + "/walk.sqlite";
    // A file left from an earlier run would already contain T, and CREATE TABLE would fail.
    std::filesystem::remove(sqlitePath);
    MeasureWalks(state, "file", ds, OpenSQLite(sqlitePath));
    ds.Close();
  }
  // The block above has ended, so the dataset and database are destroyed before the engine shuts
  // down, and the files are removed after that.
  FinalizeEngine();
  std::filesystem::remove_all(Folder());
}

// A single iteration suffices, as each walk takes its own time over 100,000 rows.
BENCHMARK(BM_DataSetWalkMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetWalkFile)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
