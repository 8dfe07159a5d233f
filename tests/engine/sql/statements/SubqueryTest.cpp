// Subqueries in expressions, through the processor: scalar values, IN, EXISTS and the
// quantified comparisons, correlated or not, in every clause that allows them; their
// shape errors; and aggregates refused outside a select list and HAVING.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "tests/engine/sql/statements/SelectFixture.h"
#include "tests/support/ErrorMessage.h"

namespace qdb::test {
namespace {

// Creates two small tables, puts statements holding subqueries through the processor, and compares
// the rows or the error text with what is expected. The tables share the values 1 and 2 of a,
// while 3 and 4 stand in t alone and 5 in u alone, so IN, NOT IN and the correlated forms each
// have rows that match and rows that don't. Most tests pass a list of cases to a helper of the
// base fixture; the UPDATE and DELETE test runs its statements in sequence, each on what the one
// before left. The last test calls the expression parser directly while a SELECT is open.
class Subqueries : public SelectOnEveryDatabase {
protected:
  void SetUp() override {
    SelectOnEveryDatabase::SetUp();
    // The rows go in out of the order of a, as 3, 1, 2, 4, and a case without ORDER BY expects
    // them back in that order. The null b of row 2 feeds the cases on three-valued logic.
    Run("CREATE TABLE t (a INTEGER, b VARCHAR(10), c INTEGER);"
        "INSERT INTO t VALUES (3, 'x', 30), (1, 'y', 20), (2, null, 10), (4, 'y', 40);"
        "CREATE TABLE u (a INTEGER, d VARCHAR(10));"
        "INSERT INTO u VALUES (1, 'one'), (2, 'two'), (5, 'five')");
  }
  void TearDown() override {
    // The tables are dropped while the base fixture still stands, the reverse of the order in
    // SetUp.
    Run("DROP TABLE t; DROP TABLE u");
    SelectOnEveryDatabase::TearDown();
  }
};

INSTANTIATE_TEST_SUITE_P(Places, Subqueries, ::testing::Values("MEMORY", "Book"));

TEST_P(Subqueries, GiveValuesInEveryClause) {
  // An unqualified name inside a subquery belongs to its own table first: EXISTS (... WHERE a = 5)
  // returns all four rows because u has a 5, whereas t.a = 5 would match none. In the HAVING case
  // the group 'y' counts 2, above the 1 row of u with a = 1, while the groups of 'x' and null
  // count 1 and drop out.
  ExpectRowsLiveAndNot({
      {"SELECT a FROM t WHERE c = (SELECT MAX(c) FROM t)", {"4"}},
      {"SELECT a FROM t WHERE a = (SELECT a FROM u WHERE d = 'two')", {"2"}},
      {"SELECT a, (SELECT MAX(a) FROM u) FROM t WHERE a < 3 ORDER BY a", {"1|5", "2|5"}},
      {"SELECT a FROM t WHERE a IN (SELECT a FROM u) ORDER BY a", {"1", "2"}},
      {"SELECT a FROM t WHERE a NOT IN (SELECT a FROM u) ORDER BY a", {"3", "4"}},
      {"SELECT a FROM t WHERE EXISTS (SELECT * FROM u WHERE a = 5) ORDER BY a", {"1", "2", "3", "4"}},
      {"SELECT a FROM t WHERE NOT EXISTS (SELECT * FROM u WHERE a = 6)", {"3", "1", "2", "4"}},
      {"SELECT b, COUNT(*) FROM t GROUP BY b HAVING COUNT(*) > (SELECT COUNT(*) FROM u WHERE a = 1)", {"y|2"}},
      {"SELECT t.a, u.d FROM t JOIN u ON t.a = u.a AND u.a IN (SELECT a FROM u WHERE a > 1)", {"2|two"}},
      {"SELECT a FROM t WHERE a IN (SELECT a FROM u UNION SELECT 4 FROM u) ORDER BY a", {"1", "2", "4"}},
      {"SELECT a FROM t WHERE a IN (SELECT a FROM u WHERE a IN (SELECT a FROM t)) ORDER BY a", {"1", "2"}},
  });
}

TEST_P(Subqueries, CorrelatedOnesSeeEachEnclosingRow) {
  // Worked through for c > COUNT(*) * 15: a = 1 compares 20 with 0 and a = 4 compares 40 with 30,
  // so both pass; a = 2 compares 10 with 15 and a = 3 compares 30 with 30, so both fail. A
  // correlated subquery in the select list that finds no row gives null, as for a = 3. In the last
  // case the row whose b is null finds no equal b, so its MAX is null and it is left out.
  ExpectRowsLiveAndNot({
      {"SELECT a FROM t WHERE EXISTS (SELECT * FROM u WHERE u.a = t.a) ORDER BY a", {"1", "2"}},
      {"SELECT a FROM t WHERE NOT EXISTS (SELECT * FROM u WHERE u.a = t.a) ORDER BY a", {"3", "4"}},
      {"SELECT a, (SELECT d FROM u WHERE u.a = t.a) FROM t ORDER BY a", {"1|one", "2|two", "3|null", "4|null"}},
      {"SELECT a FROM t WHERE c > (SELECT COUNT(*) * 15 FROM u WHERE u.a < t.a) ORDER BY a", {"1", "4"}},
      {"SELECT a FROM t WHERE c > (SELECT COUNT(*) FROM u WHERE u.a < t.a) * 15 + 1 ORDER BY a", {"1", "4"}},
      {"SELECT x.a FROM t x WHERE x.c = (SELECT MAX(y.c) FROM t y WHERE y.b = x.b) ORDER BY 1", {"3", "4"}},
  });
}

TEST_P(Subqueries, GiveTheValuesOfUpdateAndTheRowsOfDelete) {
  Run("UPDATE t SET c = (SELECT MAX(a) FROM u) WHERE a = 1");
  // The row form takes both values from one subquery row, 'two' and 2, matched to b and c by
  // position.
  Run("UPDATE t SET (b, c) = (SELECT d, a FROM u WHERE a = 2) WHERE a = 2");
  // Rows 3 and 4 have no partner in u, so the correlated subquery stores null in their b.
  Run("UPDATE t SET b = (SELECT d FROM u WHERE u.a = t.a) WHERE a <> 2");
  EXPECT_EQ(Rows("SELECT * FROM t ORDER BY a"), (std::vector<std::string>{"1|one|5", "2|two|2", "3|null|30", "4|null|40"}));
  EXPECT_EQ(Run("DELETE FROM t WHERE a NOT IN (SELECT a FROM u)")->RowsAffected(), 2);
  EXPECT_EQ(Rows("SELECT a FROM t ORDER BY a"), (std::vector<std::string>{"1", "2"}));
}

// Over u's values 1, 2 and 5, an empty result, a lone null and a null beside a value.
TEST_P(Subqueries, QuantifiedComparisonsFollowThreeValuedLogic) {
  // ALL over no values holds for every row and ANY over none holds for no row, which the two cases
  // with a > 100 show. With the values null and 'y', 'x' < ALL is unknown, since the null leaves
  // it undecided, but 'x' < ANY is true because 'y' alone settles it.
  ExpectRowsLiveAndNot({
      {"SELECT a FROM t WHERE a = ANY (SELECT a FROM u) ORDER BY a", {"1", "2"}},
      {"SELECT a FROM t WHERE a <> ALL (SELECT a FROM u) ORDER BY a", {"3", "4"}},
      {"SELECT a FROM t WHERE a < ANY (SELECT a FROM u WHERE a < 5) ORDER BY a", {"1"}},
      {"SELECT a FROM t WHERE a <= ALL (SELECT a FROM u) ORDER BY a", {"1"}},
      {"SELECT a FROM t WHERE a > ALL (SELECT a FROM u WHERE a < 5) ORDER BY a", {"3", "4"}},
      {"SELECT a FROM t WHERE a >= ANY (SELECT a FROM u WHERE a > 1) ORDER BY a", {"2", "3", "4"}},
      {"SELECT a FROM t WHERE a > ALL (SELECT a FROM u WHERE a > 100) ORDER BY a", {"1", "2", "3", "4"}},
      {"SELECT a FROM t WHERE a > ANY (SELECT a FROM u WHERE a > 100)", {}},
      {"SELECT a FROM t WHERE 'x' > ANY (SELECT b FROM t WHERE a = 2)", {}},
      {"SELECT a FROM t WHERE 'x' < ALL (SELECT b FROM t WHERE a = 2)", {}},
      {"SELECT a FROM t WHERE 'x' < ALL (SELECT b FROM t WHERE a IN (1, 2))", {}},
      {"SELECT a FROM t WHERE 'x' < ANY (SELECT b FROM t WHERE a IN (1, 2)) ORDER BY a", {"1", "2", "3", "4"}},
      // A null tested value and a null among the values match nothing.
      {"SELECT a FROM t WHERE b IN (SELECT b FROM t WHERE a IN (2, 3)) ORDER BY a", {"3"}},
      {"SELECT a FROM t WHERE b NOT IN (SELECT b FROM t WHERE a = 3) ORDER BY a", {"1", "4"}},
  });
}

TEST_P(Subqueries, OfTheWrongShapeFailWithTheirMessage) {
  // A scalar subquery compared in WHERE must give exactly one row, so none and several fail with
  // different messages. Columns are counted in the whole statement, not from the start of the
  // subquery: SUM is found at 56. The MAX before it passes because it stands in the subquery's own
  // select list.
  ExpectMessagesLiveAndNot({
      {"SELECT a FROM t WHERE a = (SELECT a, d FROM u)",
       "Subquery must have only one result field, but subquery's FieldCount=2 - Native error: 20246"},
      {"SELECT a FROM t WHERE a IN (SELECT * FROM u)",
       "Subquery must have only one result field, but subquery's FieldCount=2 - Native error: 20246"},
      {"SELECT a FROM t WHERE a = (SELECT a FROM u WHERE a > 100)",
       "Subquery must have one row, but it contains 0 rows - Native error: 20249"},
      {"SELECT a FROM t WHERE a = (SELECT a FROM u)", "Subquery must have only one row - Native error: 20247"},
      // Aggregates stand in a select list and HAVING only, also inside a subquery.
      {"SELECT a FROM t WHERE COUNT(*) > 1",
       "Aggregate functions are not available: 'COUNT' found at line 1, column 23 - Native error: 30602"},
      {"SELECT a FROM t WHERE a IN (SELECT MAX(a) FROM u WHERE SUM(a) > 1)",
       "Aggregate functions are not available: 'SUM' found at line 1, column 56 - Native error: 30602"},
      {"SELECT a FROM t GROUP BY a, MAX(a)",
       "Aggregate functions are not available: 'MAX' found at line 1, column 29 - Native error: 30602"},
  });
}

// The parser builds aggregates and subqueries only while a statement parses the
// places that allow them: a filter or default parsed meanwhile refuses them.
TEST_P(Subqueries, StayOutOfExpressionsParsedBesideAStatement) {
  // This statement holds an aggregate and a subquery and opens without error. Its result stays in
  // scope to the end of the test, so everything below is parsed while it is open.
  TResult open = Open("SELECT a, (SELECT COUNT(*) FROM u) FROM t", true);
  const std::vector<QueryErrorCase> cases = {
      {"COUNT(*) > 1",
       "Aggregate functions are not available: 'COUNT' found at line 1, column 1 - Native error: 30602"},
      {"a IN (SELECT a FROM u)",
       "Subqueries are not available: 'SELECT' found at line 1, column 7 - Native error: 30603"},
  };
  for (const QueryErrorCase& c : cases) {
    TQDBLexer lexer(plat::AnsiToWide(c.Text), nullptr, false);
    lexer.GetNextCommand();
    // Each case gets its own expression object, so a refused parse can't affect the next one.
    TQDBExpression filter;
    EXPECT_EQ(MessageOf<EQDBException>([&] { filter.ParseForBooleanExpression(nullptr, &lexer); }), c.Message)
        << c.Text;
  }
  // In a DEFAULT, MAX is refused as a parameter that can't be parsed, with another error number
  // than in a filter. The statement is expected to fail, so TearDown has no table v to drop.
  EXPECT_EQ(MessageOf<EQDBException>([&] { Run("CREATE TABLE v (a INTEGER DEFAULT MAX(1))"); }),
            "Error parsing parameter 'MAX' at line 1, column 35 - Native error: 30297");
}

}  // namespace
}  // namespace qdb::test
