/*
 * Runs SQL text on a private in-memory SQLite connection and returns the rows as strings. The
 * constructor registers the collation before any statement can name it. Run then compiles the text
 * one statement at a time and hands each to Step, which binds, collects the rows and finalizes.
 * Values pass through NormalisedValue, so the rows can be compared directly with the engine's, and
 * SQLite's errors in compiling or stepping come out as std::runtime_error.
 */
#include "tests/engine/sql/statements/corpus/SqliteDatabase.h"

#include <stdexcept>

#include "platform/text/Collator.h"

namespace qdb::test {
namespace {

// SQLite passes byte lengths and does not promise a terminating zero, hence the views built from
// pointer and length.
int CompareByCollator(void*, int LengthA, const void* A, int LengthB, const void* B) {
  return plat::Collator::Instance().Compare(
      std::string_view(static_cast<const char*>(A), static_cast<std::size_t>(LengthA)),
      std::string_view(static_cast<const char*>(B), static_cast<std::size_t>(LengthB)));
}

std::string ColumnText(sqlite3_stmt* Statement, int Column) {
  switch (sqlite3_column_type(Statement, Column)) {
    case SQLITE_NULL: return "null";
    case SQLITE_INTEGER: return NormalisedValue(std::to_string(sqlite3_column_int64(Statement, Column)));
    // std::to_string writes six decimals, so 2.5 arrives as "2.500000" and is normalised back to
    // "2.5".
    case SQLITE_FLOAT: return NormalisedValue(std::to_string(sqlite3_column_double(Statement, Column)));
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(Statement, Column));
      // The null test must come first, as the later ones read through the pointer. An empty text
      // gives "null", as NormalisedValue has it for our side.
      return text == nullptr || *text == 0 ? "null" : NormalisedValue(text);
    }
  }
}

}  // namespace

TSqliteDatabase::TSqliteDatabase() {
  if (sqlite3_open(":memory:", &FDb) != SQLITE_OK) throw std::runtime_error("SQLite does not open");
  sqlite3_create_collation(FDb, "QDB", SQLITE_UTF8, nullptr, CompareByCollator);
}

TSqliteDatabase::~TSqliteDatabase() { sqlite3_close(FDb); }

std::vector<std::string> TSqliteDatabase::Run(const std::string& Text, const std::vector<TCorpusValue>& Params,
                                              std::int64_t& Changes) {
  std::vector<std::string> rows;
  for (const char* next = Text.c_str(); *next != 0;) {
    sqlite3_stmt* statement = nullptr;
    // Compiles only the first statement at next and moves next behind it, so "A; B" takes two
    // turns and the rows of B replace those of A.
    if (sqlite3_prepare_v2(FDb, next, -1, &statement, &next) != SQLITE_OK)
      throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(FDb));
    // Only blanks or a comment were left: SQLite reports success but gives no statement to step.
    if (statement == nullptr) break;
    rows = Step(statement, Params);
    Changes = sqlite3_changes(FDb);
  }
  return rows;
}

std::vector<std::string> TSqliteDatabase::Step(sqlite3_stmt* Statement, const std::vector<TCorpusValue>& Params) {
  for (std::size_t i = 0; i < Params.size(); ++i) {
    // SQLite counts parameters from 1.
    const int index = static_cast<int>(i) + 1;
    const TCorpusValue& value = Params[i];
    if (value.IsNull)
      sqlite3_bind_null(Statement, index);
    else if (value.IsText)
      sqlite3_bind_text(Statement, index, value.Text.c_str(), -1, SQLITE_TRANSIENT);
    else
      sqlite3_bind_int64(Statement, index, std::stoll(value.Text));
  }
  std::vector<std::string> rows;
  int step;
  while ((step = sqlite3_step(Statement)) == SQLITE_ROW) {
    std::string row;
    for (int c = 0; c < sqlite3_column_count(Statement); ++c) row += (c ? "|" : "") + ColumnText(Statement, c);
    rows.push_back(row);
  }
  // Finalizing before the check releases the statement on failure too; step still holds the result
  // that decides whether to throw.
  sqlite3_finalize(Statement);
  if (step != SQLITE_DONE) throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(FDb));
  return rows;
}

}  // namespace qdb::test
