// A MEMORY table driven through the local cursor next to SQLite with a ":memory:"
// database (prepared statements, one transaction) on the same generated rows: 100,000
// recipe-like rows (ID, ParentID, a title of up to 100 characters, Rating, a picture
// BLOB of about 200 bytes stored uncompressed) with a primary index on ID and an index
// on Title; 100,000 lookups by ID in random order reading every column; a full scan in
// title order; deleting every second row by ID. SQLite orders titles with a collation
// that calls the engine's collator. Each side prints a checksum of what it read, which
// must agree; MemoryTablesRatio gives ours divided by SQLite's time for each step.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "platform/text/Collator.h"
#include "tests/support/cursor/CursorTable.h"

namespace {

using namespace qdb;
using namespace qdb::test;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 100000;

// One generated row without its ID: both sides let the table number the rows, and the lookups and
// deletes count on the IDs running from 1 to kRows.
struct TRecipe {
  std::int64_t ParentID;
  std::string Title;
  std::int64_t Rating;
  std::string Picture;
};

// The fixed seed gives the same rows in every run.
std::vector<TRecipe> MakeRecipes() {
  std::mt19937 random(2026);
  static const char* const kWords[] = {"soup", "pie", "bread", "salad", "stew", "cake", "sauce", "fish"};
  std::vector<TRecipe> recipes;
  for (int i = 0; i < kRows; ++i) {
    std::string title = kWords[random() % 8];
    // Gives 10 to 100 bytes, since the remainder is 0 to 90. The longest starting word has 5
    // letters, so each title gets padded, and 100 still fits the Title column.
    const std::size_t length = 10 + random() % 91;
    while (title.size() < length) title += random() % 4 == 0 ? ' ' : static_cast<char>('a' + random() % 26);
    // Gives 180 to 220 bytes. They may include zero bytes, so a picture's length has to travel
    // with it and cannot be found by looking for a terminator.
    std::string picture(180 + random() % 41, '\0');
    for (char& byte : picture) byte = static_cast<char>(random() % 256);
    // Ten consecutive rows share a parent: rows 20 to 29 all get ParentID 2.
    recipes.push_back({i / 10, title, static_cast<std::int64_t>(random() % 5), picture});
  }
  return recipes;
}

const std::vector<TRecipe>& Recipes() {
  static const std::vector<TRecipe> recipes = MakeRecipes();
  return recipes;
}

// Every ID from 1 to kRows once, shuffled with a fixed seed, so both sides look up the same IDs in
// the same order.
std::vector<std::int64_t> LookupOrder() {
  std::vector<std::int64_t> ids(kRows);
  for (int i = 0; i < kRows; ++i) ids[i] = i + 1;
  std::shuffle(ids.begin(), ids.end(), std::mt19937(18));
  return ids;
}

// Order-sensitive: the same rows in another order give another sum.
struct TChecksum {
  std::uint64_t Value = 0;
  // Multiplying before adding makes the order count: 1 then 2 gives 1000005, while 2 then 1 gives
  // 2000007. The unsigned value simply wraps on overflow.
  void Add(std::int64_t Number) { Value = Value * 1000003 + static_cast<std::uint64_t>(Number); }
  // The bytes are taken as unsigned, so those above 127 add the same amount whether char is signed
  // or not. From zero, "ab" gives 97 * 131 + 98 = 12805.
  void Add(std::string_view Bytes) {
    for (unsigned char byte : Bytes) Value = Value * 131 + byte;
  }
};

// Milliseconds of each step, and the checksum of each.
struct TRun {
  // Holds the total over all iterations until Report turns it into a mean; Sum keeps just the last
  // iteration's checksums.
  double Step[4] = {};
  std::uint64_t Sum[4] = {};
};
// Filled by the two table benchmarks and read by the ratio one; a side that has not run stays all
// zero.
TRun gOurs, gSQLite;
const char* const kStepNames[4] = {"insert", "lookup", "title_scan", "delete_half"};

// Cuts to whole microseconds first, so 1,234,567 ns become 1.234 ms.
double Milliseconds(Clock::duration Elapsed) {
  return double(std::chrono::duration_cast<std::chrono::microseconds>(Elapsed).count()) / 1000.0;
}

// Divides the totals in place, so it must be called once per run; afterwards the global holds the
// means that the ratio uses.
void Report(benchmark::State& state, const char* Side, TRun& Run, int Iterations) {
  for (int s = 0; s < 4; ++s) {
    Run.Step[s] /= Iterations;
    state.counters[std::string(kStepNames[s]) + "_ms"] = Run.Step[s];
    std::printf("%s %s checksum %016llx\n", Side, kStepNames[s], static_cast<unsigned long long>(Run.Sum[s]));
  }
}

// Adds numbers and texts in column order and passes over cells of other kinds. AddColumns must add
// the same columns in the same order, or equal rows would give different sums.
void AddRow(TChecksum& Sum, const Row& Values) {
  for (const Cell& cell : Values) {
    if (const auto* number = std::get_if<std::int64_t>(&cell)) Sum.Add(*number);
    if (const auto* text = std::get_if<std::string>(&cell)) Sum.Add(*text);
  }
}

void BM_MemoryTablesOurs(benchmark::State& state) {
  const std::vector<TRecipe>& recipes = Recipes();
  const std::vector<std::int64_t> order = LookupOrder();
  TRun run;
  for (auto _ : state) {
    // The engine is started and shut down in each iteration, so each begins with a new table. The
    // inner block makes the table and the session go away before FinalizeEngine.
    InitializeEngine();
    {
      TQDBLocalSession session;
      session.DatabaseName = "MEMORY";
      session.SetConnected(true);
      CreateTable(session, "Recipes",
                  {{"ID", aftAutoIncInteger},
                   {"ParentID", aftInteger},
                   {"Title", aftString, 100},
                   {"Rating", aftInteger},
                   {"Picture", aftBlob}},
                  {{"idxID", {"ID"}, true, true}, {"idxTitle", {"Title"}}});
      CursorTable table(session, "Recipes");
      TChecksum sums[4];

      auto start = Clock::now();
      // The empty first cell leaves the ID to the auto-increment column.
      for (const TRecipe& r : recipes)
        if (table.Append({std::monostate{}, r.ParentID, r.Title, r.Rating, r.Picture}) != 0)
          throw std::runtime_error("insert refused");
      run.Step[0] += Milliseconds(Clock::now() - start);
      sums[0].Add(table.Cursor().GetRecordCount());

      start = Clock::now();
      table.UseIndex("idxID");
      for (std::int64_t id : order) {
        if (!table.SeekKey({id})) throw std::runtime_error("key not found");
        AddRow(sums[1], table.CurrentRow());
      }
      run.Step[1] += Milliseconds(Clock::now() - start);

      start = Clock::now();
      // Reading by the title index makes this sum depend on the title order, so it also compares
      // how the two sides sort.
      table.UseIndex("idxTitle");
      while (table.Read(grmNext) == grrOK) AddRow(sums[2], table.CurrentRow());
      run.Step[2] += Milliseconds(Clock::now() - start);

      start = Clock::now();
      table.UseIndex("idxID");
      // Removes the even IDs from 2 to 100,000, which leaves 50,000 rows for the count below.
      for (std::int64_t id = 2; id <= kRows; id += 2) {
        if (!table.SeekKey({id}) || table.Delete() != 0) throw std::runtime_error("delete refused");
      }
      run.Step[3] += Milliseconds(Clock::now() - start);
      sums[3].Add(table.Cursor().GetRecordCount());
      for (int s = 0; s < 4; ++s) run.Sum[s] = sums[s].Value;
    }
    FinalizeEngine();
  }
  gOurs = run;
  Report(state, "ours", gOurs, static_cast<int>(state.iterations()));
}

// The expected code is a parameter because success differs by call: SQLITE_OK for most, SQLITE_ROW
// or SQLITE_DONE for a step.
void Check(int Result, int Expected, sqlite3* Db) {
  if (Result != Expected) throw std::runtime_error(sqlite3_errmsg(Db));
}

// SQLite passes lengths in bytes and text without a promised terminator, so the views are built
// from the lengths.
int CollatorCompare(void*, int LengthA, const void* A, int LengthB, const void* B) {
  return plat::Collator::Instance().Compare(std::string_view(static_cast<const char*>(A), LengthA),
                                            std::string_view(static_cast<const char*>(B), LengthB));
}

// The caller owns the statement and must finalize it before closing the database.
sqlite3_stmt* Prepare(sqlite3* Db, const char* Sql) {
  sqlite3_stmt* statement = nullptr;
  Check(sqlite3_prepare_v2(Db, Sql, -1, &statement, nullptr), SQLITE_OK, Db);
  return statement;
}

// Expects the select list ID, ParentID, Title, Rating, Picture. The text and blob pointers last
// only until the statement is stepped or reset, so a row must be added before that.
void AddColumns(TChecksum& Sum, sqlite3_stmt* Select) {
  Sum.Add(sqlite3_column_int64(Select, 0));
  Sum.Add(sqlite3_column_int64(Select, 1));
  Sum.Add(std::string(reinterpret_cast<const char*>(sqlite3_column_text(Select, 2)), sqlite3_column_bytes(Select, 2)));
  Sum.Add(sqlite3_column_int64(Select, 3));
  Sum.Add(std::string(static_cast<const char*>(sqlite3_column_blob(Select, 4)), sqlite3_column_bytes(Select, 4)));
}

void BM_MemoryTablesSQLite(benchmark::State& state) {
  const std::vector<TRecipe>& recipes = Recipes();
  const std::vector<std::int64_t> order = LookupOrder();
  TRun run;
  for (auto _ : state) {
    sqlite3* db = nullptr;
    Check(sqlite3_open(":memory:", &db), SQLITE_OK, db);
    // The collation has to be known before the index on Title is created, since SQLite refuses an
    // index whose collation it cannot find.
    Check(sqlite3_create_collation_v2(db, "QDB", SQLITE_UTF8, nullptr, CollatorCompare, nullptr), SQLITE_OK, db);
    Check(sqlite3_exec(db,
                       "CREATE TABLE Recipes(ID INTEGER PRIMARY KEY AUTOINCREMENT, ParentID INTEGER,"
                       " Title VARCHAR(100) COLLATE QDB, Rating INTEGER, Picture BLOB);"
                       "CREATE INDEX idxTitle ON Recipes(Title)",
                       nullptr, nullptr, nullptr),
          SQLITE_OK, db);
    // One transaction covers all four steps, and its commit falls outside their times.
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK, db);
    TChecksum sums[4];

    auto start = Clock::now();
    sqlite3_stmt* insert = Prepare(db, "INSERT INTO Recipes(ParentID, Title, Rating, Picture) VALUES(?, ?, ?, ?)");
    for (const TRecipe& r : recipes) {
      sqlite3_bind_int64(insert, 1, r.ParentID);
      // SQLITE_STATIC lets SQLite read the bytes where they are instead of copying them; the
      // recipes stay unchanged for the whole program run.
      sqlite3_bind_text(insert, 2, r.Title.data(), static_cast<int>(r.Title.size()), SQLITE_STATIC);
      sqlite3_bind_int64(insert, 3, r.Rating);
      sqlite3_bind_blob(insert, 4, r.Picture.data(), static_cast<int>(r.Picture.size()), SQLITE_STATIC);
      Check(sqlite3_step(insert), SQLITE_DONE, db);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    run.Step[0] += Milliseconds(Clock::now() - start);
    sums[0].Add(kRows);

    start = Clock::now();
    sqlite3_stmt* lookup = Prepare(db, "SELECT ID, ParentID, Title, Rating, Picture FROM Recipes WHERE ID = ?");
    for (std::int64_t id : order) {
      sqlite3_bind_int64(lookup, 1, id);
      Check(sqlite3_step(lookup), SQLITE_ROW, db);
      AddColumns(sums[1], lookup);
      sqlite3_reset(lookup);
    }
    sqlite3_finalize(lookup);
    run.Step[1] += Milliseconds(Clock::now() - start);

    start = Clock::now();
    // INDEXED BY makes SQLite walk idxTitle, and the prepare fails if it cannot; otherwise the
    // planner could choose to scan the table and sort.
    sqlite3_stmt* scan =
        Prepare(db, "SELECT ID, ParentID, Title, Rating, Picture FROM Recipes INDEXED BY idxTitle ORDER BY Title");
    while (sqlite3_step(scan) == SQLITE_ROW) AddColumns(sums[2], scan);
    sqlite3_finalize(scan);
    run.Step[2] += Milliseconds(Clock::now() - start);

    start = Clock::now();
    sqlite3_stmt* remove = Prepare(db, "DELETE FROM Recipes WHERE ID = ?");
    for (std::int64_t id = 2; id <= kRows; id += 2) {
      sqlite3_bind_int64(remove, 1, id);
      Check(sqlite3_step(remove), SQLITE_DONE, db);
      sqlite3_reset(remove);
    }
    sqlite3_finalize(remove);
    run.Step[3] += Milliseconds(Clock::now() - start);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK, db);
    // Computed as 100,000 - 50,000 = 50,000, the value that the engine's own record count has to
    // match.
    sums[3].Add(kRows - kRows / 2);
    for (int s = 0; s < 4; ++s) run.Sum[s] = sums[s].Value;
    // Closing drops the in-memory database, so the next iteration starts from an empty one.
    sqlite3_close(db);
  }
  gSQLite = run;
  Report(state, "sqlite", gSQLite, static_cast<int>(state.iterations()));
}

// Runs after both: ours divided by SQLite's time for each step, and whether every
// checksum agreed.
void BM_MemoryTablesRatio(benchmark::State& state) {
  double ratio[4] = {};
  bool agree = true;
  for (int s = 0; s < 4; ++s) {
    // With no SQLite time to divide by, the ratio is reported as 0.
    ratio[s] = gSQLite.Step[s] > 0 ? gOurs.Step[s] / gSQLite.Step[s] : 0.0;
    agree = agree && gOurs.Sum[s] == gSQLite.Sum[s];
  }
  for (auto _ : state) benchmark::DoNotOptimize(ratio);
  for (int s = 0; s < 4; ++s) {
    state.counters[std::string(kStepNames[s]) + "_ours_to_sqlite"] = ratio[s];
    std::printf("%s: ours %.1f ms, sqlite %.1f ms, ratio %.2f\n", kStepNames[s], gOurs.Step[s], gSQLite.Step[s],
                ratio[s]);
  }
  state.counters["checksums_agree"] = agree ? 1 : 0;
  if (!agree) state.SkipWithError("the checksums differ");
}

// With a fixed iteration count the library does not rerun the function to find one. The ratio is
// registered last because it needs the results of the other two.
BENCHMARK(BM_MemoryTablesOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MemoryTablesSQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MemoryTablesRatio)->Iterations(1);

}  // namespace
