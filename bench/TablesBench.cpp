// 100,000 inserts into Recipes (an autoincrement key, a default, NOT NULL and CHECK)
// through the tests' cursor, over a table whose records lie in memory, then a forward
// scan reading every field; next to SQLite in the same run: an in-memory database, one
// transaction, a prepared INSERT into a table with the same constraints, and a SELECT
// stepped to the end reading every column.
// "us_per_row" is the time per row; TablesRatio gives ours divided by SQLite's for the
// inserts and for the scan.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "tests/engine/storage/tables/doubles/RecipesSchema.h"
#include "tests/engine/storage/tables/doubles/TestCursor.h"
#include "tests/engine/storage/tables/doubles/TestServices.h"
#include "tests/engine/storage/tables/doubles/TestTable.h"

namespace {

using namespace qdb;
using namespace qdb::test;

// Rows per iteration; five iterations insert and scan 500,000 rows on each side.
constexpr int kRows = 100000;

// Microseconds per row. Zero means that the benchmark has not run, which the ratio relies on.
struct TTimes {
  double Insert = 0;
  double Scan = 0;
};
// Each benchmark stores its result here when it ends, and BM_TablesRatio reads both.
TTimes gOurs, gSQLite;

// For example, 250 ms over 100,000 rows is 250,000,000 ns, or 250,000 us, which gives 2.5. Rows
// must not be zero.
double MicrosecondsPerRow(std::chrono::steady_clock::duration Elapsed, std::int64_t Rows) {
  return double(std::chrono::duration_cast<std::chrono::nanoseconds>(Elapsed).count()) / 1000.0 / double(Rows);
}

// The insert and scan times are added up over all iterations by this function's own clock
// readings. Setting up and closing the database fall outside them, though the library's own time
// for the benchmark includes them.
void BM_TablesOurs(benchmark::State& state) {
  RegisteredServices services;
  std::chrono::steady_clock::duration inserting{}, scanning{};
  std::int64_t rows = 0, checksum = 0;
  for (auto _ : state) {
    // A new database for each iteration, so that every round starts with an empty table.
    TestDatabase database(RecordStore::Memory);
    TestSession session;
    session.Connect(database);
    TestCursor cursor(session, "Recipes");
    // The definitions have to be in place before Open.
    AddRecipeFields(cursor.FFieldDefs);
    AddRecipeConstraints(cursor.FConstraintDefs);
    cursor.Open();
    // Room for 40 characters and the terminator. The longest name, "Recipe number 99999", takes
    // 19.
    char name[41];
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRows; ++i) {
      // Only Name and Code are set between the insert and the post. ID and Rating are left to the
      // table's autoincrement and default, as in SQLite's INSERT.
      cursor.InternalInsert();
      std::snprintf(name, sizeof name, "Recipe number %d", i);
      cursor.SetFieldData(fName, name, cursor.FCurrentRecordBuffer);
      cursor.SetFieldData(fCode, &i, cursor.FCurrentRecordBuffer);
      cursor.InternalPost(true);
      // A refused row shows in the cursor's error code, so it is checked after every post;
      // otherwise the loop would go on and time failed inserts.
      if (cursor.FErrorCode != 0) throw std::runtime_error(cursor.FErrorMessage);
    }
    inserting += std::chrono::steady_clock::now() - start;
    start = std::chrono::steady_clock::now();
    std::int32_t number = 0;
    // Leaves the cursor ahead of the first record, so the first grmNext in the loop delivers that
    // record.
    cursor.InternalFirst();
    while (cursor.GetRecordBuffer(grmNext) == grrOK) {
      for (std::int32_t field : {fID, fRating, fCode}) {
        cursor.GetFieldData(field, &number, cursor.FCurrentRecordBuffer);
        checksum += number;
      }
      cursor.GetFieldData(fName, name, cursor.FCurrentRecordBuffer);
      // One character is enough to make use of the name that was read; the SQLite scan adds the
      // same.
      checksum += name[0];
      ++rows;
    }
    scanning += std::chrono::steady_clock::now() - start;
    cursor.CloseTable();
    database.DisconnectSession(session);
  }
  benchmark::DoNotOptimize(checksum);
  // Five iterations must give 500,000 scanned rows. This also keeps the division below from
  // meeting zero rows.
  if (rows != std::int64_t(kRows) * state.iterations()) throw std::runtime_error("rows lost");
  gOurs = {MicrosecondsPerRow(inserting, rows), MicrosecondsPerRow(scanning, rows)};
  state.counters["insert_us_per_row"] = gOurs.Insert;
  state.counters["scan_us_per_row"] = gOurs.Scan;
}

// The expected code is a parameter because a finished INSERT step returns SQLITE_DONE, while the
// other calls return SQLITE_OK.
void Check(int Result, int Expected, sqlite3* Db) {
  if (Result != Expected) throw std::runtime_error(sqlite3_errmsg(Db));
}

void BM_TablesSQLite(benchmark::State& state) {
  std::chrono::steady_clock::duration inserting{}, scanning{};
  std::int64_t rows = 0, checksum = 0;
  for (auto _ : state) {
    sqlite3* db = nullptr;
    // Every open of ":memory:" makes a separate empty database that disappears on close, so CREATE
    // TABLE succeeds in each iteration.
    Check(sqlite3_open(":memory:", &db), SQLITE_OK, db);
    Check(sqlite3_exec(db,
                       "CREATE TABLE Recipes(ID INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(40) NOT NULL,"
                       " Rating INTEGER DEFAULT 2 CHECK (Rating BETWEEN 0 AND 4), Code INTEGER)",
                       nullptr, nullptr, nullptr),
          SQLITE_OK, db);
    // The insert time covers BEGIN, preparing the statement and COMMIT as well as the rows.
    auto start = std::chrono::steady_clock::now();
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK, db);
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO Recipes(Name, Code) VALUES(?, ?)", -1, &insert, nullptr), SQLITE_OK,
          db);
    char name[41];
    for (int i = 0; i < kRows; ++i) {
      const int length = std::snprintf(name, sizeof name, "Recipe number %d", i);
      // SQLITE_STATIC makes SQLite use the buffer without copying it. That holds because name is
      // not rewritten until the step is done and the statement reset.
      sqlite3_bind_text(insert, 1, name, length, SQLITE_STATIC);
      sqlite3_bind_int(insert, 2, i);
      Check(sqlite3_step(insert), SQLITE_DONE, db);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK, db);
    inserting += std::chrono::steady_clock::now() - start;
    start = std::chrono::steady_clock::now();
    sqlite3_stmt* select = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT ID, Name, Rating, Code FROM Recipes", -1, &select, nullptr), SQLITE_OK, db);
    while (sqlite3_step(select) == SQLITE_ROW) {
      // Name is declared NOT NULL, so its text pointer can be indexed directly.
      checksum += sqlite3_column_int(select, 0) + sqlite3_column_text(select, 1)[0] + sqlite3_column_int(select, 2) +
                  sqlite3_column_int(select, 3);
      ++rows;
    }
    // sqlite3_close fails with SQLITE_BUSY while a statement is still open, so this has to come
    // first.
    sqlite3_finalize(select);
    scanning += std::chrono::steady_clock::now() - start;
    sqlite3_close(db);
  }
  benchmark::DoNotOptimize(checksum);
  gSQLite = {MicrosecondsPerRow(inserting, rows), MicrosecondsPerRow(scanning, rows)};
  state.counters["insert_us_per_row"] = gSQLite.Insert;
  state.counters["scan_us_per_row"] = gSQLite.Scan;
}

// Runs after both: ours divided by SQLite's time per row.
void BM_TablesRatio(benchmark::State& state) {
  // Gives 0 instead of dividing by zero when the SQLite benchmark was filtered out. Otherwise 3.0
  // us against 2.0 us gives 1.5.
  const double insert = gSQLite.Insert > 0 ? gOurs.Insert / gSQLite.Insert : 0.0;
  const double scan = gSQLite.Scan > 0 ? gOurs.Scan / gSQLite.Scan : 0.0;
  for (auto _ : state) benchmark::DoNotOptimize(insert);
  state.counters["insert_ours_to_sqlite"] = insert;
  state.counters["scan_ours_to_sqlite"] = scan;
}

// Benchmarks run in the order of registration, so the ratio has to stay last.
BENCHMARK(BM_TablesOurs)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TablesSQLite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TablesRatio)->Iterations(1);

}  // namespace
