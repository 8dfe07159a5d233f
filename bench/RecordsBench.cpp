// One million records of ten fields (integers, a date, a 40-character string, a real)
// read the way a table scan reads them: each disk record converted to its memory form
// and every field read out, next to SQLite stepping a SELECT of the same ten columns
// over an in-memory table of the same rows and reading each column.
// "ns_per_record" is the time per record, "allocs_per_record" the heap allocations per
// record of the timed loop, and RecordsRatio gives ours divided by SQLite's.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/AllocationCount.h"
#include "engine/storage/records/QDBBaseFieldManager.h"
#include "engine/storage/records/QDBRecordFields.h"

namespace {

constexpr int kRecords = 1000000;
constexpr int kTextLength = 40;

// The order of the members is the column order used everywhere below: in the field types, in the
// value pointers and in the SQLite table.
struct TRow {
  std::int32_t Id;
  std::int16_t Small;
  std::int64_t Large;
  std::int32_t Quantity;
  std::uint16_t Word;
  std::int32_t Date;
  char Text[kTextLength + 1];
  double Real;
  std::int32_t Parent;
  std::int64_t Stamp;
};

// Derives every value from i alone, so both tables get identical rows without sharing storage. The
// remainders keep the narrow fields in range: for i = 70,000, Small is 10,000 and Word is 5,000.
// Large and Stamp are computed in 64 bits because they pass 10^12 near the last row.
TRow MakeRow(int i) {
  TRow row{i, std::int16_t(i % 30000), std::int64_t(i) * 1000003, i % 977, std::uint16_t(i % 65000), 730000 + i % 4000,
           {}, i * 0.25, i / 7, std::int64_t(i) << 20};
  // The alphabet starting at letter i % 26 and wrapping after z. Text[40] is not written and keeps
  // the zero from the initializer as terminator.
  for (int c = 0; c < kTextLength; ++c) row.Text[c] = char('a' + (i + c) % 26);
  return row;
}

// Set by the two timed benchmarks and read by BM_RecordsRatio; 0 means not run.
double gOursNsPerRecord = 0;
double gSQLiteNsPerRecord = 0;

// All disk records lie back to back in one block, record i at i * DiskSize, so the timed scan
// steps through memory without allocating per record.
struct TOurTable {
  qdb::TQDBBaseFieldManager Manager{nullptr};
  std::vector<std::uint8_t> DiskRecords;
  std::int32_t DiskSize = 0;

  TOurTable() {
    using namespace qdb;
    // Must match the members of TRow in order and width, because the fields are later filled
    // through untyped pointers.
    const TQDBAdvancedFieldType types[] = {aftInteger, aftSmallint, aftLargeint, aftInteger,  aftWord,
                                           aftDate,    aftString,   aftDouble,   aftInteger, aftLargeint};
    for (TQDBAdvancedFieldType type : types)
      Manager.FieldDefs().AddCreated().SetFieldDefDataType(type, type == aftString ? kTextLength : 0);
    // Runs once all ten fields are defined and before the record sizes are read, since both
    // buffers are sized from this layout.
    Manager.RecalcFieldOffsets();
    DiskSize = Manager.FieldDefs().GetDiskRecordBufferSize();
    // Multiplied as size_t, because a 32-bit product would overflow for records above 2,147 bytes.
    DiskRecords.resize(std::size_t(DiskSize) * kRecords);
    // One scratch record reused for all rows. Each row overwrites all ten fields, so no value
    // carries over.
    std::vector<std::uint8_t> memory(Manager.FieldDefs().GetMemoryRecordBufferSize());
    for (int i = 0; i < kRecords; ++i) {
      const TRow row = MakeRow(i);
      // Addresses in field order; Text needs no & because an array already converts to a pointer.
      const void* values[] = {&row.Id, &row.Small, &row.Large, &row.Quantity, &row.Word,
                              &row.Date, row.Text, &row.Real, &row.Parent, &row.Stamp};
      for (int f = 0; f < 10; ++f) SetFieldDataToRecordBuffer(f, Manager.FieldDefs(), values[f], memory.data());
      Manager.MemRecordBufferToDiskRecordBuffer(memory.data(), &DiskRecords[std::size_t(i) * DiskSize]);
    }
  }
};

void BM_RecordsOurs(benchmark::State& state) {
  // Static, so the million records are built once, before the timing starts, even if the function
  // is called again.
  static TOurTable table;
  const qdb::TQDBFieldDefs& defs = table.Manager.FieldDefs();
  std::vector<std::uint8_t> memory(defs.GetMemoryRecordBufferSize());
  // Receives any of the ten fields in turn: 64 bytes leave room for the 40-character text, and the
  // alignment suits the 8-byte integers and the real.
  alignas(8) std::uint8_t value[64];
  std::int64_t checksum = 0, records = 0, nanoseconds = 0;
  // Taken after the table and the record buffer are allocated, so only the loop's own allocations
  // are counted.
  const long allocationsBefore = qdb::bench::AllocationCount();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRecords; ++i) {
      table.Manager.DiskRecordBufferToMemRecordBuffer(&table.DiskRecords[std::size_t(i) * table.DiskSize],
                                                      memory.data());
      for (int f = 0; f < 10; ++f) {
        qdb::GetFieldDataFromRecordBuffer(f, defs, value, memory.data());
        // One byte of each value is enough to give every read a visible use; the sum itself has no
        // meaning.
        checksum += value[0];
      }
    }
    nanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    records += kRecords;
  }
  // Read before the counters are filled in, because adding entries to state.counters allocates
  // too.
  const long allocations = qdb::bench::AllocationCount() - allocationsBefore;
  benchmark::DoNotOptimize(checksum);
  // Mean over all iterations: 1.5 seconds for 5,000,000 records would give 300.
  gOursNsPerRecord = double(nanoseconds) / double(records);
  state.counters["ns_per_record"] = gOursNsPerRecord;
  state.counters["allocs_per_record"] = double(allocations) / double(records);
}

void Check(int Result, int Expected, sqlite3* Db) {
  if (Result != Expected) throw std::runtime_error(sqlite3_errmsg(Db));
}

// Owns the connection to the in-memory database, which exists only as long as the connection is
// open.
struct TSQLiteTable {
  sqlite3* Db = nullptr;

  TSQLiteTable() {
    Check(sqlite3_open(":memory:", &Db), SQLITE_OK, Db);
    Check(sqlite3_exec(Db,
                       "CREATE TABLE t(id INTEGER, small INTEGER, large INTEGER, quantity INTEGER, word INTEGER,"
                       " date INTEGER, text TEXT, real REAL, parent INTEGER, stamp INTEGER)",
                       nullptr, nullptr, nullptr),
          SQLITE_OK, Db);
    // One transaction for all rows, so SQLite does not commit after every insert.
    Check(sqlite3_exec(Db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK, Db);
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(Db, "INSERT INTO t VALUES(?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr), SQLITE_OK, Db);
    for (int i = 0; i < kRecords; ++i) {
      const TRow row = MakeRow(i);
      // Parameters count from 1, whereas result columns count from 0: the text is parameter 7 here
      // and column 6 when read back.
      sqlite3_bind_int(insert, 1, row.Id);
      sqlite3_bind_int(insert, 2, row.Small);
      sqlite3_bind_int64(insert, 3, row.Large);
      sqlite3_bind_int(insert, 4, row.Quantity);
      sqlite3_bind_int(insert, 5, row.Word);
      sqlite3_bind_int(insert, 6, row.Date);
      // The length is passed, so the terminator is not stored. SQLITE_TRANSIENT makes SQLite take
      // its own copy of the text.
      sqlite3_bind_text(insert, 7, row.Text, kTextLength, SQLITE_TRANSIENT);
      sqlite3_bind_double(insert, 8, row.Real);
      sqlite3_bind_int(insert, 9, row.Parent);
      sqlite3_bind_int64(insert, 10, row.Stamp);
      Check(sqlite3_step(insert), SQLITE_DONE, Db);
      // Makes the statement ready for the next row's bindings.
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK, Db);
  }
  ~TSQLiteTable() { sqlite3_close(Db); }
};

void BM_RecordsSQLite(benchmark::State& state) {
  static TSQLiteTable table;
  std::int64_t checksum = 0, records = 0, nanoseconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Prepared and finalized inside the timed part on each pass, so that cost is included, spread
    // over a million records.
    sqlite3_stmt* select = nullptr;
    Check(sqlite3_prepare_v2(table.Db,
                             "SELECT id, small, large, quantity, word, date, text, real, parent, stamp FROM t", -1,
                             &select, nullptr),
          SQLITE_OK, table.Db);
    while (sqlite3_step(select) == SQLITE_ROW) {
      for (int c = 0; c < 10; ++c) {
        // Each column is read with the accessor for its stored type, so SQLite does not have to
        // convert values: 6 is the text, 7 the real, and the rest are integers read as 64 bits.
        if (c == 6)
          checksum += sqlite3_column_text(select, c)[0];
        else if (c == 7)
          checksum += std::int64_t(sqlite3_column_double(select, c));
        else
          checksum += sqlite3_column_int64(select, c);
      }
      // Counts the rows actually returned, so the average divides by what was read and not by an
      // assumed total.
      ++records;
    }
    sqlite3_finalize(select);
    nanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  }
  benchmark::DoNotOptimize(checksum);
  gSQLiteNsPerRecord = double(nanoseconds) / double(records);
  state.counters["ns_per_record"] = gSQLiteNsPerRecord;
}

// Runs after both: ours divided by SQLite's time per record.
void BM_RecordsRatio(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gOursNsPerRecord);
  // Gives 0 instead of dividing by zero when the SQLite benchmark has not run.
  state.counters["ours_to_sqlite"] = gSQLiteNsPerRecord > 0 ? gOursNsPerRecord / gSQLiteNsPerRecord : 0;
}

// A fixed iteration count stops the library from choosing its own, and the order of registration
// puts the ratio after both measurements.
BENCHMARK(BM_RecordsOurs)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RecordsSQLite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RecordsRatio)->Iterations(1);

}  // namespace
