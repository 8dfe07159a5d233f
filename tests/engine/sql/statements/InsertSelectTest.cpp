// INSERT ... SELECT: the selected rows appended through a temporary copy, into the
// columns named or the first ones; a failing row leaves nothing of the statement.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "tests/engine/sql/statements/SelectFixture.h"

namespace qdb::test {
namespace {

// Fills t from s by INSERT ... SELECT and compares what t then holds, read back in the order of a.
// Each test gets four rows in s and an empty t whose unique index on a is what makes a row fail.
// Rows compare as texts such as "1|x", with null spelled out.
class InsertSelect : public SelectOnEveryDatabase {
protected:
  void SetUp() override {
    SelectOnEveryDatabase::SetUp();
    Run("CREATE TABLE s (a INTEGER, b VARCHAR(10));"
        "INSERT INTO s VALUES (1, 'x'), (2, 'y'), (3, 'x'), (4, 'z');"
        "CREATE TABLE t (a INTEGER, b VARCHAR(10), UNIQUE INDEX ua (a))");
  }
  void TearDown() override {
    // A failing script can leave its transaction open, so it is ended before the tables are
    // dropped.
    if (Query->Database()->InTransaction()) Query->Database()->Rollback();
    Run("DROP TABLE s; DROP TABLE t");
    SelectOnEveryDatabase::TearDown();
  }
  std::vector<std::string> Stored() { return Rows("SELECT a, b FROM t ORDER BY a"); }
};

INSTANTIATE_TEST_SUITE_P(Places, InsertSelect, ::testing::Values("MEMORY", "Book"));

TEST_P(InsertSelect, AppendsTheSelectedRows) {
  auto processor = Run("INSERT INTO t SELECT a, b FROM s WHERE b = 'x'");
  EXPECT_EQ(processor->RowsAffected(), 2);
  EXPECT_EQ(Stored(), (std::vector<std::string>{"1|x", "3|x"}));
  // Selected columns go to the named ones by position: b to b, a + 10 to a, so rows 1 and 2 arrive
  // as 11|x and 12|y.
  processor = Run("INSERT INTO t (b, a) (SELECT b, a + 10 FROM s WHERE a < 3)");
  EXPECT_EQ(processor->RowsAffected(), 2);
  EXPECT_EQ(Stored(), (std::vector<std::string>{"1|x", "3|x", "11|x", "12|y"}));
  Run("INSERT INTO t SELECT a + 20 FROM s WHERE a = 4");
  EXPECT_EQ(Stored(), (std::vector<std::string>{"1|x", "3|x", "11|x", "12|y", "24|null"}));
}

TEST_P(InsertSelect, AFailingRowLeavesNothingOfTheStatement) {
  Run("INSERT INTO t VALUES (3, 'old')");
  // The third selected row repeats the unique key 3.
  EXPECT_THROW(Run("INSERT INTO t SELECT a, b FROM s ORDER BY a"), plat::Exception);
  EXPECT_EQ(Stored(), (std::vector<std::string>{"3|old"}));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM t"), (std::vector<std::string>{"1"}));
}

TEST_P(InsertSelect, InsideATransactionAFailingRowLeavesNothingForCommit) {
  if (GetParam() == "MEMORY") GTEST_SKIP() << "transactions do not cover MEMORY";
  Run("INSERT INTO t VALUES (3, 'old')");
  // The exception comes before any COMMIT, so the transaction is still open; keys 1 and 2,
  // selected ahead of the repeated 3, must not reach the file with the COMMIT below.
  EXPECT_THROW(Run("START TRANSACTION; INSERT INTO t SELECT a, b FROM s ORDER BY a"), plat::Exception);
  Run("COMMIT");
  EXPECT_EQ(Stored(), (std::vector<std::string>{"3|old"}));
}

}  // namespace
}  // namespace qdb::test
