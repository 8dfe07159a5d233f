// Queries through the SQL processor over MEMORY tables, next to SQLite over a
// ":memory:" database of the same rows (its text column compared by the engine's
// collator), in one run:
//  - a join of two 100,000-row tables on an indexed key, one partner each;
//  - GROUP BY over 1,000,000 rows into 1,000 groups of an unindexed column, with
//    COUNT(*), SUM and MIN;
//  - ORDER BY an unindexed 40-character text over 100,000 rows;
//  - UNION of two 50,000-row results that overlap by half.
// Ours: the text parsed and run as a query component would (no live result), read to
// the end; SQLite's statement prepared and stepped. Prints both times, our time over
// SQLite's, checksums of the rows that must agree, and the rows of our result table.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/RecipeTables.h"
#include "engine/components/datasets/QDBDataSet.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/components/table/QDBTable.h"
#include "engine/sql/statements/QDBSQLProcessor.h"
#include "engine/storage/tables/QDBCursor.h"
#include "platform/text/CodePage.h"
#include "platform/text/Collator.h"

namespace {

using namespace qdb;
using Clock = std::chrono::steady_clock;
using qdb::bench::CheckSQLite;
using qdb::bench::MsSince;

constexpr int kJoinRows = 100000;
constexpr int kGroupRows = 1000000;
constexpr int kGroups = 1000;
constexpr int kSortRows = 100000;
constexpr int kUnionRows = 50000;

// A query's text in both dialects and how its rows are summed: Ordered sums depend on
// the row order (ORDER BY), the others not.
struct TQueryCase {
  // Used both as the label of the printed line and as the start of the counter's name.
  const char* Name;
  const char* Text;
  bool Ordered;
};

// Both engines get exactly these texts, so they must stay within the SQL that both accept. Only
// the ORDER BY case may use an ordered sum: its texts are unique, so there are no ties that the
// engines could arrange differently.
const TQueryCase kQueries[] = {
    {"join on indexed key", "SELECT A.ID, A.X, B.Y FROM A JOIN B ON A.ID = B.ID", false},
    {"GROUP BY 1,000 groups", "SELECT K, COUNT(*), SUM(V), MIN(V) FROM G GROUP BY K", false},
    {"ORDER BY 40-char text", "SELECT ID, S FROM T ORDER BY S", true},
    {"UNION half overlapping", "SELECT K FROM U1 UNION SELECT K FROM U2", false},
};

// A 40-character text, unique for each number, in an order unlike the numbers'.
std::string TextOf(int Number) {
  std::string text(40, 'a');
  // The unsigned multiplication wraps modulo 2^32 and scatters neighbouring numbers; each of the
  // eight hex digits, lowest first, then becomes a letter from 'a' to 'p'. Number 1 gives 9E3779B1
  // and so the prefix "bljhhdoj".
  std::uint32_t mixed = static_cast<std::uint32_t>(Number) * 2654435761u;
  for (int i = 0; i < 8; ++i, mixed >>= 4) text[static_cast<std::size_t>(i)] = static_cast<char>('a' + (mixed & 15));
  // The last seven characters hold the number in decimal with leading zeros, 42 as "0000042". They
  // keep the texts unique for numbers from 0 to 9,999,999.
  for (int i = 0, n = Number; i < 7; ++i, n /= 10) text[static_cast<std::size_t>(39 - i)] = static_cast<char>('0' + n % 10);
  return text;
}

// A row's values summed into the checksum: in order, or as a multiset.
void AddRow(std::uint64_t& Sum, const std::vector<std::int64_t>& Values, bool Ordered) {
  std::uint64_t row = 0;
  // The multiplier makes a value's column matter, so (1, 2) and (2, 1) differ. Overflow just
  // wraps, as the arithmetic is unsigned.
  for (std::int64_t value : Values) row = row * 1000003u + static_cast<std::uint64_t>(value);
  // For row values 2 and 3 the ordered sum is 65, but 95 when they come as 3 and 2; the unordered
  // one is 13 either way. Squaring matters there: plain addition could not tell rows (1, 5) and
  // (2, 6) from (1, 6) and (2, 5).
  Sum = Ordered ? Sum * 31 + row : Sum + row * row;
}

struct TResult {
  double Ms = 0;
  std::uint64_t Sum = 0;
  std::int64_t Rows = 0;
};

// --- Ours ----------------------------------------------------------------------

class TBenchQuery : public TQDBDataSet {
public:
  // The processor works on behalf of a dataset; this minimal one reports itself as a query,
  // without the rest of a query component.
  bool IsQuery() const override { return true; }
};

class TOurs {
public:
  TOurs() { FQuery.SetDatabaseName("MEMORY"); }

  void Run(const std::string& Text) {
    TQDBLocalSQLProcessor processor(FQuery);
    processor.PrepareStatement(plat::AnsiToWide(Text));
    processor.ExecuteQuery();
  }
  // Rows appended through a table component, each made by Fill from its number.
  template <class Fill>
  void FillTable(const std::string& Name, int Rows, Fill MakeRow) {
    TQDBTable table;
    table.SetDatabaseName("MEMORY");
    table.SetTableName(Name);
    table.Open();
    for (int i = 0; i < Rows; ++i) {
      table.Insert();
      // MakeRow only sets fields: it runs between Insert and Post, while the new row is being
      // edited.
      MakeRow(table, i);
      table.Post();
    }
  }
  TResult Query(const TQueryCase& Case) {
    TResult result;
    // The clock starts before parsing and stops after the last row is read, so parsing, execution
    // and the walk through the field objects all count. The SQLite side likewise starts before it
    // prepares its statement.
    const auto start = Clock::now();
    TQDBLocalSQLProcessor processor(FQuery);
    processor.PrepareStatement(plat::AnsiToWide(Case.Text));
    TQDBCursor* cursor = processor.OpenQuery();
    if (cursor == nullptr) throw std::runtime_error("no result");
    cursor->FSettingProjection = true;
    TQDBTable view;
    view.SetDatabaseName("MEMORY");
    view.SetTableName("result");
    // The result cursor is handed to a table component, so its rows can be read through ordinary
    // field objects.
    view.SetExternalHandle(cursor);
    view.Open();
    const int columns = view.Fields().Count();
    std::vector<std::int64_t> values(static_cast<std::size_t>(columns));
    for (; !view.Eof(); view.Next()) {
      for (int c = 0; c < columns; ++c) {
        const plat::TField* field = view.Fields()[c];
        // A text enters the checksum by its length only, here and on the SQLite side. In the ORDER
        // BY query the ID beside it identifies the row, so a wrong order still shows.
        values[static_cast<std::size_t>(c)] = field->DataType() == plat::ftString
                                                  ? static_cast<std::int64_t>(field->AsString().size())
                                                  : field->AsLargeInt();
      }
      AddRow(result.Sum, values, Case.Ordered);
      ++result.Rows;
    }
    result.Ms = MsSince(start);
    return result;
  }

private:
  TBenchQuery FQuery;
};

// --- SQLite --------------------------------------------------------------------

int CompareByCollator(void*, int LengthA, const void* A, int LengthB, const void* B) {
  // SQLite passes lengths and does not promise a terminating zero, so the views are built from
  // both. Sorting with the engine's collator is what lets the ordered checksums agree.
  return plat::Collator::Instance().Compare(
      std::string_view(static_cast<const char*>(A), static_cast<std::size_t>(LengthA)),
      std::string_view(static_cast<const char*>(B), static_cast<std::size_t>(LengthB)));
}

class TSQLite {
public:
  TSQLite() {
    CheckSQLite(sqlite3_open(":memory:", &FDb), FDb);
    // Has to be registered before a statement uses the name QDB, as the ORDER BY on T's column
    // does; SQLite would otherwise report an unknown collation.
    sqlite3_create_collation(FDb, "QDB", SQLITE_UTF8, nullptr, CompareByCollator);
  }
  ~TSQLite() { sqlite3_close(FDb); }

  void Exec(const char* SQL) { CheckSQLite(sqlite3_exec(FDb, SQL, nullptr, nullptr, nullptr), FDb); }
  // Rows inserted by a prepared INSERT, each bound by Bind from its number.
  template <class Bind>
  void FillTable(const char* Insert, int Rows, Bind BindRow) {
    Exec("BEGIN");
    sqlite3_stmt* insert = Prepare(Insert);
    for (int i = 0; i < Rows; ++i) {
      BindRow(insert, i);
      CheckSQLite(sqlite3_step(insert), FDb);
      // Without the reset the next row's binds would be refused with SQLITE_MISUSE, since the
      // statement has already been stepped.
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec("COMMIT");
  }
  TResult Query(const TQueryCase& Case) {
    TResult result;
    const auto start = Clock::now();
    sqlite3_stmt* select = Prepare(Case.Text);
    const int columns = sqlite3_column_count(select);
    std::vector<std::int64_t> values(static_cast<std::size_t>(columns));
    while (sqlite3_step(select) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c)
        values[static_cast<std::size_t>(c)] = sqlite3_column_type(select, c) == SQLITE_TEXT
                                                  ? sqlite3_column_bytes(select, c)
                                                  : sqlite3_column_int64(select, c);
      AddRow(result.Sum, values, Case.Ordered);
      ++result.Rows;
    }
    sqlite3_finalize(select);
    result.Ms = MsSince(start);
    return result;
  }

private:
  // The caller owns the returned statement and must finalize it before the connection is closed.
  sqlite3_stmt* Prepare(const char* SQL) {
    sqlite3_stmt* statement = nullptr;
    CheckSQLite(sqlite3_prepare_v2(FDb, SQL, -1, &statement, nullptr), FDb);
    return statement;
  }

  sqlite3* FDb = nullptr;
};

// --- The tables ----------------------------------------------------------------

void SetInteger(TQDBTable& Table, const char* Field, std::int32_t Value) { Table.FieldByName(Field)->SetAsInteger(Value); }

void FillOurs(TOurs& Ours) {
  Ours.Run("CREATE TABLE A (ID INTEGER NOT NULL, X INTEGER, PRIMARY KEY (ID))");
  Ours.Run("CREATE TABLE B (ID INTEGER NOT NULL, Y INTEGER, PRIMARY KEY (ID))");
  Ours.Run("CREATE TABLE G (K INTEGER, V INTEGER)");
  Ours.Run("CREATE TABLE T (ID INTEGER, S VARCHAR(40))");
  Ours.Run("CREATE TABLE U1 (K INTEGER)");
  Ours.Run("CREATE TABLE U2 (K INTEGER)");
  Ours.FillTable("A", kJoinRows, [](TQDBTable& Table, int i) {
    // 7919 shares no factor with 100,000, so the keys are a permutation of 0 to 99,999: unique, as
    // the primary key demands, but not in insertion order. Row 13 gets 102,947 % 100,000 = 2,947.
    // The largest product, 791,892,081, still fits an int.
    SetInteger(Table, "ID", (i * 7919) % kJoinRows);
    SetInteger(Table, "X", i);
  });
  Ours.FillTable("B", kJoinRows, [](TQDBTable& Table, int i) {
    SetInteger(Table, "ID", i);
    SetInteger(Table, "Y", i * 3);
  });
  Ours.FillTable("G", kGroupRows, [](TQDBTable& Table, int i) {
    // 7 shares no factor with 1,000, so every group gets exactly 1,000 rows and neighbouring rows
    // fall into different groups. V stays below 9,973, which keeps a group's SUM under ten
    // million.
    SetInteger(Table, "K", (i * 7) % kGroups);
    SetInteger(Table, "V", i % 9973);
  });
  Ours.FillTable("T", kSortRows, [](TQDBTable& Table, int i) {
    SetInteger(Table, "ID", i);
    Table.FieldByName("S")->SetAsString(TextOf(i));
  });
  Ours.FillTable("U1", kUnionRows, [](TQDBTable& Table, int i) { SetInteger(Table, "K", i); });
  // U1 holds 0 to 49,999 and U2 holds 25,000 to 74,999, so 25,000 values are common and the UNION
  // must return 75,000 rows.
  Ours.FillTable("U2", kUnionRows, [](TQDBTable& Table, int i) { SetInteger(Table, "K", kUnionRows / 2 + i); });
}

// The formulas repeat those of FillOurs and must change together with them, or the checksums part.
// COLLATE QDB sits on the column, so the shared ORDER BY text needs no collation of its own.
void FillSQLite(TSQLite& SQLite) {
  SQLite.Exec(
      "CREATE TABLE A (ID INTEGER PRIMARY KEY, X INTEGER); CREATE TABLE B (ID INTEGER PRIMARY KEY, Y INTEGER);"
      "CREATE TABLE G (K INTEGER, V INTEGER); CREATE TABLE T (ID INTEGER, S VARCHAR(40) COLLATE QDB);"
      "CREATE TABLE U1 (K INTEGER); CREATE TABLE U2 (K INTEGER)");
  const auto two = [](int (*First)(int), int (*Second)(int)) {
    // The two function pointers are captured by value because the parameters are gone by the time
    // the binder is called. SQLite numbers its placeholders from 1.
    return [=](sqlite3_stmt* Insert, int i) {
      sqlite3_bind_int(Insert, 1, First(i));
      sqlite3_bind_int(Insert, 2, Second(i));
    };
  };
  SQLite.FillTable("INSERT INTO A VALUES (?, ?)", kJoinRows,
                   two([](int i) { return (i * 7919) % kJoinRows; }, [](int i) { return i; }));
  SQLite.FillTable("INSERT INTO B VALUES (?, ?)", kJoinRows, two([](int i) { return i; }, [](int i) { return i * 3; }));
  SQLite.FillTable("INSERT INTO G VALUES (?, ?)", kGroupRows,
                   two([](int i) { return (i * 7) % kGroups; }, [](int i) { return i % 9973; }));
  SQLite.FillTable("INSERT INTO T VALUES (?, ?)", kSortRows, [](sqlite3_stmt* Insert, int i) {
    sqlite3_bind_int(Insert, 1, i);
    // The text is a temporary that dies at the end of this statement, before the row is stepped,
    // so SQLite has to take its own copy.
    sqlite3_bind_text(Insert, 2, TextOf(i).c_str(), -1, SQLITE_TRANSIENT);
  });
  SQLite.FillTable("INSERT INTO U1 VALUES (?)", kUnionRows,
                   [](sqlite3_stmt* Insert, int i) { sqlite3_bind_int(Insert, 1, i); });
  SQLite.FillTable("INSERT INTO U2 VALUES (?)", kUnionRows,
                   [](sqlite3_stmt* Insert, int i) { sqlite3_bind_int(Insert, 1, kUnionRows / 2 + i); });
}

void Report(benchmark::State& state, const TQueryCase& Case, const TResult& Ours, const TResult& SQLite) {
  const double ratio = Ours.Ms / SQLite.Ms;
  state.counters[std::string(Case.Name) + " ratio"] = ratio;
  std::printf("%-24s ours %8.1f ms, SQLite %8.1f ms, ratio %5.2f; rows %lld (ours stored %lld); checksums %016llx "
              "%016llx%s\n",
              Case.Name, Ours.Ms, SQLite.Ms, ratio, static_cast<long long>(SQLite.Rows),
              static_cast<long long>(Ours.Rows), static_cast<unsigned long long>(Ours.Sum),
              static_cast<unsigned long long>(SQLite.Sum), Ours.Sum == SQLite.Sum ? "" : " DIFFER");
  // A difference marks the whole benchmark as failed, after the line with both checksums has been
  // printed. Comparing the row counts as well catches a surplus row that adds nothing to the sum.
  if (Ours.Sum != SQLite.Sum || Ours.Rows != SQLite.Rows) state.SkipWithError("results differ");
}

void BM_SqlOperators(benchmark::State& state) {
  InitializeEngine();
  {
    // Both sides live in an inner block, so their components are destroyed before FinalizeEngine
    // runs.
    TOurs ours;
    TSQLite sqlite;
    FillOurs(ours);
    FillSQLite(sqlite);
    for (auto _ : state) {
      // The two queries run as arguments of Report, one after the other, in an order that C++
      // leaves open.
      for (const TQueryCase& query : kQueries) Report(state, query, ours.Query(query), sqlite.Query(query));
    }
    // Our tables are dropped by hand while the engine is still running; SQLite's vanish when its
    // in-memory connection closes.
    for (const char* table : {"A", "B", "G", "T", "U1", "U2"}) ours.Run(std::string("DROP TABLE ") + table);
  }
  FinalizeEngine();
}

BENCHMARK(BM_SqlOperators)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
