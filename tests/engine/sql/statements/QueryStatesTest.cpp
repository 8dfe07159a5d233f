// The query's states through a run of steps: prepared or not, the database flags it
// holds, the rows affected; the errors of a query without text; a failing run.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "tests/engine/sql/statements/QueryFixture.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Holds one action on a query and the state expected right after it: prepared or not, the database
// flags and the affected row count. The table of steps runs on a single query, so each step starts
// from what the one before it left, and their order matters. The other tests check the same three
// values around failures: a missing text, a script that breaks off in its second statement, and an
// INSERT that is opened as if it gave rows. ValuesOfT then shows which rows were really written.
struct Step {
  std::string Name;
  std::function<void(TQDBQuery&)> Action;
  bool Prepared;
  std::uint16_t DBFlags;
  std::int32_t RowsAffected;
};

class QueryStatesTest : public QueryOnEveryDatabase {
protected:
  void SetUp() override {
    QueryOnEveryDatabase::SetUp();
    Exec("CREATE TABLE t (a INTEGER, INDEX ia (a))");
  }
};

INSTANTIATE_TEST_SUITE_P(Places, QueryStatesTest, ::testing::Values("MEMORY", "Book"));

// kPreparedDBFlag is a bit number, while DBFlags() returns a mask, hence the shift.
constexpr std::uint16_t kPreparedFlag = 1u << TQDBQuery::kPreparedDBFlag;

// Replaces the whole text in one assignment, so an equal text leaves the query prepared.
void SetText(TQDBQuery& Query, const std::string& Text) {
  plat::TStringList lines;
  lines.SetText(Text);
  Query.SetSQL(lines);
}

TEST_P(QueryStatesTest, PrepareRunAndUnprepareKeepTheirCounts) {
  TQDBQuery& query = NewQuery("INSERT INTO t VALUES (1), (2), (3)");
  // Prepare sets the count back to -1, while UnPrepare and a change of text leave it alone.
  // ExecSQL on an unprepared query ends unprepared and without flags, but keeps its count. The
  // last script has two statements, and their counts add up: 2 rows from the first and 1 from the
  // second give 3.
  const std::vector<Step> steps = {
      {"new", [](TQDBQuery&) {}, false, 0, -1},
      {"Prepare", [](TQDBQuery& q) { q.Prepare(); }, true, kPreparedFlag, -1},
      {"ExecSQL", [](TQDBQuery& q) { q.ExecSQL(); }, true, kPreparedFlag, 3},
      {"ExecSQL again", [](TQDBQuery& q) { q.ExecSQL(); }, true, kPreparedFlag, 3},
      {"same SQL", [](TQDBQuery& q) { SetText(q, "INSERT INTO t VALUES (1), (2), (3)"); }, true, kPreparedFlag, 3},
      {"UnPrepare", [](TQDBQuery& q) { q.UnPrepare(); }, false, 0, 3},
      {"SQL changed", [](TQDBQuery& q) { SetText(q, "INSERT INTO t VALUES (4), (5)"); }, false, 0, 3},
      {"ExecSQL unprepared", [](TQDBQuery& q) { q.ExecSQL(); }, false, 0, 2},
      {"Prepared := True", [](TQDBQuery& q) { q.SetPrepared(true); }, true, kPreparedFlag, -1},
      {"SQL changed prepared", [](TQDBQuery& q) { q.SQL().Add("; INSERT INTO t VALUES (6)"); }, false, 0, -1},
      {"ExecSQL of two", [](TQDBQuery& q) { q.ExecSQL(); }, false, 0, 3},
  };
  for (const Step& step : steps) {
    step.Action(query);
    EXPECT_EQ(query.Prepared(), step.Prepared) << step.Name;
    // A statement handle exists exactly as long as the query is prepared.
    EXPECT_EQ(query.StmtHandle() != nullptr, step.Prepared) << step.Name;
    EXPECT_EQ(query.DBFlags(), step.DBFlags) << step.Name;
    EXPECT_EQ(query.RowsAffected(), step.RowsAffected) << step.Name;
  }
  // The first text ran twice, giving 1, 2 and 3 twice. The pair 4, 5 ran alone and again in the
  // script, and 6 ran once.
  EXPECT_EQ(ValuesOfT(), (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6}));
}

TEST_P(QueryStatesTest, AQueryWithoutTextFailsAndHoldsNothing) {
  TQDBQuery& query = NewQuery("");
  // Prepare reports the missing text under another code than ExecSQL and Open do, though the
  // wording is the same.
  EXPECT_QDB_ERROR(query.Prepare(), 30142, "No SQL statement available - Native error: 30142");
  EXPECT_QDB_ERROR(query.ExecSQL(), 20034, "No SQL statement available - Native error: 20034");
  EXPECT_QDB_ERROR(query.Open(), 20034, "No SQL statement available - Native error: 20034");
  EXPECT_FALSE(query.Prepared());
  EXPECT_FALSE(query.Active());
  EXPECT_EQ(query.DBFlags(), 0);
}

TEST_P(QueryStatesTest, AFailingRunGivesBackItsFlagAndKeepsTheCountSoFar) {
  TQDBQuery& query = NewQuery("INSERT INTO t VALUES (1); INSERT INTO nosuch VALUES (2)");
  EXPECT_THROW(query.ExecSQL(), EQDBException);
  EXPECT_FALSE(query.Prepared());
  EXPECT_EQ(query.DBFlags(), 0);
  // The first statement had already inserted its row when the second failed, and that row stays
  // both counted and stored.
  EXPECT_EQ(query.RowsAffected(), 1);

  query.Prepare();
  EXPECT_THROW(query.ExecSQL(), EQDBException);
  // A query prepared by the caller stays prepared after a failing run. Only a preparation made by
  // the run itself is undone.
  EXPECT_TRUE(query.Prepared());
  EXPECT_EQ(query.DBFlags(), kPreparedFlag);
  EXPECT_EQ(query.RowsAffected(), 1);
  EXPECT_EQ(ValuesOfT(), (std::vector<int>{1, 1}));
}

TEST_P(QueryStatesTest, AStatementWithoutResultDoesNotOpen) {
  TQDBQuery& query = NewQuery("INSERT INTO t VALUES (1)");
  EXPECT_QDB_ERROR(query.Open(), 20001, "Error creating table handle - Native error: 20001");
  EXPECT_FALSE(query.Active());
  EXPECT_FALSE(query.Prepared());
  EXPECT_EQ(query.DBFlags(), 0);
  // The INSERT has run by the time the missing result is noticed, so its row is in the table
  // although Open failed.
  EXPECT_EQ(ValuesOfT(), std::vector<int>{1});
}

TEST_F(QueryTest, ClosingTheDatabaseUnpreparesTheQuery) {
  UseAlias("Book");
  Exec("CREATE TABLE t (a INTEGER, INDEX ia (a))");
  TQDBQuery& query = NewQuery("INSERT INTO t VALUES (1)");
  query.Prepare();
  // Closing the database takes the preparation away even though the query has no open result.
  FDatabase->Close();
  EXPECT_FALSE(query.Prepared());
  EXPECT_EQ(query.DBFlags(), 0);
}

}  // namespace
}  // namespace qdb::test
