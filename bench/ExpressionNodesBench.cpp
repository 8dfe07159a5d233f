// A filter of five comparisons evaluated over 1,000,000 record buffers next to SQLite
// counting the same rows. The records have the layout of the MEMORY table Items (I
// INTEGER, R DOUBLE, D DATE, S VARCHAR(30), T VARCHAR(30)) and lie in memory; the
// filter
//   I >= 100 AND R < 0.9 AND D >= 730100 AND UPPER(S) = 'GRILLED PUMPKIN SOUP WITH SAGE'
//   AND SUBSTRING(T, 1, 4) BETWEEN 'b' AND 'jzzz'
// (each conjunct true for about 90% of the records) is rebound to each buffer with
// AssignCursorBuffer and evaluated. SQLite: the same rows in a ":memory:" table and a
// prepared SELECT count(*) with that WHERE, its texts compared through a collation
// that calls the engine's collator and its upper() replaced by the engine's case
// mapping. Both report nanoseconds per record and the count, which must agree; ours
// also the heap allocations per record. ExpressionNodesRatio gives ours to SQLite's.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/AllocationCount.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/sql/nodes/QDBExprNodeBoolean.h"
#include "engine/sql/nodes/QDBExprNodeComparison.h"
#include "engine/sql/nodes/QDBExprNodeConst.h"
#include "engine/sql/nodes/QDBExprNodeField.h"
#include "engine/sql/nodes/QDBExprNodeStringFunction.h"
#include "platform/text/CaseMapping.h"
#include "platform/text/Collator.h"
#include "tests/support/cursor/CursorTable.h"

namespace {

using namespace qdb;
using namespace qdb::test;
using Clock = std::chrono::steady_clock;
using NodePtr = TQDBExprNode::TNodePtr;

// Both sides hold this many rows, and it is also the divisor for each time per record, so changing
// it changes the two benchmarks together.
constexpr int kRecords = 1000000;
// Day number of the earliest D. Rows() adds 0 to 999, giving 730000 to 730999, and both filters
// ask for at least kFirstDay + 100 = 730100, which 900 of the 1000 values meet.
constexpr std::int32_t kFirstDay = 730000;
// Fills the 30-character column S exactly. The rarer text in Rows() is also 30 characters long, so
// the length of S does not tell passing rows from failing ones.
const char* const kDish = "Grilled Pumpkin Soup with Sage";  // 30 characters
// Must stay the upper-case form of kDish: both filters compare it with the mapped S, and a
// mismatch would bring the counts to zero on both sides, which the ratio's check would accept as
// equal.
const char* const kDishUpper = "GRILLED PUMPKIN SOUP WITH SAGE";

// One row in plain C++ types. D is a day number, which goes to the engine as a date and to SQLite
// as an integer.
struct TRow {
  std::int32_t I;
  double R;
  std::int32_t D;
  std::string S;
  std::string T;
};

// The rows both sides hold, made from a fixed seed.
const std::vector<TRow>& Rows() {
  // Built once, on the first call, and kept until the program ends. Both benchmarks therefore read
  // the same rows, and the SQLite side can bind pointers into these strings without copying them.
  static const std::vector<TRow> rows = [] {
    std::mt19937 random(20261212);
    std::vector<TRow> made;
    made.reserve(kRecords);
    // Room for the 30 characters of T and the terminator: 1 letter, 8 digits, 19 characters of
    // fixed text and 2 digits.
    char text[31];
    for (int n = 0; n < kRecords; ++n) {
      TRow row;
      // 0 to 999, so I >= 100 holds for 900 of the 1000 values.
      row.I = static_cast<std::int32_t>(random() % 1000);
      row.R = static_cast<double>(random() % 1000000) / 1000000.0;
      row.D = kFirstDay + static_cast<std::int32_t>(random() % 1000);
      // One draw in ten gives the other dish, which fails the comparison with kDishUpper.
      row.S = random() % 10 == 0 ? "Baked Pumpkin Soup with Thyme!" : kDish;
      // The first letter runs from 'a' to 'j'. BETWEEN 'b' AND 'jzzz' on the first four characters
      // drops the rows that start with 'a', so a prefix such as a123 fails and b123 passes. With
      // five independent conditions at 0.9 each, about 0.59 of the rows, some 590,000, pass the
      // whole filter.
      std::snprintf(text, sizeof text, "%c%08u recipe of the day %02u", static_cast<char>('a' + random() % 10),
                    static_cast<unsigned>(random() % 100000000), static_cast<unsigned>(random() % 100));
      row.T = text;
      made.push_back(std::move(row));
    }
    return made;
  }();
  return rows;
}

// What one side leaves behind for BM_ExpressionNodesRatio: its time per record and the rows
// counted in one pass.
struct TResult {
  double NanosecondsPerRecord = 0;
  std::int64_t Count = 0;
};
// Both stay zero until their benchmark has run, and the ratio relies on that to see that there is
// nothing to divide by.
TResult gOurs, gSQLite;

// The node receives the cursor's address, so the cursor has to outlive a tree built from it.
NodePtr Field(TQDBCursor& Cursor, const char* Name) {
  return std::make_unique<TQDBExprNodeField>(&Cursor, Name, "");
}

// Clear gives the value its type first, then the caller's setter writes the content, so the setter
// has to suit the type passed with it. The four helpers below each fix one such pair.
template <class Set>
NodePtr Constant(TQDBBaseFieldType Type, Set SetValue) {
  auto node = std::make_unique<TQDBExprNodeConst>(false, false);
  node->Value.Clear(Type);
  SetValue(node->Value);
  return node;
}
NodePtr Int(std::int32_t v) { return Constant(bftSignedInt32, [&](TQDBVariant& x) { x.SetAsInteger(v); }); }
NodePtr Real(double v) { return Constant(bftDouble, [&](TQDBVariant& x) { x.SetAsDouble(v); }); }
NodePtr Day(std::int32_t v) { return Constant(bftDate, [&](TQDBVariant& x) { x.SetAsQDBDate(v); }); }
NodePtr Text(const char* v) { return Constant(bftVarchar, [&](TQDBVariant& x) { x.SetAsAnsiString(v); }); }

// Takes over both operands. The caller's pointers are empty afterwards, and the finished tree is
// owned through its root alone.
NodePtr Compare(TQDBDataOperator Op, NodePtr Left, NodePtr Right) {
  return std::make_unique<TQDBExprNodeComparison>(Op, std::move(Left), std::move(Right), true, false, false);
}
NodePtr And(NodePtr Left, NodePtr Right) {
  return std::make_unique<TQDBExprNodeBoolean>(doAND, std::move(Left), std::move(Right), false, false);
}

NodePtr Filter(TQDBCursor& Cursor) {
  NodePtr upper = std::make_unique<TQDBExprNodeStringFunction>(doUPPER, Field(Cursor, "S"), false, false);
  NodePtr prefix =
      std::make_unique<TQDBExprNodeStringFunction>(doSUBSTRING, Field(Cursor, "T"), Int(1), Int(4), false, false);
  // BETWEEN is a single node with three operands, so the SUBSTRING node occurs once in the tree
  // and not once per bound.
  NodePtr between = std::make_unique<TQDBExprNodeBoolean>(doBETWEEN, std::move(prefix), Text("b"), Text("jzzz"),
                                                          false, false);
  return And(And(And(And(Compare(doGE, Field(Cursor, "I"), Int(100)), Compare(doLT, Field(Cursor, "R"), Real(0.9))),
                     Compare(doGE, Field(Cursor, "D"), Day(kFirstDay + 100))),
                 Compare(doEQ, std::move(upper), Text(kDishUpper))),
             std::move(between));
}

void BM_ExpressionNodesOurs(benchmark::State& state) {
  InitializeEngine();
  TQDBLocalSession session;
  session.DatabaseName = "MEMORY";
  session.SetConnected(true);
  CreateTable(session, "Items",
              {{"I", aftInteger}, {"R", aftDouble}, {"D", aftDate}, {"S", aftString, 30}, {"T", aftString, 30}}, {});
  CursorTable table(session, "Items");
  TQDBLocalCursor& cursor = table.Cursor();
  // The record length comes from the opened cursor, not from TRow, as the buffers follow the
  // table's own layout.
  const std::size_t size = static_cast<std::size_t>(cursor.FRecordBufferSize);
  // One zero-filled block for all records: record n starts at size * n. The product is computed in
  // size_t because size has that type, not in int.
  std::vector<std::uint8_t> buffers(size * kRecords);
  // One variant per column, overwritten for each row.
  TQDBVariant i(bftSignedInt32), r(bftDouble), d(bftDate), s(bftVarchar), t(bftVarchar);
  for (int n = 0; n < kRecords; ++n) {
    const TRow& row = Rows()[n];
    std::uint8_t* buffer = buffers.data() + size * n;
    i.SetAsInteger(row.I);
    r.SetAsDouble(row.R);
    d.SetAsQDBDate(row.D);
    s.SetAsAnsiString(row.S);
    t.SetAsAnsiString(row.T);
    // The numbers 0 to 4 are the positions of the columns in the CreateTable call above;
    // reordering the columns there means renumbering here.
    cursor.SetFieldValue(i, 0, true, buffer);
    cursor.SetFieldValue(r, 1, true, buffer);
    cursor.SetFieldValue(d, 2, true, buffer);
    cursor.SetFieldValue(s, 3, true, buffer);
    cursor.SetFieldValue(t, 4, true, buffer);
  }
  // Built once, before timing starts. The loop only points it at another buffer, so building the
  // nodes is not in the result.
  NodePtr filter = Filter(cursor);
  Clock::duration elapsed{};
  long allocations = 0;
  std::int64_t count = 0;
  for (auto _ : state) {
    // Starts again in each pass, so the reported count is that of one pass over the rows and not
    // the sum of three.
    count = 0;
    // Read outside the clock's span, before it starts and after it stops, so that reading the
    // counter does not add to the time.
    const long before = qdb::bench::AllocationCount();
    const auto start = Clock::now();
    for (int n = 0; n < kRecords; ++n) {
      // Rebinding has to come before GetDataValue, which takes its column values from the buffer
      // assigned last.
      filter->AssignCursorBuffer(buffers.data() + size * n, false);
      const TQDBVariant& passed = *filter->GetDataValue();
      // A NULL result counts as not passed, as it does in a SQL WHERE. The result is used up
      // before the next buffer is assigned.
      if (!passed.IsNull() && passed.AsBoolean()) ++count;
    }
    elapsed += Clock::now() - start;
    allocations += qdb::bench::AllocationCount() - before;
  }
  // Records over all passes: 3 passes make 3,000,000, so 0.3 seconds in total would be reported as
  // 100 ns per record.
  const double records = double(kRecords) * double(state.iterations());
  gOurs = {double(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / records, count};
  state.counters["ns/record"] = gOurs.NanosecondsPerRecord;
  state.counters["count"] = double(count);
  state.counters["allocs/record"] = double(allocations) / records;
  // The field nodes were given the cursor's address, so the tree goes before the table is closed.
  // The rest undoes the setup in order: close, delete, disconnect, then shut down the engine.
  filter.reset();
  cursor.CloseTable();
  cursor.DeleteTable();
  session.SetConnected(false);
  FinalizeEngine();
}

// Takes the expected code because success differs by call: SQLITE_OK for most, SQLITE_DONE for a
// finished INSERT, SQLITE_ROW for a SELECT with a row.
void Check(int Result, int Expected, sqlite3* Db) {
  if (Result != Expected) throw std::runtime_error(sqlite3_errmsg(Db));
}

// SQLite passes lengths in bytes and does not promise a terminator, hence the views built from
// pointer and length.
int CollatorCompare(void*, int LengthA, const void* A, int LengthB, const void* B) {
  return plat::Collator::Instance().Compare(std::string_view(static_cast<const char*>(A), LengthA),
                                           std::string_view(static_cast<const char*>(B), LengthB));
}

// The engine's 8-bit case mapping; the rows hold ASCII text, which UTF-8 and the engine
// code page write alike.
void EngineUpper(sqlite3_context* Context, int, sqlite3_value** Arguments) {
  // The text is fetched before sqlite3_value_bytes is asked for its length, since fetching may
  // convert the value and change the length.
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(Arguments[0]));
  if (text == nullptr) return sqlite3_result_null(Context);
  const std::string upper = plat::AnsiUpperCase(std::string_view(text, sqlite3_value_bytes(Arguments[0])));
  // SQLITE_TRANSIENT makes SQLite copy the bytes, which it must because upper is destroyed on
  // return.
  sqlite3_result_text(Context, upper.data(), static_cast<int>(upper.size()), SQLITE_TRANSIENT);
}

void BM_ExpressionNodesSQLite(benchmark::State& state) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(":memory:", &db), SQLITE_OK, db);
  // The collation and the function are registered before the table and the query name them.
  Check(sqlite3_create_collation_v2(db, "QDB", SQLITE_UTF8, nullptr, CollatorCompare, nullptr), SQLITE_OK, db);
  Check(sqlite3_create_function(db, "upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, EngineUpper, nullptr,
                                nullptr),
        SQLITE_OK, db);
  // BEGIN puts all the inserts into one transaction, ended by COMMIT below; otherwise each INSERT
  // would be a transaction of its own.
  Check(sqlite3_exec(db,
                     "CREATE TABLE Items(I INTEGER, R DOUBLE, D INTEGER, S VARCHAR(30) COLLATE QDB,"
                     " T VARCHAR(30) COLLATE QDB); BEGIN",
                     nullptr, nullptr, nullptr),
        SQLITE_OK, db);
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO Items VALUES(?, ?, ?, ?, ?)", -1, &insert, nullptr), SQLITE_OK, db);
  for (const TRow& row : Rows()) {
    sqlite3_bind_int(insert, 1, row.I);
    sqlite3_bind_double(insert, 2, row.R);
    sqlite3_bind_int(insert, 3, row.D);
    // SQLITE_STATIC skips the copy: the strings belong to Rows(), which stays unchanged for the
    // life of the program.
    sqlite3_bind_text(insert, 4, row.S.data(), static_cast<int>(row.S.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 5, row.T.data(), static_cast<int>(row.T.size()), SQLITE_STATIC);
    Check(sqlite3_step(insert), SQLITE_DONE, db);
    // A stepped statement has to be reset before new values can be bound to it.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK, db);
  // COLLATE QDB is repeated in the query because the result of a function does not inherit the
  // collation of its column; without it SQLite would compare these texts byte by byte.
  const std::string query = "SELECT count(*) FROM Items WHERE I >= 100 AND R < 0.9 AND D >= " +
                            std::to_string(kFirstDay + 100) + " AND upper(S) COLLATE QDB = '" + kDishUpper +
                            "' AND substr(T, 1, 4) COLLATE QDB BETWEEN 'b' AND 'jzzz'";
  sqlite3_stmt* count = nullptr;
  Check(sqlite3_prepare_v2(db, query.c_str(), -1, &count, nullptr), SQLITE_OK, db);
  Clock::duration elapsed{};
  std::int64_t counted = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    // An aggregate without GROUP BY returns exactly one row, so this single step does the whole
    // scan. The count is read before the reset, which readies the statement for the next pass.
    Check(sqlite3_step(count), SQLITE_ROW, db);
    counted = sqlite3_column_int64(count, 0);
    sqlite3_reset(count);
    elapsed += Clock::now() - start;
  }
  sqlite3_finalize(count);
  sqlite3_close(db);
  const double records = double(kRecords) * double(state.iterations());
  gSQLite = {double(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / records, counted};
  state.counters["ns/record"] = gSQLite.NanosecondsPerRecord;
  state.counters["count"] = double(counted);
}

// Runs after both: ours divided by SQLite's time per record; the counts must agree.
void BM_ExpressionNodesRatio(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gOurs);
  // If only one side has run, its count meets a zero and the run is marked as failed. If neither
  // has, the counts are equal at zero and the guard below reports 0.
  if (gOurs.Count != gSQLite.Count) state.SkipWithError("the counts differ");
  state.counters["ours_to_sqlite"] =
      gSQLite.NanosecondsPerRecord > 0 ? gOurs.NanosecondsPerRecord / gSQLite.NanosecondsPerRecord : 0.0;
}

// Benchmarks run in the order they are registered, so the ratio has to stay last. The fixed
// iteration counts keep the library from choosing its own number of passes.
BENCHMARK(BM_ExpressionNodesOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExpressionNodesSQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExpressionNodesRatio)->Iterations(1);

}  // namespace
