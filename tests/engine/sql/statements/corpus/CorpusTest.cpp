// The corpus (data/corpus.sql) run by us and by SQLite: every statement on both, every
// query's rows equal (in order where ORDER BY fixes it, else as multisets), every count
// of changed rows equal; where the dialects differ, the corpus holds our rows or our
// error. Our side runs on a database file and on MEMORY tables, each query read live
// and through a TEMP result.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "tests/engine/sql/statements/SelectFixture.h"
#include "tests/engine/sql/statements/corpus/CorpusLine.h"
#include "tests/engine/sql/statements/corpus/SqliteDatabase.h"
#include "tests/support/ErrorMessage.h"

namespace qdb::test {
namespace {

// RunLine decides what is compared for a line; Prepared and OurRows do our side's work. Lines
// build on each other: tables and rows made by one line are there for the next on both sides, so
// the order of the corpus matters.
class Corpus : public SelectOnEveryDatabase {
protected:
  // Our processor for Line, its parameters bound to Values.
  std::unique_ptr<TQDBLocalSQLProcessor> Prepared(const TCorpusLine& Line, const std::vector<TCorpusValue>& Values,
                                                  bool RequestLive) {
    auto processor = std::make_unique<TQDBLocalSQLProcessor>(*Query);
    processor->SetRequestLive(RequestLive);
    processor->PrepareStatement(plat::AnsiToWide(Line.Statement));
    const std::vector<std::string> names = Line.ParamNames();
    // Names and values pair up by position and the shorter list ends the loop, so an empty Values
    // binds nothing. Queries and lines with an expected error are run that way.
    for (std::size_t i = 0; i < names.size() && i < Values.size(); ++i) {
      TQDBSQLParam& param = processor->SQLParams().AddCreated();
      param.Name = plat::AnsiToWide(names[i]);
      if (Values[i].IsNull)
        param.SetNull();
      else if (Values[i].IsText)
        param.SetAsAnsiString(Values[i].Text);
      else
        param.SetAsInteger(std::stoi(Values[i].Text));
    }
    return processor;
  }

  std::vector<std::string> OurRows(const TCorpusLine& Line, bool RequestLive) {
    std::unique_ptr<TQDBLocalSQLProcessor> processor = Prepared(Line, {}, RequestLive);
    TQDBCursor* cursor = processor->OpenQuery();
    if (cursor == nullptr) return {};
    cursor->FSettingProjection = true;
    std::unique_ptr<TQDBTable> view = NewTable("result");
    // The view is declared after the processor whose cursor it reads, so it is destroyed first;
    // keep that order.
    view->SetExternalHandle(cursor);
    view->SetReadOnly(processor->ReadOnly());
    view->Open();
    std::vector<std::string> rows;
    for (const std::string& row : ReadRows(*view)) {
      std::string normalised;
      std::size_t start = 0;
      // Normalises a row value by value: "1.50||x" becomes "1.5|null|x". In the last turn at is
      // npos, so substr takes the rest of the row and the loop ends.
      for (std::size_t at = 0; at != std::string::npos; start = at + 1) {
        at = row.find('|', start);
        normalised += (start ? "|" : "") + NormalisedValue(row.substr(start, at - start));
      }
      rows.push_back(normalised);
    }
    return rows;
  }

  static std::vector<std::string> Comparable(const TCorpusLine& Line, std::vector<std::string> Rows) {
    // Sorting both sides makes the comparison one of multisets: the order is ignored, but a
    // duplicate row too many or too few still fails.
    if (!Line.IsOrdered()) std::sort(Rows.begin(), Rows.end());
    return Rows;
  }

  void RunLine(const TCorpusLine& Line, TSqliteDatabase& Sqlite) {
    const std::string where = "line " + std::to_string(Line.LineNo) + ": " + Line.Statement;
    std::int64_t changes = 0;
    if (!Line.ExpectedError.empty()) {
      // Preparing and executing both happen inside the lambda, so the expected message may come
      // from either step. SQLite does not see such a line.
      EXPECT_EQ(MessageOf<plat::Exception>([&] { Prepared(Line, {}, false)->ExecuteQuery(); }), Line.ExpectedError)
          << where;
      return;
    }
    if (Line.IsQuery()) {
      // SQLite runs the query once and its rows serve for both of our readings. Rows from the
      // corpus are not normalised here, so they must be written in the final form, "1.5" and not
      // "1.50".
      std::vector<std::string> expected = Line.HasExpected ? Line.Expected : Sqlite.Run(Line.SqliteText(), {}, changes);
      for (bool live : {true, false}) {
        EXPECT_EQ(Comparable(Line, OurRows(Line, live)), Comparable(Line, expected)) << where << (live ? " live" : "");
      }
      return;
    }
    // Without parameter rows a single empty row stands in, so that the statement still runs once.
    const std::vector<std::vector<TCorpusValue>> rows =
        Line.ParamRows.empty() ? std::vector<std::vector<TCorpusValue>>(1) : Line.ParamRows;
    for (const std::vector<TCorpusValue>& values : rows) {
      std::unique_ptr<TQDBLocalSQLProcessor> processor = Prepared(Line, values, false);
      processor->ExecuteQuery();
      // For a statement that is no query, "=>" only keeps SQLite from running it; the rows in
      // Expected are not read here.
      if (Line.HasExpected) continue;
      Sqlite.Run(Line.SqliteText(), values, changes);
      // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE through other
      // statements, so after a CREATE TABLE, say, the number would be a stale one.
      if (Line.ChangesRows()) {
        EXPECT_EQ(processor->RowsAffected(), changes) << where;
      }
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Places, Corpus, ::testing::Values("MEMORY", "Book"));

TEST_P(Corpus, GivesSqlitesRows) {
  // One SQLite database lasts for the whole corpus and is new for each place, matching the tables
  // that the lines build up on our side.
  TSqliteDatabase sqlite;
  for (const TCorpusLine& line : ReadCorpus(std::string(QDB_TESTS_DIR "/engine/sql/statements/corpus/data/corpus.sql"))) {
    if (line.FileOnly && GetParam() == "MEMORY") continue;
    // Exceptions are caught line by line and reported as non-fatal failures, so one failing line
    // does not hide the results of those after it.
    try {
      RunLine(line, sqlite);
    } catch (const plat::Exception& e) {
      ADD_FAILURE() << "line " << line.LineNo << ": " << line.Statement << ": " << e.Message();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "line " << line.LineNo << ": " << line.Statement << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace qdb::test
