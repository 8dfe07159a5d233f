// Queries over several tables and with every clause, through the processor: joins,
// subqueries in FROM, grouping, DISTINCT, TOP, set operations and ORDER BY, and the
// errors of malformed or inapplicable queries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "tests/engine/sql/statements/SelectFixture.h"
#include "tests/support/ErrorMessage.h"

namespace qdb::test {
namespace {

class SelectQueries : public SelectOnEveryDatabase {
protected:
  void SetUp() override {
    SelectOnEveryDatabase::SetUp();
    Run("CREATE TABLE t (a INTEGER, b VARCHAR(10), c INTEGER);"
        "INSERT INTO t VALUES (3, 'x', 30), (1, 'y', 20), (2, null, 10), (4, 'y', 40);"
        "CREATE TABLE u (a INTEGER, d VARCHAR(10));"
        "INSERT INTO u VALUES (1, 'one'), (2, 'two'), (5, 'five')");
  }
  void TearDown() override {
    Run("DROP TABLE t; DROP TABLE u");
    SelectOnEveryDatabase::TearDown();
  }
};

INSTANTIATE_TEST_SUITE_P(Places, SelectQueries, ::testing::Values("MEMORY", "Book"));

TEST_P(SelectQueries, ReturnTheRowsOfEveryClause) {
  ExpectRowsLiveAndNot({
      // Joins: a comma list keyed by WHERE, the join kinds, USING, a FROM subquery.
      {"SELECT t.a, u.d FROM t, u WHERE t.a = u.a ORDER BY 1", {"1|one", "2|two"}},
      {"SELECT t.a, u.d FROM t, u WHERE t.a = u.a AND u.d <> 'one'", {"2|two"}},
      {"SELECT COUNT(*) FROM t, u", {"12"}},
      {"SELECT t.a, u.d FROM t JOIN u ON t.a = u.a ORDER BY t.a", {"1|one", "2|two"}},
      {"SELECT t.a, u.d FROM t LEFT JOIN u ON t.a = u.a ORDER BY t.a", {"1|one", "2|two", "3|null", "4|null"}},
      {"SELECT t.a, u.d FROM t LEFT OUTER JOIN u ON t.a = u.a AND u.d = 'two' ORDER BY t.a",
       {"1|null", "2|two", "3|null", "4|null"}},
      {"SELECT u.a, t.c FROM t RIGHT OUTER JOIN u ON t.a = u.a ORDER BY u.a", {"1|20", "2|10", "5|null"}},
      {"SELECT t.a FROM t INNER JOIN u USING (a) ORDER BY 1", {"1", "2"}},
      {"SELECT x.a FROM t x CROSS JOIN u y WHERE y.a = 5 ORDER BY 1", {"1", "2", "3", "4"}},
      {"SELECT s.a FROM (SELECT a FROM t WHERE a > 2) s ORDER BY 1", {"3", "4"}},
      // Computed items, repeated columns and unselected ORDER BY columns.
      {"SELECT a + c AS s FROM t WHERE a < 3 ORDER BY s", {"12", "21"}},
      {"SELECT a, a FROM t WHERE a = 1", {"1|1"}},
      {"SELECT b FROM t ORDER BY c DESC", {"y", "x", "y", "null"}},
      {"SELECT a FROM t WHERE a IN (1, 2) ORDER BY a DESC", {"2", "1"}},
      // Grouping, aggregates and HAVING.
      {"SELECT b, COUNT(*), SUM(c) FROM t GROUP BY b ORDER BY b", {"null|1|10", "x|1|30", "y|2|60"}},
      {"SELECT b, COUNT(*) FROM t GROUP BY b HAVING COUNT(*) > 1", {"y|2"}},
      {"SELECT MAX(a), MIN(c) FROM t", {"4|10"}},
      {"SELECT COUNT(*) FROM t HAVING COUNT(*) > 3", {"4"}},
      {"SELECT DISTINCT b FROM t WHERE b IS NOT NULL ORDER BY b", {"x", "y"}},
      // TOP.
      {"SELECT TOP 2 a FROM t ORDER BY a DESC", {"4", "3"}},
      {"SELECT TOP 2, 2 a FROM t ORDER BY a", {"2", "3"}},
      // Set operations; INTERSECT binds tighter; the last ORDER BY orders the whole.
      {"SELECT a FROM t UNION SELECT a FROM u ORDER BY 1", {"1", "2", "3", "4", "5"}},
      {"SELECT a FROM t UNION ALL SELECT a FROM u ORDER BY 1", {"1", "1", "2", "2", "3", "4", "5"}},
      {"SELECT a FROM t INTERSECT SELECT a FROM u ORDER BY 1", {"1", "2"}},
      {"SELECT a FROM t EXCEPT SELECT a FROM u ORDER BY 1", {"3", "4"}},
      {"SELECT a FROM t MINUS SELECT a FROM u ORDER BY a DESC", {"4", "3"}},
      {"SELECT a FROM u EXCEPT SELECT a FROM t INTERSECT SELECT a FROM t WHERE a > 1 ORDER BY 1", {"1", "5"}},
      {"(SELECT a FROM u EXCEPT SELECT a FROM t) UNION SELECT a FROM t WHERE a = 4 ORDER BY 1", {"4", "5"}},
  });
}

// UNION and DISTINCT keep one row of each set of equal rows, equal as their values
// compare: text by the collation (a control character counts for nothing, case
// counts), two nulls alike, logicals by truth, numbers of different types by value;
// whether both sides store a column with one type and width or not.
TEST_P(SelectQueries, RepeatedRowsAreKeptOnceByTheirValues) {
  Run("CREATE TABLE r (n INTEGER, s VARCHAR(10), w WIDESTRING(10), f BOOLEAN);"
      "INSERT INTO r VALUES (1, 'ab', 'ab', TRUE), (2, 'AB', 'AB', FALSE), (null, null, null, null);"
      "CREATE TABLE r2 (n INTEGER, s VARCHAR(10), w WIDESTRING(10), f BOOLEAN, v VARCHAR(20), l LARGEINT);"
      "INSERT INTO r2 VALUES (1, 'a\x01" "b', 'a\x01" "b', TRUE, 'ab', 1), (3, 'ab', 'ab ', FALSE, 'AB', 3),"
      " (null, null, null, null, null, null), (null, 'ab', 'ab', TRUE, 'ab', 1)");
  ExpectRowsLiveAndNot({
      {"SELECT s FROM r UNION SELECT s FROM r2", {"ab", "AB", "null"}},
      {"SELECT w FROM r UNION SELECT w FROM r2 ORDER BY 1", {"null", "ab", "AB", "ab "}},
      {"SELECT f FROM r UNION SELECT f FROM r2 ORDER BY 1", {"null", "False", "True"}},
      {"SELECT n, s FROM r UNION SELECT n, s FROM r2 ORDER BY 1, 2",
       {"null|null", "null|ab", "1|ab", "2|AB", "3|ab"}},
      {"SELECT s FROM r UNION SELECT v FROM r2 ORDER BY 1", {"null", "ab", "AB"}},
      {"SELECT n FROM r UNION SELECT l FROM r2 ORDER BY 1", {"null", "1", "2", "3"}},
      {"SELECT DISTINCT r2.s FROM r JOIN r2 ON r.n = r2.n", {"a\x01" "b"}},
      {"SELECT DISTINCT r2.s, r2.f FROM r2 LEFT JOIN r ON r.s = r2.v ORDER BY 2, 1",
       {"null|null", "ab|False", "a\x01" "b|True"}},
      {"SELECT DISTINCT n * 0 FROM r2 ORDER BY 1", {"null", "0"}},
  });
  Run("DROP TABLE r; DROP TABLE r2");
}

TEST_P(SelectQueries, MalformedOrInapplicableQueriesFailWithTheirMessage) {
  ExpectMessagesLiveAndNot({
      {"SELECT a FROM t HAVING a > 1", "'Having' condition is not applicable - Native error: 20244"},
      {"SELECT a FROM t WHERE nosuch = 1", "Search condition is not applicable - Native error: 30144"},
      {"SELECT t.a FROM t JOIN u ON t.a = u.a AND nosuch.x = 1",
       "ON condition for JOIN is not applicable - Native error: 20270"},
      {"SELECT a INTO x FROM t UNION SELECT a FROM u",
       "UNION subselect cannot contain INTO caluse. Use SELECT * INTO table FROM (select ... union select ...) "
       "instead - Native error: 20272"},
      {"SELECT a FROM t CROSS x", "Unexpected token 'x' found at line 1, column 23 - Native error: 30168"},
      {"SELECT a FROM t LEFT u", "Unexpected token 'u' found at line 1, column 22 - Native error: 30171"},
      {"SELECT a FROM t LEFT OUTER u", "Unexpected token 'u' found at line 1, column 28 - Native error: 30174"},
      {"SELECT a FROM t LEFT WHERE a = 1",
       "Token 'JOIN' expected, but 'WHERE' found at line 1, column 22 - Native error: 30175"},
      {"SELECT a FROM t JOIN ,", "Table name expected, but ',' found at line 1, column 22 - Native error: 30176"},
      {"SELECT t.a FROM t JOIN u USING a", "Token '(' expected, but 'a' found at line 1, column 32 - Native error: 30167"},
      {"SELECT a FROM t UNION CORRESPONDING BY a SELECT a FROM u",
       "Token '(' expected, but 'a' found at line 1, column 40 - Native error: 30193"},
      {"SELECT a FROM t UNION x", "Token 'SELECT' expected, but 'x' found at line 1, column 23 - Native error: 30194"},
      {"SELECT a FROM t GROUP a", "Token 'BY' expected, but 'a' found at line 1, column 23 - Native error: 30185"},
      {"SELECT a FROM t GROUP BY a + 1",
       "Field name expected, but expression 'a...' found at line 1, column 26 - Native error: 10409"},
      {"SELECT a FROM t ORDER BY a, ,", "Unexpected token ',' found at line 1, column 29 - Native error: 30189"},
      {"SELECT a FROM t ORDER BY t.,", "Unexpected token ',' found at line 1, column 28 - Native error: 30186"},
      {"SELECT a FROM t x PASSWORD 1",
       "Quoted password expected (for PASSWORD \"passwordData\"), but '1' found at line 1, column 28 - Native "
       "error: 30178"},
      {"SELECT a FROM ()", "Field name expected, but ')' found at line 1, column 16 - Native error: 30179"},
      {"SELECT a INTO , FROM t", "Table name expected, but ',' found at line 1, column 15 - Native error: 30165"},
      {"SELECT a INTO x., FROM t", "Table name expected, but ',' found at line 1, column 17 - Native error: 30166"},
      {"SELECT a FROM t WHERE a = 1 ORDER BY nosuch",
       "Column 'nosuch' from ORDER BY clause not found - Native error: 30195"},
  });
}

TEST_P(SelectQueries, ResultTablesCarryLargeObjectColumns) {
  Run("CREATE TABLE m (a INTEGER, memo MEMO); INSERT INTO m VALUES (1, 'long text'), (2, null)");
  EXPECT_EQ(ReadRows(*Open("SELECT a, memo FROM m ORDER BY a DESC").View),
            (std::vector<std::string>{"2|null", "1|long text"}));
  Run("DROP TABLE m");
}

// A join reads both sides from the rows it walks: a large object read whole or padded
// with null, a side filtered by its own condition, a table joined with itself, and a
// side that is itself a stored result (a FROM subquery, a join) walked back over a run
// of equal keys.
TEST_P(SelectQueries, JoinsReadEachSideFromTheRowTheyWalk) {
  Run("CREATE TABLE m (a INTEGER, memo MEMO); INSERT INTO m VALUES (1, 'long text'), (2, null), (2, 'second');"
      "CREATE TABLE v (a INTEGER, n INTEGER); INSERT INTO v VALUES (2, 1), (2, 2), (1, 3), (null, 4)");
  ExpectRowsLiveAndNot({
      {"SELECT t.a, m.memo FROM t JOIN m ON t.a = m.a WHERE m.memo IS NOT NULL ORDER BY 1",
       {"1|long text", "2|second"}},
      {"SELECT u.a, m.memo FROM u LEFT JOIN m ON u.a = m.a WHERE u.a <> 2 ORDER BY 1", {"1|long text", "5|null"}},
      {"SELECT x.a, y.c FROM t x JOIN t y ON x.a = y.a WHERE y.c > 10 ORDER BY 1", {"1|20", "3|30", "4|40"}},
      {"SELECT s.a, v.n FROM (SELECT a FROM m) s JOIN v ON s.a = v.a ORDER BY 2, 1", {"2|1", "2|1", "2|2", "2|2", "1|3"}},
      {"SELECT s.a, j.n FROM (SELECT a FROM m) s JOIN (SELECT a, n FROM v WHERE n < 3) j ON s.a = j.a ORDER BY 2, 1",
       {"2|1", "2|1", "2|2", "2|2"}},
      {"SELECT t.c, v.n, m.memo FROM t JOIN v ON t.a = v.a JOIN m ON v.a = m.a WHERE m.memo IS NOT NULL ORDER BY 2",
       {"10|1|second", "10|2|second", "20|3|long text"}},
      {"SELECT DISTINCT v.a FROM v JOIN m ON v.a = m.a ORDER BY 1", {"1", "2"}},
  });
  Run("DROP TABLE m; DROP TABLE v");
}

// Integer keys of one width are merged by their numbers, negative and beyond 32 bits
// included; keys of two widths meet by value.
TEST_P(SelectQueries, IntegerKeysOfOneOrTwoWidthsMeetByValue) {
  Run("CREATE TABLE k (l LARGEINT, i INTEGER);"
      "INSERT INTO k VALUES (-5000000000, -2), (3, 3), (-1, -1), (null, 2), (5000000000, -3), (-1, 7)");
  ExpectRowsLiveAndNot({
      {"SELECT x.l, COUNT(*), SUM(y.i) FROM k x JOIN k y ON x.l = y.l GROUP BY x.l ORDER BY 1",
       {"-5000000000|1|-2", "-1|4|12", "3|1|3", "5000000000|1|-3"}},
      {"SELECT x.i, y.i FROM k x JOIN k y ON x.i = y.i WHERE x.i < 3 ORDER BY 1", {"-3|-3", "-2|-2", "-1|-1", "2|2"}},
      {"SELECT x.l, y.i FROM k x JOIN k y ON x.l = y.i ORDER BY 1", {"-1|-1", "-1|-1", "3|3"}},
  });
  Run("DROP TABLE k");
}

// A derived table with TOP is a result of its own: the query around it orders,
// filters, groups and joins the rows it gives, and never reaches below its TOP.
TEST_P(SelectQueries, ADerivedTableWithTopGivesOnlyItsOwnRows) {
  Run("CREATE TABLE p (id INTEGER, a INTEGER);"
      "INSERT INTO p VALUES (1, 10), (2, NULL), (3, 30), (4, 40), (5, 50)");
  ExpectRowsLiveAndNot({
      {"SELECT s.id FROM (SELECT TOP 2 id FROM p ORDER BY id) s ORDER BY 1 DESC", {"2", "1"}},
      {"SELECT s.id FROM (SELECT TOP 2 id FROM p ORDER BY id DESC) s ORDER BY s.id", {"4", "5"}},
      {"SELECT s.a FROM (SELECT TOP 2 id, a FROM p ORDER BY id) s WHERE s.a IS NOT NULL", {"10"}},
      {"SELECT s.id FROM (SELECT TOP 3 id, a FROM p ORDER BY id) s WHERE s.a > 10 ORDER BY s.id DESC", {"3"}},
      {"SELECT s.id FROM (SELECT TOP 2, 2 id FROM p ORDER BY id) s WHERE s.id > 2 ORDER BY 1 DESC", {"3"}},
      {"SELECT s.a, COUNT(*) FROM (SELECT TOP 3 id, a FROM p ORDER BY a DESC) s GROUP BY s.a ORDER BY 1",
       {"30|1", "40|1", "50|1"}},
      {"SELECT DISTINCT s.a FROM (SELECT TOP 2 a FROM p ORDER BY id) s ORDER BY 1", {"null", "10"}},
      {"SELECT s.id, u.d FROM (SELECT TOP 2 id FROM p ORDER BY id DESC) s JOIN u ON s.id = u.a", {"5|five"}},
      {"SELECT s.id, u.d FROM (SELECT TOP 3 id, a FROM p ORDER BY id) s LEFT JOIN u ON s.id = u.a "
       "WHERE s.a IS NULL OR s.id = 1 ORDER BY 1 DESC",
       {"2|two", "1|one"}},
  });
  Run("DROP TABLE p");
}

// A LARGEINT compared with a real constant is compared as a double, whether an index
// answers the condition or every row is read: beyond 2^53 neighbouring integers share
// one double.
TEST_P(SelectQueries, ALargeIntegerMeetsARealConstantAsADoubleWithOrWithoutAnIndex) {
  Run("CREATE TABLE k (l LARGEINT);"
      "INSERT INTO k VALUES (9007199254740993), (9007199254740992), (5), (-9007199254740993)");
  const std::vector<QueryCase> cases = {
      {"SELECT COUNT(*) FROM k WHERE l = 9007199254740993.0", {"2"}},
      {"SELECT COUNT(*) FROM k WHERE 9007199254740992.0 = l", {"2"}},
      {"SELECT COUNT(*) FROM k WHERE l > 9007199254740992.0", {"0"}},
      {"SELECT COUNT(*) FROM k WHERE l >= 9007199254740992.0", {"2"}},
      {"SELECT COUNT(*) FROM k WHERE l < 9007199254740992.0", {"2"}},
      {"SELECT COUNT(*) FROM k WHERE l <= -9007199254740992.0", {"1"}},
      {"SELECT COUNT(*) FROM k WHERE l = -9007199254740992.0", {"1"}},
      {"SELECT COUNT(*) FROM k WHERE l = 5.0", {"1"}},
      {"SELECT COUNT(*) FROM k WHERE l = 5.5", {"0"}},
      {"SELECT COUNT(*) FROM k WHERE l > 4.5", {"3"}},
      {"SELECT COUNT(*) FROM k WHERE l = 9007199254740993", {"1"}},
  };
  ExpectRowsLiveAndNot(cases);
  Run("CREATE INDEX il ON k (l)");
  ExpectRowsLiveAndNot(cases);
  Run("DROP TABLE k");
}

TEST_P(SelectQueries, AFailingQueryLeavesNoTemporaryTable) {
  const std::vector<std::string> before = TempTables();
  EXPECT_THROW(Open("SELECT b, COUNT(*) FROM t GROUP BY b ORDER BY nosuch"), EQDBException);
  EXPECT_THROW(Open("SELECT a FROM t UNION SELECT a FROM nosuch"), EQDBException);
  EXPECT_EQ(TempTables(), before);
}

}  // namespace
}  // namespace qdb::test
