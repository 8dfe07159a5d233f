// Parsing expressions from text: 100,000 texts in a fixed order drawn from 40 filters
// (comparisons, AND, OR, NOT, LIKE, IN lists, BETWEEN, IS NULL, string and date
// functions, arithmetic) and 10 column defaults. Ours: ParseForFilter on a cursor of a
// table of the columns they name (fields bound) and ParseForDefaultValueExpression.
// SQLite, in the same run: sqlite3_prepare_v2 and sqlite3_finalize of
// "SELECT * FROM Recipes WHERE " + the condition (or "SELECT " + the default), in
// SQLite's dialect where the two differ, on a ":memory:" table of the same columns.
// Each prints microseconds per text; the ratio is ours divided by SQLite's, beside our
// tokenizer alone over the same texts.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "tests/engine/storage/tables/doubles/AddFieldDef.h"
#include "tests/engine/storage/tables/doubles/TestCursor.h"
#include "tests/engine/storage/tables/doubles/TestServices.h"
#include "tests/engine/storage/tables/doubles/TestSession.h"
#include "tests/engine/storage/tables/doubles/TestTable.h"

namespace {

using namespace qdb;
using namespace qdb::test;
using Clock = std::chrono::steady_clock;

// One expression in both dialects. Default picks the route: on our side the parser for column
// defaults instead of the one for filters, on SQLite's side a bare SELECT instead of a WHERE
// clause.
struct TText {
  const char16_t* Ours;
  const char* SQLite;
  bool Default;
};

// Columns of "Recipes": ID, Rating, Mark, Level (integers; LEVEL is a reserved word here,
// so our texts write it in brackets), Name, Note (texts), Added
// (a date), Price (a real).
const TText kTexts[] = {
    {u"Rating = 4", "Rating = 4", false},
    {u"Rating >= 2 AND Name LIKE 'Борщ%'", "Rating >= 2 AND Name LIKE 'Борщ%'", false},
    {u"(Mark = 1 OR Mark = 3) AND NOT ([Level] > 2)", "(Mark = 1 OR Mark = 3) AND NOT (Level > 2)", false},
    {u"ID IN (1, 2, 3, 5, 8, 13, 21)", "ID IN (1, 2, 3, 5, 8, 13, 21)", false},
    {u"Rating BETWEEN 1 AND 3 AND Name IS NOT NULL", "Rating BETWEEN 1 AND 3 AND Name IS NOT NULL", false},
    {u"UPPER(TRIM(Name)) = 'ЩИ' OR LENGTH(Name) > 40", "UPPER(TRIM(Name)) = 'ЩИ' OR LENGTH(Name) > 40", false},
    {u"Added > NOW - 30", "Added > julianday('now') - 30", false},
    {u"[Level] * 2 + 1 < 7.5", "Level * 2 + 1 < 7.5", false},
    {u"Name = 'Каша'", "Name = 'Каша'", false},
    {u"Note IS NULL", "Note IS NULL", false},
    {u"Price > 10.5 AND Price < 99.9", "Price > 10.5 AND Price < 99.9", false},
    {u"Name LIKE '%суп%'", "Name LIKE '%суп%'", false},
    {u"Name NOT LIKE 'a_c%'", "Name NOT LIKE 'a_c%'", false},
    {u"ID NOT IN (4, 9, 16)", "ID NOT IN (4, 9, 16)", false},
    {u"Rating <> 0 OR Mark <> 0 OR [Level] <> 0", "Rating <> 0 OR Mark <> 0 OR Level <> 0", false},
    {u"LOWER(Name) = 'плов' AND Rating > 3", "LOWER(Name) = 'плов' AND Rating > 3", false},
    {u"SUBSTRING(Name FROM 1 FOR 3) = 'Бор'", "substr(Name, 1, 3) = 'Бор'", false},
    {u"POSITION('соль' IN Note) > 0", "instr(Note, 'соль') > 0", false},
    {u"Name || ' ' || Note = 'a b'", "Name || ' ' || Note = 'a b'", false},
    {u"EXTRACT(YEAR FROM Added) = 2024", "CAST(strftime('%Y', Added) AS INTEGER) = 2024", false},
    {u"Added BETWEEN DATE '2024-01-01' AND DATE '2024-12-31'", "Added BETWEEN '2024-01-01' AND '2024-12-31'", false},
    {u"Price * 1.2 - 3 >= 100", "Price * 1.2 - 3 >= 100", false},
    {u"ABS(Rating - Mark) < 2", "abs(Rating - Mark) < 2", false},
    {u"ROUND(Price, 1) = 9.9", "round(Price, 1) = 9.9", false},
    {u"COALESCE(Note, Name) = 'x'", "coalesce(Note, Name) = 'x'", false},
    {u"CASE WHEN Rating > 3 THEN 'good' ELSE 'other' END = 'good'",
     "CASE WHEN Rating > 3 THEN 'good' ELSE 'other' END = 'good'", false},
    {u"CAST(Rating AS VARCHAR(5)) = '4'", "CAST(Rating AS VARCHAR(5)) = '4'", false},
    {u"Name IS NULL OR Note IS NULL", "Name IS NULL OR Note IS NULL", false},
    {u"NOT (Rating IN (1, 2)) AND [Level] >= 1", "NOT (Rating IN (1, 2)) AND Level >= 1", false},
    {u"(Rating > 1 AND (Mark < 3 OR ([Level] = 2 AND ID > 100)))",
     "(Rating > 1 AND (Mark < 3 OR (Level = 2 AND ID > 100)))", false},
    {u"TRIM(Note) <> ''", "trim(Note) <> ''", false},
    {u"Added >= CURRENT_DATE", "Added >= date('now')", false},
    {u"Rating = 5 AND Name LIKE 'Пирог%' AND Price < 50", "Rating = 5 AND Name LIKE 'Пирог%' AND Price < 50", false},
    {u"ID > 10 AND ID < 20 AND Mark = 1", "ID > 10 AND ID < 20 AND Mark = 1", false},
    {u"[Level] IN (0, 1) OR Rating BETWEEN 4 AND 5", "Level IN (0, 1) OR Rating BETWEEN 4 AND 5", false},
    {u"LENGTH(Note) BETWEEN 10 AND 200", "length(Note) BETWEEN 10 AND 200", false},
    {u"UPPER(Name) LIKE 'САЛАТ%'", "upper(Name) LIKE 'САЛАТ%'", false},
    {u"Price / 2 > Rating", "Price / 2 > Rating", false},
    {u"Mark = 2 OR NOT Name LIKE '%торт%'", "Mark = 2 OR NOT Name LIKE '%торт%'", false},
    {u"Rating >= 3 AND Added > NOW - 365 AND Note IS NOT NULL",
     "Rating >= 3 AND Added > julianday('now') - 365 AND Note IS NOT NULL", false},
    {u"NOW", "julianday('now')", true},
    {u"CURRENT_DATE", "date('now')", true},
    {u"1 + 1", "1 + 1", true},
    {u"NULL", "NULL", true},
    {u"'Без названия'", "'Без названия'", true},
    {u"NOW - 1", "julianday('now') - 1", true},
    {u"UPPER('x')", "upper('x')", true},
    {u"ROUND(2.5 * 3, 0)", "round(2.5 * 3, 0)", true},
    {u"CAST(0 AS VARCHAR(10))", "CAST(0 AS VARCHAR(10))", true},
    {u"COALESCE(NULL, 5)", "coalesce(NULL, 5)", true},
};

// With 50 kinds each text comes up 2,000 times in a pass, so all of them weigh equally in the
// average. A number that is not a multiple of kKinds would favour some texts.
constexpr int kTextsPerRun = 100000;
// Has to share no factor with the stride of 7 in TextAt. With 50 kinds the indexes go 0, 7, 14 and
// so on to 49, then 6, and all 50 come up before the first returns; with 49 kinds only 7 of them
// would ever be used. The product stays in int, as the largest is 99,999 * 7 = 699,993.
constexpr int kKinds = static_cast<int>(std::size(kTexts));

// The fixed order: a stride through the kinds that visits each in turn.
const TText& TextAt(int Index) { return kTexts[(Index * 7) % kKinds]; }

// Each benchmark leaves its time here for BM_ExpressionsRatio; zero means it has not run.
double gOursUs = 0;
double gSQLiteUs = 0;
double gLexerUs = 0;

// The shared timing loop, so that all three measurements carry the same overhead for picking the
// text and calling the work. The clock is read around a whole pass, not around each text, which
// keeps its own cost out of the figure. Three passes make 300,000 texts, so 0.6 seconds in total
// gives 2 microseconds per text. The result goes to the benchmark's counter and back to the
// caller.
template <class Work>
double MicrosecondsPerText(benchmark::State& state, Work work) {
  Clock::duration elapsed{};
  std::int64_t texts = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    // The text is passed on as a reference into kTexts, not as a copy; BM_ExpressionsSQLite
    // depends on that to find its statement.
    for (int i = 0; i < kTextsPerRun; ++i) work(TextAt(i));
    elapsed += Clock::now() - start;
    texts += kTextsPerRun;
  }
  const double perText = std::chrono::duration<double, std::micro>(elapsed).count() / double(texts);
  state.counters["us_per_text"] = perText;
  return perText;
}

void BM_ExpressionsOurs(benchmark::State& state) {
  // These locals build on one another: the session connects to the database and the cursor works
  // on the session. They are destroyed in reverse order, the cursor first and the services last,
  // so their order here matters.
  RegisteredServices services;
  TestDatabase database(RecordStore::Large);
  TestSession session;
  session.Connect(database);
  TestCursor cursor(session, "Recipes");
  // The names must cover the columns used in kTexts and match the SQLite table below, as the
  // filters are bound to them. No records are added, since parsing is all that is measured.
  AddFieldDef(cursor.FFieldDefs, "ID", aftInteger);
  AddFieldDef(cursor.FFieldDefs, "Rating", aftInteger);
  AddFieldDef(cursor.FFieldDefs, "Mark", aftInteger);
  AddFieldDef(cursor.FFieldDefs, "Level", aftInteger);
  AddFieldDef(cursor.FFieldDefs, "Name", aftWideString, 40);
  AddFieldDef(cursor.FFieldDefs, "Note", aftWideString, 200);
  AddFieldDef(cursor.FFieldDefs, "Added", aftDate);
  AddFieldDef(cursor.FFieldDefs, "Price", aftDouble);
  // Opened after the definitions are complete and before the first filter is parsed against it.
  cursor.Open();
  gOursUs = MicrosecondsPerText(state, [&](const TText& text) {
    // A fresh expression for each text, so creating and destroying it belongs to the measured
    // time, as sqlite3_finalize does on the other side.
    TQDBExpression expression;
    if (text.Default) {
      // Defaults are parsed without a cursor, so they cannot refer to columns. The copy into a
      // std::u16string is made for each text and is timed too. A false result stops the benchmark,
      // so that a failed parse is not counted as a quick one.
      if (!expression.ParseForDefaultValueExpression(std::u16string(text.Ours))) throw std::runtime_error("default");
    } else {
      expression.ParseForFilter(&cursor, text.Ours, false, false);
    }
    // Hands the root to the library's optimization barrier, so the compiler cannot treat the parse
    // as unused work.
    benchmark::DoNotOptimize(expression.Root());
  });
}

void BM_ExpressionsTokenizerAlone(benchmark::State& state) {
  // Runs over the same texts in the same order as the full parse, so the two figures can be set
  // side by side to see how much of the time is tokenizing. It needs no cursor, as no names are
  // bound.
  gLexerUs = MicrosecondsPerText(state, [](const TText& text) {
    TQDBLexer lexer(text.Ours, nullptr, false);
    benchmark::DoNotOptimize(lexer.NumCommands());
  });
}

void BM_ExpressionsSQLite(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  // The table stays empty but has to exist: sqlite3_prepare_v2 resolves table and column names and
  // would reject the conditions without it.
  if (sqlite3_exec(db,
                   "CREATE TABLE Recipes(ID INTEGER, Rating INTEGER, Mark INTEGER, Level INTEGER, Name TEXT,"
                   " Note TEXT, Added REAL, Price REAL)",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db));
  }
  // The full statements are put together before the timing, so joining strings does not count
  // against SQLite. The first becomes "SELECT * FROM Recipes WHERE Rating = 4", the default
  // CURRENT_DATE becomes "SELECT date('now')".
  std::vector<std::string> statements;
  for (const TText& text : kTexts) {
    statements.push_back(text.Default ? std::string("SELECT ") + text.SQLite
                                      : std::string("SELECT * FROM Recipes WHERE ") + text.SQLite);
  }
  gSQLiteUs = MicrosecondsPerText(state, [&](const TText& text) {
    // The distance from the start of kTexts is the index of the text, and statements was filled in
    // the same order. This holds only while text refers to the array element itself; for a copy
    // the subtraction would be meaningless.
    const std::string& sql = statements[static_cast<std::size_t>(&text - kTexts)];
    sqlite3_stmt* statement = nullptr;
    // The statement is compiled but never stepped, so no query runs. The length of -1 tells SQLite
    // to read up to the terminator.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db));
    }
    // Timed as part of the work. It also leaves no statement open, which sqlite3_close needs in
    // order to succeed.
    sqlite3_finalize(statement);
  });
  sqlite3_close(db);
}

// Runs after the others.
void BM_ExpressionsRatio(benchmark::State& state) {
  // The loop body does no work worth timing; it is there because the library expects the state to
  // be iterated. The results are the counters set below.
  for (auto _ : state) benchmark::DoNotOptimize(gOursUs);
  state.counters["ours_us"] = gOursUs;
  state.counters["sqlite_us"] = gSQLiteUs;
  state.counters["tokenizer_us"] = gLexerUs;
  // Reports 0 when the SQLite benchmark was left out of the run, instead of dividing by zero.
  state.counters["ours_to_sqlite"] = gSQLiteUs > 0 ? gOursUs / gSQLiteUs : 0;
}

}  // namespace

// Registration order is running order, so the ratio comes last, once the three globals are filled.
// Three passes over 100,000 texts each, for all three measurements.
BENCHMARK(BM_ExpressionsOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExpressionsTokenizerAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExpressionsSQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExpressionsRatio)->Iterations(1);
