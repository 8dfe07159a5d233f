// The values of every stored kind pass through an operator's result table unchanged:
// a row is stored straight through the result table's cursor (a BLOB through the
// dataset), whichever operator stores it, with nulls, computed columns and columns
// the operator takes over from a joined table side that has no partner.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/sql/statements/SelectFixture.h"

namespace qdb::test {
namespace {

class ResultRowValues : public SelectOnEveryDatabase {
protected:
  void SetUp() override {
    SelectOnEveryDatabase::SetUp();
    Run("CREATE TABLE v (k INTEGER, x FLOAT, s VARCHAR(12), m MEMO);"
        "INSERT INTO v VALUES (1, 1.5, 'one', 'memo one'), (2, null, null, null),"
        " (3, -2.25, 'three', 'memo three');"
        "CREATE TABLE w (k INTEGER, t VARCHAR(5));"
        "INSERT INTO w VALUES (1, 'w1'), (3, 'w3');"
        "CREATE TABLE u (l LARGEINT, f FLOAT, s VARCHAR(12), n INTEGER);"
        "INSERT INTO u VALUES (3, 3.0, 'ONE', null), (null, null, null, 5), (4, 1.5, 'one', null),"
        " (null, 2.0, null, 5)");
  }
  void TearDown() override {
    Run("DROP TABLE v; DROP TABLE w; DROP TABLE u");
    SelectOnEveryDatabase::TearDown();
  }
};

INSTANTIATE_TEST_SUITE_P(Places, ResultRowValues, ::testing::Values("MEMORY", "Book"));

TEST_P(ResultRowValues, EveryOperatorStoresTheValuesItReads) {
  ExpectRowsLiveAndNot({
      // ORDER BY and DISTINCT over plain and computed columns (numbers are shown
      // with the Russian decimal comma).
      {"SELECT k, x, s FROM v ORDER BY k DESC", {"3|-2,25|three", "2|null|null", "1|1,5|one"}},
      {"SELECT k * 10, UPPER(s), x * 2 FROM v ORDER BY 1", {"10|ONE|3", "20|null|null", "30|THREE|-4,5"}},
      {"SELECT DISTINCT s FROM v ORDER BY s", {"null", "one", "three"}},
      // A MEMO among the stored columns.
      {"SELECT k, m FROM v ORDER BY k", {"1|memo one", "2|null", "3|memo three"}},
      // Joins, an unmatched side reading null.
      {"SELECT v.k, v.s, w.t FROM v LEFT JOIN w ON v.k = w.k ORDER BY v.k",
       {"1|one|w1", "2|null|null", "3|three|w3"}},
      {"SELECT v.m, w.t FROM v JOIN w ON v.k = w.k ORDER BY w.t", {"memo one|w1", "memo three|w3"}},
      // Grouping and set operations.
      {"SELECT s, COUNT(*), SUM(x), MIN(k) FROM v GROUP BY s ORDER BY s",
       {"null|1|null|2", "one|1|1,5|1", "three|1|-2,25|3"}},
      {"SELECT k FROM v UNION SELECT k FROM w ORDER BY 1", {"1", "2", "3"}},
      {"SELECT s FROM v UNION ALL SELECT t FROM w ORDER BY 1", {"null", "one", "three", "w1", "w3"}},
      {"SELECT TOP 2 k, s FROM v WHERE k > 1 ORDER BY k", {"2|null", "3|three"}},
  });
}

// Repeats are dropped by value whether both sides store a column alike or not: numbers
// of different types that are equal, and nulls, are one row; texts differing in case
// are two.
TEST_P(ResultRowValues, UnionDropsRepeatsAcrossTypesAndNulls) {
  ExpectRowsLiveAndNot({
      {"SELECT l FROM u UNION SELECT l FROM u ORDER BY 1", {"null", "3", "4"}},
      {"SELECT k FROM v UNION SELECT l FROM u ORDER BY 1", {"null", "1", "2", "3", "4"}},
      {"SELECT x FROM v UNION SELECT f FROM u ORDER BY 1", {"null", "-2,25", "1,5", "2", "3"}},
      {"SELECT s FROM v UNION SELECT s FROM u ORDER BY 1", {"null", "one", "ONE", "three"}},
      {"SELECT k, s FROM v UNION SELECT l, s FROM u ORDER BY 1, 2",
       {"null|null", "1|one", "2|null", "3|ONE", "3|three", "4|one"}},
      {"SELECT n FROM u UNION ALL SELECT n FROM u ORDER BY 1",
       {"null", "null", "null", "null", "5", "5", "5", "5"}},
  });
}

// A join takes nulls over from either side of a matched pair.
TEST_P(ResultRowValues, JoinStoresNullsOfMatchedRows) {
  Run("CREATE TABLE z (k INTEGER, n INTEGER, s VARCHAR(12));"
      "INSERT INTO z VALUES (1, null, null), (2, 5, 'z2'), (3, null, 'z3')");
  ExpectRowsLiveAndNot({
      {"SELECT v.k, z.n, z.s AS zs, v.s, v.x FROM v JOIN z ON v.k = z.k ORDER BY 1",
       {"1|null|null|one|1,5", "2|5|z2|null|null", "3|null|z3|three|-2,25"}},
  });
  Run("DROP TABLE z");
}

// Each operator's result holds exactly its rows after the same query was rolled back
// and after a query of the same shape failed part way.
TEST_P(ResultRowValues, ResultsStayWholeAfterARollbackAndAFailure) {
  const struct {
    std::string Text;
    std::string Failing;
    std::vector<std::string> Rows;
  } cases[] = {
      {"SELECT v.k, w.t FROM v JOIN w ON v.k = w.k ORDER BY 1", "SELECT v.k, 10 / (v.k - 3) FROM v JOIN w ON v.k = w.k",
       {"1|w1", "3|w3"}},
      {"SELECT k FROM v UNION SELECT k FROM w", "SELECT k FROM v UNION SELECT 10 / (k - 3) FROM w", {"1", "2", "3"}},
      {"SELECT s, COUNT(*) FROM v GROUP BY s ORDER BY s", "SELECT s, SUM(10 / (k - 2)) FROM v GROUP BY s",
       {"null|1", "one|1", "three|1"}},
  };
  for (const auto& c : cases) {
    Run("START TRANSACTION");
    EXPECT_EQ(Rows(c.Text), c.Rows) << c.Text;
    Run("ROLLBACK");
    EXPECT_EQ(Rows(c.Text), c.Rows) << c.Text << " after the rollback";
    EXPECT_THROW(Rows(c.Failing), EQDBException) << c.Failing;
    EXPECT_EQ(Rows(c.Text), c.Rows) << c.Text << " after " << c.Failing;
    EXPECT_TRUE(TempTables().empty()) << c.Text;
  }
}

}  // namespace
}  // namespace qdb::test
