// The SQL tokenizer over filters and statements of the kinds the engine reads, next to
// SQLite's sqlite3_prepare_v2 and sqlite3_finalize of the same texts (in SQLite's
// dialect where the two differ) on a ":memory:" table of their columns, and next to
// sqlite3_complete, the part of SQLite that only scans a text's tokens.
// SQLite's prepare also parses and compiles: it is the upper bound of what the
// tokenizer may cost, sqlite3_complete the lower one. "ns_per_text" is the time per
// text; LexerRatio gives ours divided by each peer's.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/sql/lexer/QDBLexer.h"

namespace {

struct TText {
  const char16_t* Ours;
  const char* SQLite;
};

// "Rating", "Name", "Mark", "Level", "Added" and "ID" are columns of the table "Recipes".
const TText kTexts[] = {
    {u"Rating = 4", "SELECT * FROM Recipes WHERE Rating = 4"},
    {u"Rating >= 2 AND Name LIKE 'Борщ%'", "SELECT * FROM Recipes WHERE Rating >= 2 AND Name LIKE 'Борщ%'"},
    {u"(Mark = 1 OR Mark = 3) AND NOT (Level > 2)",
     "SELECT * FROM Recipes WHERE (Mark = 1 OR Mark = 3) AND NOT (Level > 2)"},
    {u"ID IN (1, 2, 3, 5, 8, 13, 21)", "SELECT * FROM Recipes WHERE ID IN (1, 2, 3, 5, 8, 13, 21)"},
    {u"Rating BETWEEN 1 AND 3 AND Name IS NOT NULL",
     "SELECT * FROM Recipes WHERE Rating BETWEEN 1 AND 3 AND Name IS NOT NULL"},
    {u"UPPER(TRIM(Name)) = 'ЩИ' OR LENGTH(Name) > 40",
     "SELECT * FROM Recipes WHERE UPPER(TRIM(Name)) = 'ЩИ' OR LENGTH(Name) > 40"},
    {u"Added > NOW - 30 AND Level * 2 + 1 < 7.5e0",
     "SELECT * FROM Recipes WHERE Added > julianday('now') - 30 AND Level * 2 + 1 < 7.5e0"},
    {u"select ID, ParentID, ItemType, Mark, Name from Recipes order by Level,SortCode",
     "select ID, ParentID, ItemType, Mark, Name from Recipes order by Level,SortCode"},
    {u"SELECT Name, COUNT(*) FROM Recipes WHERE Rating > 0 GROUP BY Name HAVING COUNT(*) > 1",
     "SELECT Name, COUNT(*) FROM Recipes WHERE Rating > 0 GROUP BY Name HAVING COUNT(*) > 1"},
    {u"UPDATE Recipes SET Mark = Mark + 1, Name = 'Каша' WHERE ID = 12",
     "UPDATE Recipes SET Mark = Mark + 1, Name = 'Каша' WHERE ID = 12"},
    {u"INSERT INTO Recipes (ID, ParentID, ItemType, Name) VALUES (100, 1, 2, 'Плов')",
     "INSERT INTO Recipes (ID, ParentID, ItemType, Name) VALUES (100, 1, 2, 'Плов')"},
    {u"DELETE FROM Recipes WHERE ParentID = 7 /* a whole section */",
     "DELETE FROM Recipes WHERE ParentID = 7 /* a whole section */"},
};

constexpr int kRounds = 20000;
constexpr int kTextCount = static_cast<int>(std::size(kTexts));

double gOursNs = 0;
double gPrepareNs = 0;
double gCompleteNs = 0;

template <class Work>
double NanosecondsPerText(benchmark::State& state, Work work) {
  std::int64_t nanoseconds = 0, texts = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round) {
      for (const TText& text : kTexts) work(text);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    nanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    texts += std::int64_t(kRounds) * kTextCount;
  }
  const double perText = double(nanoseconds) / double(texts);
  state.counters["ns_per_text"] = perText;
  return perText;
}

void BM_LexerOurs(benchmark::State& state) {
  gOursNs = NanosecondsPerText(state, [](const TText& text) {
    qdb::TQDBLexer lexer(text.Ours, nullptr, false);
    benchmark::DoNotOptimize(lexer.NumCommands());
  });
}

struct TSQLiteDatabase {
  sqlite3* Db = nullptr;

  TSQLiteDatabase() {
    sqlite3_open(":memory:", &Db);
    if (sqlite3_exec(Db,
                     "CREATE TABLE Recipes(ID INTEGER, ParentID INTEGER, ItemType INTEGER, Mark INTEGER, Name TEXT,"
                     " Rating INTEGER, Level INTEGER, SortCode INTEGER, Added REAL)",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(Db));
    }
  }
  ~TSQLiteDatabase() { sqlite3_close(Db); }
};

void BM_LexerSQLitePrepare(benchmark::State& state) {
  static TSQLiteDatabase database;
  gPrepareNs = NanosecondsPerText(state, [](const TText& text) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database.Db, text.SQLite, -1, &statement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(database.Db));
    }
    sqlite3_finalize(statement);
  });
}

void BM_LexerSQLiteComplete(benchmark::State& state) {
  gCompleteNs =
      NanosecondsPerText(state, [](const TText& text) { benchmark::DoNotOptimize(sqlite3_complete(text.SQLite)); });
}

// Runs after the others.
void BM_LexerRatio(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gOursNs);
  state.counters["ours_to_prepare"] = gPrepareNs > 0 ? gOursNs / gPrepareNs : 0;
  state.counters["ours_to_complete"] = gCompleteNs > 0 ? gOursNs / gCompleteNs : 0;
}

BENCHMARK(BM_LexerOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LexerSQLitePrepare)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LexerSQLiteComplete)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LexerRatio)->Iterations(1);

}  // namespace
