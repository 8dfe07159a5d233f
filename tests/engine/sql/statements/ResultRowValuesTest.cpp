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
        "INSERT INTO w VALUES (1, 'w1'), (3, 'w3')");
  }
  void TearDown() override {
    Run("DROP TABLE v; DROP TABLE w");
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

}  // namespace
}  // namespace qdb::test
