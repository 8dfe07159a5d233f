// The search planner next to SQLite over 100,000 recipes with a unique B-tree index on
// Code (records in memory, index pages in the page cache): a filtered view selecting
// 1% (Code < 1000) through the index counted and stepped through, first while its
// record bitmap is built and then with the bitmap built, and 10,000 Locate calls on the
// unique key. SQLite: an in-memory database with the same rows and index, prepared
// statements: SELECT count(*), the stepped SELECT and the keyed SELECT.
// PlannerRatio gives ours divided by SQLite's time for each.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/storage/btree/QDBBTreeRecordIndex.h"
#include "engine/storage/planner/QDBTableSearchPlanner.h"
#include "tests/engine/storage/search/doubles/ScriptedExpression.h"
#include "tests/engine/storage/tables/doubles/RecipesSchema.h"
#include "tests/engine/storage/tables/doubles/TestCursor.h"
#include "tests/engine/storage/tables/doubles/TestServices.h"
#include "tests/engine/storage/tables/doubles/TestTable.h"

namespace {

using namespace qdb;
using namespace qdb::test;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 100000;
// Key deals out each value from 0 to 99,999 once, so Code < 1000 selects exactly this many rows,
// and both benchmarks check their counts against it.
constexpr int kSelected = 1000;
constexpr int kLocates = 10000;

// Averages per iteration in milliseconds. They stay 0 until the benchmark that fills them has run.
struct TTimes {
  double FirstCount = 0;   // ms: count while the bitmap is built
  double Count = 0;        // ms: count with the bitmap built
  double Step = 0;         // ms: stepping through the view, bitmap built
  double Locates = 0;      // ms: kLocates keyed searches
};
TTimes gOurs, gSQLite;

// Goes through whole nanoseconds and divides as a double, so fractions survive: 1,500,000 ns gives
// 1.5.
double Milliseconds(Clock::duration Elapsed) {
  return double(std::chrono::duration_cast<std::chrono::nanoseconds>(Elapsed).count()) / 1e6;
}
// Scatters the codes over the insertion order without repeating one: 7919 shares no factor with
// 100,000, so different i below kRows give different keys. Row 1 gets 7919 and row 13 gets 102,947
// % 100,000 = 2947. The unique index depends on this, and so do the expected count and the
// locates.
std::int32_t Key(std::int32_t i) { return static_cast<std::int32_t>((std::int64_t{i} * 7919) % kRows); }

// Fills the table once, outside the timed loop, then runs four separately clocked phases per
// iteration: first count, second count, stepping and locating. The phases share one cursor, so its
// filter and bitmap state must be set in this order.
void BM_PlannerOurs(benchmark::State& state) {
  RegisteredServices services;
  TQDBBTreeIndexFactory factory;
  TestDatabase database(RecordStore::Large);
  // The database keeps a pointer to a local, so the factory is declared before it and destroyed
  // after it.
  database.IndexFactory = &factory;
  database.PlannerFactory = [](TQDBTableData& Table) { return std::make_unique<TQDBTableSearchPlanner>(Table); };
  TestSession session;
  session.Connect(database);
  TestCursor cursor(session, "Recipes");
  AddRecipeFields(cursor.FFieldDefs);
  AddRecipeConstraints(cursor.FConstraintDefs);
  // Same uniqueness and column as idxCode on the SQLite side, so both engines can answer the
  // filter and the keyed searches from an index.
  TQDBIndexDef& code = cursor.FIndexDefs.AddCreated();
  code.SetName("idxCode");
  code.SetUnique(true);
  code.SetColumnCount(1);
  code.GetColumn(0).FieldName = "Code";
  cursor.Open();
  cursor.BeginBatchUpdate();
  // Room for the 40 characters of Name and the terminator. The longest text here, "Recipe number
  // 99999", takes 19.
  char name[41];
  for (std::int32_t i = 0; i < kRows; ++i) {
    cursor.InternalInsert();
    std::snprintf(name, sizeof name, "Recipe number %d", i);
    // Kept in a variable because SetFieldData takes the address of the value.
    const std::int32_t key = Key(i);
    cursor.SetFieldData(fName, name, cursor.FCurrentRecordBuffer);
    cursor.SetFieldData(fCode, &key, cursor.FCurrentRecordBuffer);
    cursor.InternalPost(true);
    // A failed post is reported through the cursor's error code, so it is turned into an exception
    // here. Otherwise the run would go on with fewer rows.
    if (cursor.FErrorCode != 0) throw std::runtime_error(cursor.FErrorMessage);
  }
  cursor.EndBatchUpdate();
  const TQDBFieldDefs& fields = cursor.Table().FieldDefs();
  ScriptedExpression filter(fields, {{"Code", scLower, kSelected}});
  Clock::duration firstCount{}, counting{}, stepping{}, locating{};
  std::int64_t checksum = 0;
  for (auto _ : state) {
    // Set again on each pass, because the locating phase of the pass before cleared it.
    cursor.FFilterExpression = &filter;
    // Drops the bitmap left by the previous iteration. Without this, only the first of the
    // iterations would time the building, and FirstCount would average in counts over a ready
    // bitmap.
    cursor.DisableRecordBitmap();
    auto start = Clock::now();
    if (cursor.GetRecordCount() != kSelected) throw std::runtime_error("wrong count");
    firstCount += Clock::now() - start;
    start = Clock::now();
    // The same call as before, now with the bitmap in place. The result goes into the checksum so
    // that it is used.
    checksum += cursor.GetRecordCount();
    counting += Clock::now() - start;
    start = Clock::now();
    std::int32_t value = 0;
    // Positions before the first record of the view; each grmNext then loads one record into
    // FCurrentRecordBuffer until the result is no longer grrOK.
    cursor.InternalFirst();
    while (cursor.GetRecordBuffer(grmNext) == grrOK) {
      cursor.GetFieldData(fCode, &value, cursor.FCurrentRecordBuffer);
      checksum += value;
    }
    stepping += Clock::now() - start;
    // The locates run over the whole table: most of their keys lie outside the filtered view, such
    // as Key(7) = 55,433.
    cursor.FFilterExpression = nullptr;
    // The conditions are made beforehand, as SQLite's statement is prepared.
    std::vector<std::unique_ptr<ScriptedExpression>> looks;
    for (std::int32_t i = 0; i < kLocates; ++i)
      looks.push_back(std::make_unique<ScriptedExpression>(fields, std::vector<Comparison>{{"Code", scEqual, Key(i * 7)}}));
    // The clock starts only after all the conditions exist, so their allocations stay out of the
    // time.
    start = Clock::now();
    for (std::int32_t i = 0; i < kLocates; ++i) {
      // Every key exists: i * 7 reaches at most 69,993, which is below kRows, so a miss means a
      // wrong result and ends the run. A hit leaves its record in the current buffer, from which
      // Code is read next.
      if (!cursor.Table().Locate(cursor, looks[i].get())) throw std::runtime_error("not located");
      cursor.GetFieldData(fCode, &value, cursor.FCurrentRecordBuffer);
      checksum += value;
    }
    locating += Clock::now() - start;
  }
  benchmark::DoNotOptimize(checksum);
  const auto n = double(state.iterations());
  // Sums over all iterations divided by their number, kept for BM_PlannerRatio.
  gOurs = {Milliseconds(firstCount) / n, Milliseconds(counting) / n, Milliseconds(stepping) / n,
           Milliseconds(locating) / n};
  state.counters["first_count_ms"] = gOurs.FirstCount;
  state.counters["count_ms"] = gOurs.Count;
  state.counters["step_ms"] = gOurs.Step;
  state.counters["locates_ms"] = gOurs.Locates;
  // The table is closed and the session disconnected while the cursor, session and database still
  // exist; their destructors run after this.
  cursor.CloseTable();
  database.DisconnectSession(session);
}

// Turns an unexpected SQLite result into an exception with the connection's last message. Expected
// varies by call: SQLITE_OK for setup, SQLITE_ROW for a step that must yield a row, SQLITE_DONE
// for an insert.
void Check(int Result, int Expected, sqlite3* Db) {
  if (Result != Expected) throw std::runtime_error(sqlite3_errmsg(Db));
}

void BM_PlannerSQLite(benchmark::State& state) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(":memory:", &db), SQLITE_OK, db);
  // The script ends with BEGIN, so all the inserts below share one transaction until the COMMIT.
  Check(sqlite3_exec(db,
                     "CREATE TABLE Recipes(ID INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(40) NOT NULL,"
                     " Rating INTEGER DEFAULT 2 CHECK (Rating BETWEEN 0 AND 4), Code INTEGER);"
                     "CREATE UNIQUE INDEX idxCode ON Recipes(Code); BEGIN",
                     nullptr, nullptr, nullptr),
        SQLITE_OK, db);
  sqlite3_stmt* insert = nullptr;
  // ID and Rating are left out, so SQLite numbers the rows itself and gives Rating its default of
  // 2.
  Check(sqlite3_prepare_v2(db, "INSERT INTO Recipes(Name, Code) VALUES(?, ?)", -1, &insert, nullptr), SQLITE_OK, db);
  char name[41];
  for (int i = 0; i < kRows; ++i) {
    const int length = std::snprintf(name, sizeof name, "Recipe number %d", i);
    // SQLITE_STATIC makes SQLite use the buffer without copying it. That holds because name is
    // rewritten only after the step and reset of this row.
    sqlite3_bind_text(insert, 1, name, length, SQLITE_STATIC);
    sqlite3_bind_int(insert, 2, Key(i));
    Check(sqlite3_step(insert), SQLITE_DONE, db);
    // A stepped statement must be reset before it can take new bindings.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK, db);
  sqlite3_stmt* count = nullptr;
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* keyed = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT count(*) FROM Recipes WHERE Code < ?", -1, &count, nullptr), SQLITE_OK, db);
  Check(sqlite3_prepare_v2(db, "SELECT ID, Name, Rating, Code FROM Recipes WHERE Code < ?", -1, &select, nullptr),
        SQLITE_OK, db);
  Check(sqlite3_prepare_v2(db, "SELECT ID, Name, Rating, Code FROM Recipes WHERE Code = ?", -1, &keyed, nullptr),
        SQLITE_OK, db);
  Clock::duration counting{}, stepping{}, locating{};
  std::int64_t checksum = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    sqlite3_bind_int(count, 1, kSelected);
    // An aggregate without GROUP BY yields one row, even when nothing matches, so SQLITE_ROW is
    // required. The value is read before the reset, which ends access to the row.
    Check(sqlite3_step(count), SQLITE_ROW, db);
    if (sqlite3_column_int(count, 0) != kSelected) throw std::runtime_error("wrong count");
    sqlite3_reset(count);
    counting += Clock::now() - start;
    start = Clock::now();
    sqlite3_bind_int(select, 1, kSelected);
    while (sqlite3_step(select) == SQLITE_ROW) checksum += sqlite3_column_int(select, 3);
    sqlite3_reset(select);
    stepping += Clock::now() - start;
    start = Clock::now();
    // The same keys in the same order as the Locate calls, with Code read from each row found.
    for (std::int32_t i = 0; i < kLocates; ++i) {
      sqlite3_bind_int(keyed, 1, Key(i * 7));
      Check(sqlite3_step(keyed), SQLITE_ROW, db);
      checksum += sqlite3_column_int(keyed, 3);
      sqlite3_reset(keyed);
    }
    locating += Clock::now() - start;
  }
  benchmark::DoNotOptimize(checksum);
  // Statements are finalized before the close, since sqlite3_close refuses a connection that still
  // has open ones.
  sqlite3_finalize(count);
  sqlite3_finalize(select);
  sqlite3_finalize(keyed);
  sqlite3_close(db);
  const auto n = double(state.iterations());
  // SQLite has no bitmap phase, so its one count time fills both count fields.
  gSQLite = {Milliseconds(counting) / n, Milliseconds(counting) / n, Milliseconds(stepping) / n,
             Milliseconds(locating) / n};
  state.counters["count_ms"] = gSQLite.Count;
  state.counters["step_ms"] = gSQLite.Step;
  state.counters["locates_ms"] = gSQLite.Locates;
}

// Runs after both: ours divided by SQLite's time; the first count against SQLite's count.
void BM_PlannerRatio(benchmark::State& state) {
  // Below 1 means ours is faster: 2 ms against 4 ms gives 0.5. The result is 0 when SQLite's time
  // is missing, as when only this benchmark is selected.
  const auto ratio = [](double Ours, double Theirs) { return Theirs > 0 ? Ours / Theirs : 0.0; };
  // The loop has no work to time, but the library expects each benchmark to run through its state.
  for (auto _ : state) benchmark::DoNotOptimize(gOurs);
  state.counters["first_count_ours_to_sqlite"] = ratio(gOurs.FirstCount, gSQLite.Count);
  state.counters["count_ours_to_sqlite"] = ratio(gOurs.Count, gSQLite.Count);
  state.counters["step_ours_to_sqlite"] = ratio(gOurs.Step, gSQLite.Step);
  state.counters["locate_ours_to_sqlite"] = ratio(gOurs.Locates, gSQLite.Locates);
}

// Benchmarks run in the order of registration by default, so the ratio must stay last to find both
// results filled in.
BENCHMARK(BM_PlannerOurs)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlannerSQLite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlannerRatio)->Iterations(1);

}  // namespace
