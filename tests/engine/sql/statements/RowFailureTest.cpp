// A statement whose second row breaks a unique key, NOT NULL or MAXVALUE, on a database
// file outside a transaction, inside one that then commits, and on MEMORY: where a batch
// covers the statement (INSERT ... SELECT and UPDATE on a file outside a transaction)
// nothing of it stays; elsewhere exactly the first row is changed, once. Every index
// reads the rows the table holds, and COMMIT keeps the transaction's earlier statement.
// A full disk under INSERT VALUES keeps the rows it reports inserted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "tests/engine/sql/statements/StatementFixture.h"
#include "tests/support/FileFaults.h"

namespace qdb::test {
namespace {

struct RowFailureCase {
  std::string Statement;
  bool Batch;
  // The rows when the first row's change stays, as "a|b|k", sorted.
  std::vector<std::string> FirstRowKept;
};

// Where the statement runs: the alias, and whether inside a transaction.
struct Place {
  std::string Alias;
  bool InTransaction;
};

class RowFailure : public StatementTest, public ::testing::WithParamInterface<Place> {
protected:
  void SetUp() override {
    StatementTest::SetUp();
    UseQueryAlias(GetParam().Alias);
  }
  void TearDown() override {
    if (Query->Database()->InTransaction()) Query->Database()->Rollback();
    Run("DROP TABLE t; DROP TABLE s");
    StatementTest::TearDown();
  }
  // t holds (1, 10, 100), (2, 20, 200), (3, 30, 300); s the rows INSERT ... SELECT
  // takes in the order of o.
  void CreateTables() {
    Run("DROP TABLE t; DROP TABLE s;"
        "CREATE TABLE t (a INTEGER, b INTEGER NOT NULL, k INTEGER MAXVALUE 1000, UNIQUE INDEX ua (a), INDEX ik (k));"
        "INSERT INTO t VALUES (1, 10, 100), (2, 20, 200), (3, 30, 300);"
        "CREATE TABLE s (o INTEGER, a INTEGER, b INTEGER, k INTEGER);"
        "INSERT INTO s VALUES (1, 4, 40, 400), (2, 1, 50, 500), (3, 5, NULL, 500), (4, 5, 50, 5000), (5, 6, 60, 600)");
  }
};

INSTANTIATE_TEST_SUITE_P(Places, RowFailure,
                         ::testing::Values(Place{"MEMORY", false}, Place{"Book", false}, Place{"Book", true}),
                         [](const ::testing::TestParamInfo<Place>& Info) {
                           return Info.param.Alias + (Info.param.InTransaction ? "InTransaction" : "");
                         });

TEST_P(RowFailure, LeavesTheBatchUndoneOrTheRowsBeforeIt) {
  const std::vector<std::string> before = {"1|10|100", "2|20|200", "3|30|300"};
  // The inserts' first row is (4, 40, 400).
  const std::vector<std::string> inserted = {"1|10|100", "2|20|200", "3|30|300", "4|40|400"};
  const std::vector<RowFailureCase> cases = {
      {"INSERT INTO t VALUES (4, 40, 400), (1, 50, 500), (6, 60, 600)", false, inserted},
      {"INSERT INTO t VALUES (4, 40, 400), (5, NULL, 500), (6, 60, 600)", false, inserted},
      {"INSERT INTO t VALUES (4, 40, 400), (5, 50, 5000), (6, 60, 600)", false, inserted},
      {"INSERT INTO t SELECT a, b, k FROM s WHERE o IN (1, 2, 5) ORDER BY o", true, inserted},
      {"INSERT INTO t SELECT a, b, k FROM s WHERE o IN (1, 3, 5) ORDER BY o", true, inserted},
      {"INSERT INTO t SELECT a, b, k FROM s WHERE o IN (1, 4, 5) ORDER BY o", true, inserted},
      {"UPDATE t SET a = CASE WHEN a = 2 THEN 11 ELSE a + 10 END WHERE a > 0 ORDER BY a", true,
       {"11|10|100", "2|20|200", "3|30|300"}},
      {"UPDATE t SET b = CASE WHEN a = 2 THEN NULL ELSE b + 1 END WHERE a > 0 ORDER BY a", true,
       {"1|11|100", "2|20|200", "3|30|300"}},
      {"UPDATE t SET k = CASE WHEN a = 2 THEN 5000 ELSE k + 1 END WHERE a > 0 ORDER BY a", true,
       {"1|10|101", "2|20|200", "3|30|300"}},
  };
  const bool inTransaction = GetParam().InTransaction;
  const bool batchUndone = GetParam().Alias == "Book" && !inTransaction;
  for (const RowFailureCase& c : cases) {
    SCOPED_TRACE(c.Statement);
    CreateTables();
    // Inside a transaction, an earlier statement that COMMIT keeps.
    if (inTransaction) Run("START TRANSACTION; INSERT INTO t VALUES (9, 90, 900)");
    EXPECT_THROW(Run(c.Statement), plat::Exception);
    if (inTransaction) Run("COMMIT");
    std::vector<std::string> expected = c.Batch && batchUndone ? before : c.FirstRowKept;
    if (inTransaction) expected.push_back("9|90|900");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(RowsOfTByIndex("ua"), expected);
    EXPECT_EQ(RowsOfTByIndex("ik"), expected);
    EXPECT_EQ(RowsOfTByIndex(""), expected);
  }
}

class RowFailureOnFile : public RowFailure {};
INSTANTIATE_TEST_SUITE_P(File, RowFailureOnFile, ::testing::Values(Place{"Book", false}));

// The file refuses every write from the Nth on (a full disk), for each N that INSERT
// VALUES makes outside a transaction. A row's commit that failed part-way leaves the
// file marked for repair, which its next opening asks for; otherwise the file holds
// the rows before the failing one, each once, in memory and in the file, and every
// index reads them.
TEST_P(RowFailureOnFile, AFullDiskKeepsTheInsertedRowsBeforeIt) {
  const std::string insert = "INSERT INTO t VALUES (4, 40, 400), (5, 50, 500), (6, 60, 600)";
  const std::vector<std::string> before = {"1|10|100", "2|20|200", "3|30|300"};
  const std::vector<std::string> added = {"4|40|400", "5|50|500", "6|60|600"};
  CreateTables();
  FDatabase->FlushBuffers();
  const std::string original = FileBytes(Path);
  int writes = 0;
  {
    FileFaults clean;
    Run(insert);
    writes = clean.Calls(FileFaults::Call::PWrite);
  }
  ASSERT_GT(writes, 0);
  int markedForRepair = 0;
  for (int failing = 1; failing <= writes; ++failing) {
    SCOPED_TRACE("writes from " + std::to_string(failing));
    ReopenFile(&original);
    {
      FileFaults faults;
      faults.FailFrom(FileFaults::Call::PWrite, ENOSPC, failing, failing + 100000);
      EXPECT_THROW(Run(insert), plat::Exception);
    }
    // The rows as this process sees them (a damaged table may refuse to be read); then
    // as the file keeps them.
    std::vector<std::string> seen;
    try {
      seen = RowsOfTByIndex("ua");
    } catch (const plat::Exception&) {
      seen = {"unreadable"};
    }
    Query->SetDBFlag(kRunFlag, false);
    FDatabase->Close();
    const bool damaged = FileAsksForRepair();
    FDatabase->Open();
    Query->SetDBFlag(kRunFlag, true);
    if (damaged) {
      ++markedForRepair;
      continue;
    }
    bool isPrefix = false;
    for (std::size_t kept = 0; kept < added.size() && !isPrefix; ++kept) {
      std::vector<std::string> expected = before;
      expected.insert(expected.end(), added.begin(), added.begin() + static_cast<std::ptrdiff_t>(kept));
      std::sort(expected.begin(), expected.end());
      isPrefix = seen == expected;
    }
    EXPECT_TRUE(isPrefix) << ::testing::PrintToString(seen);
    EXPECT_EQ(RowsOfTByIndex("ua"), seen);
    EXPECT_EQ(RowsOfTByIndex("ik"), seen);
    EXPECT_EQ(RowsOfTByIndex(""), seen);
  }
  EXPECT_LT(markedForRepair, writes);
  ReopenFile(&original);
}

}  // namespace
}  // namespace qdb::test
