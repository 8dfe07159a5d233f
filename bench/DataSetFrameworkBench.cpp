// Reading a million rows through the dataset framework: an integer and a 20-character
// string per row, over the in-memory test dataset, beside the same rows read from an
// in-memory SQLite table. "ns/row" is the time per row; "allocs/row" the heap
// allocations per row, counted at malloc. The last case reads only the integer, to
// show that moving to the next record and reading a number allocate nothing.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "bench/support/AllocationCount.h"
#include "platform/data/Field.h"
#include "tests/support/dataset/TestDataSet.h"

namespace {

// Scans a million rows in two in-memory tables, each built on first use and then kept for later
// benchmarks. Both are filled from NameOf, so they hold the same values. ScanTestDataSet walks the
// dataset and leaves the reading to a callable, while the SQLite benchmark steps a prepared
// SELECT. Both count allocations around the row loop alone and pass the total to Report.
constexpr int kRows = 1000000;

// Pads with dots to exactly 20 characters: row 7 gives "name-7" and 14 dots. The longest,
// "name-999999", has 11, so resize never cuts a name.
std::string NameOf(int Row) {
  std::string name = "name-" + std::to_string(Row);
  name.resize(20, '.');
  return name;
}

// The dataset is never deleted, so field pointers taken from it stay valid until the process ends.
// Callers fetch their fields before the timed loop, which keeps the filling out of the
// measurement.
qdb::test::TTestDataSet& TestDataSet() {
  static qdb::test::TTestDataSet* dataSet = [] {
    auto* ds = new qdb::test::TTestDataSet;
    ds->Logging = false;
    ds->Columns = {{"ID", plat::ftInteger}, {"NAME", plat::ftString, 20}};
    for (int i = 0; i < kRows; ++i) ds->AddRow({qdb::test::Native<std::int32_t>(i), qdb::test::Text(NameOf(i))});
    ds->Open();
    return ds;
  }();
  return *dataSet;
}

sqlite3* SQLiteTable() {
  static sqlite3* db = [] {
    sqlite3* handle = nullptr;
    if (sqlite3_open(":memory:", &handle) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    // The trailing begin leaves a transaction open, so all the inserts share it until the commit
    // below.
    sqlite3_exec(handle, "create table T (ID integer, NAME varchar(20)); begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(handle, "insert into T values (?, ?)", -1, &insert, nullptr);
    for (int i = 0; i < kRows; ++i) {
      const std::string name = NameOf(i);
      sqlite3_bind_int(insert, 1, i);
      sqlite3_bind_text(insert, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(handle, "commit", nullptr, nullptr, nullptr);
    return handle;
  }();
  return db;
}

void Report(benchmark::State& state, long Allocations) {
  // Averages over all passes: 6,000,000 allocations in 3 passes are 2 per row.
  state.counters["allocs/row"] = static_cast<double>(Allocations) / (static_cast<double>(kRows) * state.iterations());
  // The rate flag divides the rows by the elapsed time and the invert flag turns that over, giving
  // seconds per row: 1,000,000 rows in 0.05 s make 5e-8, that is 50 ns.
  state.counters["ns/row"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Every row of the test dataset, read by read(sum) after each move.
template <class Read>
void ScanTestDataSet(benchmark::State& state, Read read) {
  qdb::test::TTestDataSet& ds = TestDataSet();
  long allocations = 0;
  for (auto _ : state) {
    // Comes before the first count, so allocations made by going to the first record are left out,
    // though its time is included.
    ds.First();
    const long before = qdb::bench::AllocationCount();
    std::int64_t sum = 0;
    for (; !ds.Eof(); ds.Next()) read(sum);
    allocations += qdb::bench::AllocationCount() - before;
    // Uses the sum, so the compiler cannot drop the reads that produced it.
    benchmark::DoNotOptimize(sum);
  }
  Report(state, allocations);
}

void BM_TestDataSetIntegerAndString(benchmark::State& state) {
  // Looked up once, outside the loop, so the search by name is not part of the time per row. The
  // same field object then gives the value of whichever record is current.
  const plat::TField* id = TestDataSet().FieldByName("ID");
  const plat::TField* name = TestDataSet().FieldByName("NAME");
  ScanTestDataSet(state, [&](std::int64_t& sum) {
    sum += id->AsInteger();
    sum += static_cast<std::int64_t>(name->AsString().size());
  });
}
BENCHMARK(BM_TestDataSetIntegerAndString)->Unit(benchmark::kMillisecond);

void BM_SQLiteIntegerAndString(benchmark::State& state) {
  sqlite3* db = SQLiteTable();
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "select ID, NAME from T", -1, &select, nullptr);
  long allocations = 0;
  for (auto _ : state) {
    // Rewinds the statement, so each pass starts again at the first row.
    sqlite3_reset(select);
    const long before = qdb::bench::AllocationCount();
    std::int64_t sum = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      sum += sqlite3_column_int(select, 0);
      // SQLite's text pointer does not outlast the next step, and the copy gives this side a
      // std::string per row too.
      const std::string name(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)),
                             static_cast<size_t>(sqlite3_column_bytes(select, 1)));
      sum += static_cast<std::int64_t>(name.size());
    }
    allocations += qdb::bench::AllocationCount() - before;
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(select);
  Report(state, allocations);
}
BENCHMARK(BM_SQLiteIntegerAndString)->Unit(benchmark::kMillisecond);

void BM_TestDataSetNextAndInteger(benchmark::State& state) {
  const plat::TField* id = TestDataSet().FieldByName("ID");
  ScanTestDataSet(state, [&](std::int64_t& sum) { sum += id->AsInteger(); });
}
BENCHMARK(BM_TestDataSetNextAndInteger)->Unit(benchmark::kMillisecond);

}  // namespace
