// Joins whose key names one column twice: the join reads the right table through an
// index over that column twice, so a condition on the column serves both key columns
// and is named twice by one scan condition. The condition must leave the filter and
// come back once, in the join and in every later query through that index
// (AddressSanitizer watches the frees).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/sql/statements/SelectFixture.h"

namespace qdb::test {
namespace {

class JoinConditionNodes : public SelectOnEveryDatabase {};

INSTANTIATE_TEST_SUITE_P(Places, JoinConditionNodes, ::testing::Values("MEMORY", "Book"));

struct JoinScript {
  std::string Tables;
  QueryCase Join;
  // A query run after the join, through the index the join may have left.
  QueryCase Later;
};

TEST_P(JoinConditionNodes, AColumnNamedTwiceByTheJoinKeyIsFilteredOnce) {
  const JoinScript scripts[] = {
      {"CREATE TABLE t2 (a INTEGER, e FLOAT); CREATE TABLE t3 (k INTEGER); INSERT INTO t3 VALUES (3)",
       {"SELECT x.e FROM t2 x, t3 y WHERE x.a = y.k AND y.k = 3 AND y.k = x.e", {}},
       {"SELECT k FROM t3 WHERE k = 3", {"3"}}},
      {"CREATE TABLE t2 (a INTEGER, e FLOAT); CREATE TABLE t3 (k INTEGER);"
       "INSERT INTO t2 VALUES (3, 3.0), (3, 4.0), (2, 2.0); INSERT INTO t3 VALUES (3), (2), (4)",
       {"SELECT x.e FROM t2 x, t3 y WHERE x.a = y.k AND y.k = 3 AND y.k = x.e", {"3"}},
       {"SELECT k FROM t3 WHERE k = 3 OR k = 4 ORDER BY k", {"3", "4"}}},
      {"CREATE TABLE t1 (id INTEGER, a INTEGER); CREATE TABLE t3 (k INTEGER, v INTEGER);"
       "INSERT INTO t1 VALUES (25, 9)",
       {"SELECT x.k FROM t3 x JOIN t1 y ON x.k = y.a AND x.v = y.a", {}},
       {"SELECT id FROM t1 WHERE a = 9", {"25"}}},
      {"CREATE TABLE t1 (id INTEGER, a INTEGER); CREATE TABLE t3 (k INTEGER, v INTEGER);"
       "INSERT INTO t1 VALUES (25, 9)",
       {"SELECT x.k FROM t3 x, t1 y WHERE x.k = y.a AND x.v = y.a", {}},
       {"SELECT id FROM t1 WHERE a = 9", {"25"}}},
      {"CREATE TABLE t1 (id INTEGER, a INTEGER); CREATE TABLE t3 (k INTEGER, v INTEGER);"
       "INSERT INTO t1 VALUES (25, 9), (26, 8); INSERT INTO t3 VALUES (9, 9), (9, 8), (8, 8)",
       {"SELECT x.k, y.id FROM t3 x JOIN t1 y ON x.k = y.a WHERE x.v = y.a AND y.a = 9", {"9|25"}},
       {"SELECT id FROM t1 WHERE a = 9 AND id > 20", {"25"}}},
  };
  for (const JoinScript& script : scripts) {
    Run(script.Tables);
    ExpectRowsLiveAndNot({script.Join, script.Later});
    Run("DROP TABLE IF EXISTS t1; DROP TABLE IF EXISTS t2; DROP TABLE t3");
  }
}

}  // namespace
}  // namespace qdb::test
