// A statement whose row breaks a unique key, NOT NULL, MAXVALUE or a column's range
// part way changes nothing: every INSERT (VALUES rows, INSERT ... SELECT), UPDATE and
// DELETE is all or nothing, on a database file and on MEMORY, outside a transaction and
// inside one that then commits or rolls back. Every index reads the rows the table
// holds, BLOB values included, and the transaction's earlier statement stays for
// COMMIT. A full disk under INSERT VALUES keeps none of its rows either, and large BLOB
// values an undone UPDATE replaced inside a transaction come back whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/errors/QDBEngineError.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/table/QDBTable.h"
#include "platform/rtl/Exception.h"
#include "tests/engine/sql/statements/StatementFixture.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ManualClock.h"

namespace qdb::test {
namespace {

// How a transaction around the failing statement ends, if there is one.
enum class Ending { None, Commit, Rollback };

// Where the statement runs: the alias, and the transaction around it.
struct Place {
  std::string Alias;
  Ending Transaction;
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
  // t holds (id, a, b, k, n, m) = (1, 1, 10, 100, 1, 'one'), (2, 2, 20, 200, 2, 'two'),
  // (3, 3, 30, 300, 3, 'three'); s the rows INSERT ... SELECT takes in the order of o.
  void CreateTables() {
    Run("DROP TABLE t; DROP TABLE s;"
        "CREATE TABLE t (id AUTOINC, a INTEGER, b INTEGER NOT NULL, k INTEGER MAXVALUE 1000, n SMALLINT, m MEMO, "
        "UNIQUE INDEX ua (a), INDEX ik (k));"
        "INSERT INTO t (a, b, k, n, m) VALUES (1, 10, 100, 1, 'one'), (2, 20, 200, 2, 'two'), "
        "(3, 30, 300, 3, 'three');"
        "CREATE TABLE s (o INTEGER, a INTEGER, b INTEGER, k INTEGER, n INTEGER, m MEMO);"
        "INSERT INTO s VALUES (1, 4, 40, 400, 4, 'four'), (2, 5, 50, 500, 5, 'five'), (3, 1, 60, 600, 6, 'dup'), "
        "(4, 6, NULL, 600, 6, 'null'), (5, 6, 60, 5000, 6, 'max'), (6, 6, 60, 600, 40000, 'range')");
  }
  // Every row of t as "id|a|b|k|n|m", read through Index ("" for the physical order),
  // sorted.
  std::vector<std::string> RowsOfT(const std::string& Index) {
    auto table = NewTable("t");
    table->SetIndexName(Index);
    table->Open();
    std::vector<std::string> rows;
    for (; !table->Eof(); table->Next()) {
      std::string row;
      for (const char* name : {"id", "a", "b", "k", "n", "m"}) row += table->FieldByName(name)->AsString() + "|";
      rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // The rows as every index and the physical order read them: all must agree.
  std::vector<std::string> CheckedRowsOfT() {
    const std::vector<std::string> rows = RowsOfT("ua");
    EXPECT_EQ(RowsOfT("ik"), rows);
    EXPECT_EQ(RowsOfT(""), rows);
    return rows;
  }
};

std::string PlaceName(const ::testing::TestParamInfo<Place>& Info) {
  static const char* const kEndings[] = {"", "Commit", "Rollback"};
  return Info.param.Alias + kEndings[static_cast<int>(Info.param.Transaction)];
}

INSTANTIATE_TEST_SUITE_P(Places, RowFailure,
                         ::testing::Values(Place{"MEMORY", Ending::None}, Place{"MEMORY", Ending::Commit},
                                           Place{"MEMORY", Ending::Rollback}, Place{"Book", Ending::None},
                                           Place{"Book", Ending::Commit}, Place{"Book", Ending::Rollback}),
                         PlaceName);

TEST_P(RowFailure, LeavesNothingOfTheStatement) {
  // Each fails at its third row, after two rows changed.
  const std::vector<std::string> statements = {
      "INSERT INTO t (a, b, k, n, m) VALUES (4, 40, 400, 4, 'four'), (5, 50, 500, 5, 'five'), (1, 60, 600, 6, 'x')",
      "INSERT INTO t (a, b, k, n, m) VALUES (4, 40, 400, 4, 'four'), (5, 50, 500, 5, 'five'), (6, NULL, 600, 6, 'x')",
      "INSERT INTO t (a, b, k, n, m) VALUES (4, 40, 400, 4, 'four'), (5, 50, 500, 5, 'five'), (6, 60, 5000, 6, 'x')",
      "INSERT INTO t (a, b, k, n, m) VALUES (4, 40, 400, 4, 'four'), (5, 50, 500, 5, 'five'), (6, 60, 600, 40000, 'x')",
      "INSERT INTO t (a, b, k, n, m) SELECT a, b, k, n, m FROM s WHERE o IN (1, 2, 3) ORDER BY o",
      "INSERT INTO t (a, b, k, n, m) SELECT a, b, k, n, m FROM s WHERE o IN (1, 2, 4) ORDER BY o",
      "INSERT INTO t (a, b, k, n, m) SELECT a, b, k, n, m FROM s WHERE o IN (1, 2, 5) ORDER BY o",
      "INSERT INTO t (a, b, k, n, m) SELECT a, b, k, n, m FROM s WHERE o IN (1, 2, 6) ORDER BY o",
      "UPDATE t SET a = CASE WHEN a = 3 THEN 12 ELSE a + 10 END, m = 'new' WHERE a > 0 ORDER BY a",
      "UPDATE t SET b = CASE WHEN a = 3 THEN NULL ELSE b + 1 END, m = 'new' WHERE a > 0 ORDER BY a",
      "UPDATE t SET k = CASE WHEN a = 3 THEN 5000 ELSE k + 1 END, m = 'new' WHERE a > 0 ORDER BY a",
      "UPDATE t SET n = CASE WHEN a = 3 THEN 40000 ELSE n + 1 END, m = 'new' WHERE a > 0 ORDER BY a",
      "UPDATE t SET k = k + CASE WHEN a = 3 THEN 2147483647 ELSE 1 END, m = 'new' WHERE a > 0 ORDER BY a",
  };
  const Ending ending = GetParam().Transaction;
  const bool keepsTransaction = ending == Ending::Commit || (ending == Ending::Rollback && GetParam().Alias == "MEMORY");
  for (const std::string& statement : statements) {
    SCOPED_TRACE(statement);
    CreateTables();
    std::vector<std::string> expected = CheckedRowsOfT();
    // Inside a transaction, an earlier statement that COMMIT keeps (and so does a
    // ROLLBACK on MEMORY, which transactions do not cover).
    if (ending != Ending::None) Run("START TRANSACTION; INSERT INTO t (a, b, k, n, m) VALUES (9, 90, 900, 9, 'nine')");
    if (keepsTransaction) expected.push_back("4|9|90|900|9|nine|");
    EXPECT_THROW(Run(statement), plat::Exception);
    if (ending == Ending::Commit) Run("COMMIT");
    if (ending == Ending::Rollback) Run("ROLLBACK");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(CheckedRowsOfT(), expected);
  }
}

// Inside a transaction on a file, another connection editing the row a = 3 holds its
// record lock: UPDATE and DELETE fail there, and the two rows they changed or deleted
// before come back whole, with their ids and BLOB values, in every index.
TEST_P(RowFailure, AStatementStoppedByALockedRowPutsTheRowsBeforeItBack) {
  if (GetParam().Alias != "Book" || GetParam().Transaction == Ending::None)
    GTEST_SKIP() << "only a record lock inside a transaction on a file stops these part way";
  for (const char* statement :
       {"UPDATE t SET b = b + 1, m = 'new' WHERE a > 0 ORDER BY a", "DELETE FROM t WHERE a > 0 ORDER BY a"}) {
    SCOPED_TRACE(statement);
    CreateTables();
    const std::vector<std::string> before = CheckedRowsOfT();
    TQDBDatabase other;
    auto locked = OpenThroughOtherConnection(other, "t");
    ASSERT_TRUE(locked->Locate("a", plat::TVariant::FromInteger(3), 0));
    locked->Edit();
    Run("START TRANSACTION");
    {
      ManualClock clock;
      EXPECT_THROW(Run(statement), EQDBEngineError);
    }
    Run(GetParam().Transaction == Ending::Commit ? "COMMIT" : "ROLLBACK");
    locked->Cancel();
    locked.reset();
    other.Close();
    EXPECT_EQ(CheckedRowsOfT(), before);
  }
}

// The ids an undone INSERT drew, the failing row's too, stay drawn, except where the
// cancelled batch takes the statement back (a file outside a transaction): the next
// row's id shows which.
TEST_P(RowFailure, TheIdsAnUndoneInsertDrewStayDrawnUnlessItsBatchIsCancelled) {
  CreateTables();
  const Ending ending = GetParam().Transaction;
  const bool onFile = GetParam().Alias == "Book";
  if (ending != Ending::None) Run("START TRANSACTION");
  EXPECT_THROW(Run("INSERT INTO t (a, b, k) VALUES (4, 40, 400), (5, 50, 500), (1, 60, 600)"), plat::Exception);
  Run("INSERT INTO t (a, b, k) VALUES (7, 70, 700)");
  if (ending == Ending::Commit) Run("COMMIT");
  if (ending == Ending::Rollback) Run("ROLLBACK");
  std::vector<std::string> expected = {"1", "2", "3"};
  if (!onFile || ending != Ending::Rollback) expected.push_back(onFile && ending == Ending::None ? "4" : "7");
  auto table = NewTable("t");
  table->Open();
  std::vector<std::string> ids;
  for (; !table->Eof(); table->Next()) ids.push_back(table->FieldByName("id")->AsString());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, expected);
}

class RowFailureOnFile : public RowFailure {};
INSTANTIATE_TEST_SUITE_P(File, RowFailureOnFile, ::testing::Values(Place{"Book", Ending::None}));

// The primary key already holds the third row's key: the file keeps none of the rows
// before it, also once opened again.
TEST_P(RowFailureOnFile, APrimaryKeyViolationKeepsNoRowAfterReopening) {
  Run("DROP TABLE u; CREATE TABLE u (id INTEGER NOT NULL, v VARCHAR(5), PRIMARY KEY (id));"
      "INSERT INTO u VALUES (1, 'a'), (5, 'e')");
  EXPECT_EQ(MessageOf<EQDBEngineError>([&] { Run("INSERT INTO u VALUES (2, 'b'), (3, 'c'), (5, 'dup'), (4, 'd')"); }),
            "Quillstore Engine Error # -8 Primary Key constraint 'C_PK$id' violated. Duplicate found. - Native error: "
            "30319");
  ReopenFile(nullptr);
  auto table = NewTable("u");
  table->Open();
  std::vector<std::string> ids;
  for (; !table->Eof(); table->Next()) ids.push_back(table->FieldByName("id")->AsString());
  table.reset();
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "5"}));
  Run("DROP TABLE u");
}

// The file refuses every write from the Nth on (a full disk), for each N that INSERT
// VALUES makes outside a transaction. A commit that failed part-way leaves the file
// marked for repair, which its next opening asks for; otherwise the file holds none of
// the statement's rows, in memory and in the file, and every index reads them.
TEST_P(RowFailureOnFile, AFullDiskLeavesNothingOfTheInsert) {
  const std::string insert = "INSERT INTO t (a, b, k) VALUES (4, 40, 400), (5, 50, 500), (6, 60, 600)";
  const std::vector<std::string> before = {"1|10|100", "2|20|200", "3|30|300"};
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
    // The disk stays full, so a commit that failed after its first write to the file
    // cannot be undone here (30614, outcome unknown): until the file is opened again,
    // this process shows the rows from before or the whole statement, or refuses the
    // read (10026) where the file holds a part of it. The file opened again has its
    // journal played back and holds none of the statement.
    std::vector<std::string> after = before;
    for (const char* row : {"4|40|400", "5|50|500", "6|60|600"}) after.push_back(row);
    if (seen != std::vector<std::string>{"unreadable"}) {
      EXPECT_TRUE(seen == before || seen == after);
    }
    EXPECT_EQ(RowsOfTByIndex("ua"), before);
    EXPECT_EQ(RowsOfTByIndex("ik"), before);
    EXPECT_EQ(RowsOfTByIndex(""), before);
  }
  EXPECT_LT(markedForRepair, writes);
  ReopenFile(&original);
}


// Inside a transaction on a file, an UPDATE that replaced large BLOB values and then
// failed at a later row's unique key puts the old values back: after COMMIT, and in the
// file opened again, every row holds its BLOB as before.
TEST_P(RowFailureOnFile, AnUndoneUpdateKeepsTheLargeBLOBsItReplaced) {
  const std::string big1(70000, 'a'), big2(90000, 'b'), big3(50000, 'c'), repl(80000, 'z');
  Run("DROP TABLE w; CREATE TABLE w (id INTEGER NOT NULL, u INTEGER, m MEMO, UNIQUE INDEX uu (u))");
  Run("INSERT INTO w VALUES (1, 1, '" + big1 + "'), (2, 2, '" + big2 + "'), (3, 3, '" + big3 + "')");
  auto bodies = [&] {
    std::vector<std::string> out;
    auto table = NewTable("w");
    table->Open();
    for (; !table->Eof(); table->Next())
      out.push_back(table->FieldByName("id")->AsString() + ":" + table->FieldByName("m")->AsString());
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> before = bodies();
  for (const char* ending : {"COMMIT", "ROLLBACK"}) {
    SCOPED_TRACE(ending);
    Run("START TRANSACTION");
    EXPECT_THROW(Run("UPDATE w SET m = '" + repl + "', u = CASE WHEN id = 3 THEN 11 ELSE u + 10 END ORDER BY id"),
                 plat::Exception);
    Run(ending);
    EXPECT_EQ(bodies(), before);
    ReopenFile(nullptr);
    EXPECT_EQ(bodies(), before);
  }
  Run("INSERT INTO w VALUES (4, 4, '" + repl + "')");
  ReopenFile(nullptr);
  std::vector<std::string> after = before;
  after.push_back("4:" + repl);
  EXPECT_EQ(bodies(), after);
  Run("DROP TABLE w");
}

}  // namespace
}  // namespace qdb::test
