// UPDATE and DELETE on MEMORY and on a database file: the rows they change and count,
// values computed from the row being changed, each row changed once, malformed
// statements, and what a failing row leaves inside and outside a transaction.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/components/errors/QDBEngineError.h"
#include "engine/foundation/memory/QDBException.h"
#include "tests/engine/sql/statements/StatementFixture.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/FileFaults.h"
#include "tests/support/JournalCalls.h"
#include "tests/support/ManualClock.h"

namespace qdb::test {
namespace {

// Runs UPDATE and DELETE on a three-row table and checks the affected count and the rows left.
// Tests call CreateRows for a fresh t and read it back through CheckedRows, which compares both
// indexes with the physical order, so a change that reaches the records but not an index shows up.
// One fixture runs on MEMORY and on a file; a second derives from it for the file alone and adds
// transactions, a second connection, failing writes and counted syncs. A third covers temporary
// tables, where both statements are refused.
struct ChangeCase {
  std::string Statement;
  std::int64_t RowsAffected;
  // Every row as "a|b|k" in the order of a.
  std::vector<std::string> Rows;
};

class UpdateDeleteTest : public StatementTest, public ::testing::WithParamInterface<std::string> {
protected:
  void SetUp() override {
    StatementTest::SetUp();
    UseQueryAlias(GetParam());
    // Dropping a table that doesn't exist has to pass quietly: some tests drop t themselves, and
    // TearDown then drops it again.
    Run("DROP TABLE t");
  }
  void TearDown() override {
    // A test that stops halfway may leave its transaction open, so that is rolled back before the
    // table is dropped.
    if (Query->Database() != nullptr && Query->Database()->InTransaction()) Query->Database()->Rollback();
    Run("DROP TABLE t");
    StatementTest::TearDown();
  }
  // Rows (a, b, k) = (1, 10, 100), (2, 20, 200), (3, 30, 300); a unique index on a and
  // one on k.
  void CreateRows() {
    // Only ua refuses duplicates. ik accepts equal keys, which the case k = k * 2 relies on: row 1
    // gets k = 200 beside row 2. The unique a and the MAXVALUE of k are the two ways in which
    // later tests make a row fail.
    Run("CREATE TABLE t (a INTEGER, b INTEGER, k INTEGER MAXVALUE 1000, UNIQUE INDEX ua (a), INDEX ik (k)); "
        "INSERT INTO t VALUES (1, 10, 100), (2, 20, 200), (3, 30, 300)");
  }
  std::vector<std::string> Rows(const std::string& Index = "ua") { return RowsOfTByIndex(Index); }
  // The rows as every index and the physical order read them: all must agree.
  std::vector<std::string> CheckedRows() {
    // The rows read through ua are the reference for the other two reads. The checks don't stop
    // the test, so the caller still compares the rows with its own expectation.
    const std::vector<std::string> rows = Rows();
    EXPECT_EQ(Rows(""), rows);
    EXPECT_EQ(Rows("ik"), rows);
    return rows;
  }
  bool OnFile() const { return GetParam() == "Book"; }
};

INSTANTIATE_TEST_SUITE_P(Places, UpdateDeleteTest, ::testing::Values("MEMORY", "Book"));

TEST_P(UpdateDeleteTest, ChangesAndCountsTheRowsSelected) {
  // A null reads back as an empty field, as in "1||100". A SET column may carry the table name, as
  // t.b does, and an alias works in the condition. Statements that match no row succeed with a
  // count of 0.
  const std::vector<ChangeCase> cases = {
      {"UPDATE t SET b = b + a WHERE a >= 2", 2, {"1|10|100", "2|22|200", "3|33|300"}},
      {"UPDATE t SET t.b = 5, k = k * 2 WHERE a = 1", 1, {"1|5|200", "2|20|200", "3|30|300"}},
      {"UPDATE t x SET b = 0 WHERE x.a = 3", 1, {"1|10|100", "2|20|200", "3|0|300"}},
      {"UPDATE t SET b = NULL WHERE a > 5", 0, {"1|10|100", "2|20|200", "3|30|300"}},
      {"UPDATE t SET b = NULL", 3, {"1||100", "2||200", "3||300"}},
      {"DELETE FROM t WHERE a = 2", 1, {"1|10|100", "3|30|300"}},
      {"DELETE FROM t x WHERE x.b > 15", 2, {"1|10|100"}},
      {"DELETE FROM t WHERE a > 5", 0, {"1|10|100", "2|20|200", "3|30|300"}},
      {"DELETE FROM t", 3, {}},
  };
  for (const ChangeCase& c : cases) {
    CreateRows();
    EXPECT_EQ(Run(c.Statement)->RowsAffected(), c.RowsAffected) << c.Statement;
    EXPECT_EQ(CheckedRows(), c.Rows) << c.Statement;
    // Dropped here so that CreateRows can create t again for the next case.
    Run("DROP TABLE t");
  }
}

TEST_P(UpdateDeleteTest, EveryValueComesFromTheRowAsItWasBeforeTheChange) {
  CreateRows();
  // Both values come from the old row, so a and b swap. If the assignments worked on the row as
  // already changed, b would get the new a and the first row would read 10|10|100.
  Run("UPDATE t SET a = b, b = a");
  EXPECT_EQ(CheckedRows(), (std::vector<std::string>{"10|1|100", "20|2|200", "30|3|300"}));
  // Each row's new key moves it ahead in the index the query walks: still changed once.
  EXPECT_EQ(Run("UPDATE t SET k = k + 100 WHERE k > 0 ORDER BY k")->RowsAffected(), 3);
  EXPECT_EQ(CheckedRows(), (std::vector<std::string>{"10|1|200", "20|2|300", "30|3|400"}));
  // The same check on the unique index: 10 becomes 110 and so moves behind 20 and 30. It still
  // meets a >= 10 there, so a walk that took it again would raise it a second time and the count
  // would exceed 3.
  EXPECT_EQ(Run("UPDATE t SET a = a + 100 WHERE a >= 10 ORDER BY a")->RowsAffected(), 3);
  EXPECT_EQ(CheckedRows(), (std::vector<std::string>{"110|1|200", "120|2|300", "130|3|400"}));
}

TEST_P(UpdateDeleteTest, ParametersReachTheSetValuesAndTheCondition) {
  CreateRows();
  auto processor = std::make_unique<TQDBLocalSQLProcessor>(*Query);
  // The parameters are added before the statement is prepared and are then reached by position, v
  // as 0 and id as 1.
  for (const char16_t* name : {u"v", u"id"}) processor->SQLParams().AddCreated().Name = name;
  processor->SQLParams().Items(0).SetAsInteger(77);
  processor->SQLParams().Items(1).SetAsInteger(2);
  processor->PrepareStatement(u"UPDATE t SET b = :v WHERE a = :id; DELETE FROM t WHERE a = :id - 1");
  processor->ExecuteQuery();
  // The count covers both statements of the text: the UPDATE changes the row with a = 2, and the
  // DELETE removes the one with a = 2 - 1.
  EXPECT_EQ(processor->RowsAffected(), 2);
  EXPECT_EQ(CheckedRows(), (std::vector<std::string>{"2|77|200", "3|30|300"}));
}

TEST_P(UpdateDeleteTest, MalformedStatementsChangeNothing) {
  // A stray word after the table name is read as its alias, so the error points at the token after
  // it: in "UPDATE t a = 1" the '=' stands where SET should be, and in "emp WERE id" the error is
  // at id. A SET column may not be qualified by an alias, though the table's own name is accepted
  // elsewhere. Statements over more than a plain table are reported at column 1, not at the
  // offending part.
  const std::vector<MessageCase> cases = {
      {"UPDATE", "Unexpected end of SQL command found at line 1, column 1 - Native error: 30161"},
      {"UPDATE t a = 1", "Token 'SET' expected, but '=' found at line 1, column 12 - Native error: 30220"},
      {"UPDATE t SET a = 1 b = 2", "Token ',' expected, but 'b' found at line 1, column 20 - Native error: 30222"},
      {"UPDATE t SET a 1", "Token '=' expected, but '1' found at line 1, column 16 - Native error: 30221"},
      {"UPDATE t x SET x.a = 1", "Token '=' expected, but '.' found at line 1, column 17 - Native error: 30221"},
      {"UPDATE t SET a = 1,", "Unexpected end of SQL command found at line 1, column 19 - Native error: 30223"},
      {"UPDATE t SET a = 1 WHERE a = 1 b",
       "End of SQL command expected, but 'b' found at line 1, column 32 - Native error: 20260"},
      {"DELETE FROM emp WERE id = 1",
       "End of SQL command expected, but 'id' found at line 1, column 22 - Native error: 20260"},
      {"DELETE FROM t, t u",
       "UPDATE and DELETE change one plain table: joins, table lists, subqueries, grouping and aggregates are not "
       "allowed. Found at line 1, column 1 - Native error: 20261"},
      {"DELETE FROM t JOIN t u ON t.a = u.a",
       "UPDATE and DELETE change one plain table: joins, table lists, subqueries, grouping and aggregates are not "
       "allowed. Found at line 1, column 1 - Native error: 20261"},
      {"DELETE FROM t WHERE a = 1 GROUP BY a",
       "UPDATE and DELETE change one plain table: joins, table lists, subqueries, grouping and aggregates are not "
       "allowed. Found at line 1, column 1 - Native error: 20261"},
  };
  CreateRows();
  ExpectFailuresLeaveTheFile(cases);
  EXPECT_EQ(CheckedRows(), (std::vector<std::string>{"1|10|100", "2|20|200", "3|30|300"}));
}

// The second selected row (a = 3) fails: a duplicate of the unique key, a value above
// MAXVALUE.
const std::vector<std::string> kFailingAtSecondRow = {
    "UPDATE t SET a = 10 WHERE a >= 2",
    "UPDATE t SET k = k * 4 WHERE a >= 2",
};

TEST_P(UpdateDeleteTest, AFailingRowOutsideATransactionIsNotTriedAgain) {
  ManualClock clock;
  // In the first statement row 2 becomes 10 and row 3 then collides with it; in the second 200 * 4
  // = 800 fits, but 300 * 4 = 1200 exceeds 1000. Each time one row has already been changed when
  // the failure comes.
  for (const std::string& text : kFailingAtSecondRow) {
    CreateRows();
    EXPECT_THROW(Run(text), plat::Exception) << text;
    // The row changed before the failing one is changed back.
    EXPECT_EQ(CheckedRows(), (std::vector<std::string>{"1|10|100", "2|20|200", "3|30|300"})) << text;
    Run("DROP TABLE t");
  }
  // A pause between tries would be counted by the clock, so zero shows that such a failure is
  // reported at once, unlike a locked table.
  EXPECT_EQ(clock.Sleeps, 0);
}

TEST_P(UpdateDeleteTest, TheRowFormRefusesAMalformedColumnList) {
  CreateRows();
  ExpectFailuresLeaveTheFile({
      {"UPDATE t SET (b = 1)", "Token ')' expected, but '=' found at line 1, column 17 - Native error: 30494"},
      {"UPDATE t SET (b) 1", "Token '=' expected, but '1' found at line 1, column 18 - Native error: 30495"},
  });
  EXPECT_EQ(CheckedRows(), (std::vector<std::string>{"1|10|100", "2|20|200", "3|30|300"}));
}

// Tests written for the base fixture are not repeated here: gtest ties a test to the fixture it
// names, and this one needs its own instantiation.
class UpdateDeleteOnFile : public UpdateDeleteTest {};
INSTANTIATE_TEST_SUITE_P(File, UpdateDeleteOnFile, ::testing::Values("Book"));

TEST_P(UpdateDeleteOnFile, InsideATransactionAFailingRowLeavesTheEarlierStatementsForCommit) {
  CreateRows();
  // The transaction outlives this call: the failing UPDATE and the COMMIT below run inside it.
  Run("START TRANSACTION; DELETE FROM t WHERE a = 1");
  // Row 2 is changed to 10 before row 3 fails. Only this statement is undone, so the COMMIT still
  // keeps the DELETE of row 1.
  EXPECT_THROW(Run(kFailingAtSecondRow[0]), plat::Exception);
  Run("COMMIT");
  EXPECT_EQ(CheckedRows(), (std::vector<std::string>{"2|20|200", "3|30|300"}));
  Run("START TRANSACTION; UPDATE t SET b = 0; DELETE FROM t WHERE a = 3; ROLLBACK");
  EXPECT_EQ(CheckedRows(), (std::vector<std::string>{"2|20|200", "3|30|300"}));
}

TEST_P(UpdateDeleteOnFile, ARowLockedByAnotherConnectionsTransactionStopsTheChange) {
  CreateRows();
  TQDBDatabase other;
  auto table = OpenThroughOtherConnection(other, "t");
  other.StartTransaction();
  // The posted edit stays uncommitted, so the other connection holds its lock until the rollback
  // below.
  table->Edit();
  table->FieldByName("b")->SetAsInteger(99);
  table->Post();
  {
    ManualClock clock;
    EXPECT_EQ(MessageOf<EQDBException>([&] { Run("UPDATE t SET b = 1"); }), "Table is locked - Native error: 20223");
    // The clock moves only by the pauses taken: 1125 tries have 1124 gaps of 80 ms, or 89,920 ms,
    // without any real waiting.
    EXPECT_EQ(clock.Now, 1124u * 80u);
    EXPECT_EQ(MessageOf<EQDBException>([&] { Run("DELETE FROM t"); }), "Table is locked - Native error: 20223");
  }
  other.Rollback();
  // The table works through the other connection, so it is released before that connection is
  // closed.
  table.reset();
  other.Close();
  EXPECT_EQ(Run("UPDATE t SET b = 1")->RowsAffected(), 3);
}

TEST_P(UpdateDeleteOnFile, AFailedWriteOfTheBatchLeavesTheRowsAsTheyWere) {
  // INSERT ... SELECT appends in a batch as well.
  const std::vector<std::string> statements = {"UPDATE t SET b = b + 1, k = k + 1", "DELETE FROM t WHERE a >= 2",
                                               "INSERT INTO t SELECT a + 10, b, k FROM t"};
  // The rows are expected in text order, so "11|10|100" comes before "1|10|100": '1' sorts before
  // '|'.
  const std::vector<std::vector<std::string>> after = {
      {"1|11|101", "2|21|201", "3|31|301"},
      {"1|10|100"},
      {"11|10|100", "12|20|200", "13|30|300", "1|10|100", "2|20|200", "3|30|300"}};
  const std::vector<std::string> before = {"1|10|100", "2|20|200", "3|30|300"};
  CreateRows();
  // Buffered changes are flushed first, so the copied bytes hold the table and its three rows.
  // Every later run starts from this copy.
  FDatabase->FlushBuffers();
  const std::string original = FileBytes(Path);
  for (std::size_t s = 0; s < statements.size(); ++s) {
    int writes = 0;
    {
      FileFaults clean;
      Run(statements[s]);
      // A run without faults counts the writes of the statement, and the loop below then fails
      // each of them in turn, one per run.
      writes = clean.Calls(FileFaults::Call::PWrite);
    }
    // With no writes counted the loop would be empty and the test would pass without checking
    // anything.
    ASSERT_GT(writes, 0);
    for (int failing = 1; failing <= writes; ++failing) {
      SCOPED_TRACE(statements[s] + ", write " + std::to_string(failing));
      ReopenFile(&original);
      bool failed = false;
      {
        FileFaults faults;
        // The range starts and ends at the same number, so a single write fails with a full disk
        // and the writes after it go through.
        faults.FailFrom(FileFaults::Call::PWrite, ENOSPC, failing, failing);
        try {
          Run(statements[s]);
        } catch (const plat::Exception&) {
          failed = true;
        }
      }
      // Opened again from the bytes as the statement left them, after the faults have gone out of
      // scope, so the check sees what reached the file and not what was held in memory.
      ReopenFile(nullptr);
      const std::vector<std::string> rows = CheckedRows();
      // A statement that reports its failure changed nothing.
      if (failed) {
        EXPECT_EQ(rows, before);
      } else {
        // A statement may get past a failed write without an error, and then its whole effect must
        // be there.
        EXPECT_EQ(rows, after[s]);
      }
    }
    // The original file is put back so that the fault-free run of the next statement starts from
    // the same rows.
    ReopenFile(&original);
  }
}

// Rows of MEMO values of 200 to 2,000 bytes, many to a BLOB page, deleted or given new
// bodies by one statement: every page the statement's commit overwrites, those whose
// released values its end deletes included, has its original in the journal before
// one sync, and the file is synced as often whether the statement changes one row or
// many. The rows left read back whole, in the file reopened too.
TEST_P(UpdateDeleteOnFile, AStatementOverManyMemoValuesSyncsTheJournalAtMostTwice) {
  constexpr int kRows = 300;
  // The length is 200 plus the remainder of ID * 37 by 1800: ID 1 gives 237 bytes of 'b' and ID
  // 100 gives 300 bytes of 'w'.
  const auto bodyOf = [](int ID) { return std::string(std::size_t(200 + ID * 37 % 1800), char('a' + ID % 26)); };
  const auto nameOf = [](int ID) { return "name " + std::to_string(ID); };
  struct TStatementCase {
    std::string Statement;
    // The row of ID as the statement leaves it: "" when it is deleted.
    std::function<std::string(int ID)> BodyAfter;
  };
  // The same formula fills Val, so this must stay in step with the INSERT below and with the
  // condition Val < 10. As 7 and 100 share no factor, 300 consecutive IDs meet each remainder
  // three times, which makes 30 chosen rows.
  const auto chosen = [](int ID) { return ID * 7 % 100 < 10; };
  const std::vector<TStatementCase> cases = {
      {"DELETE FROM m WHERE Val < 10", [&](int ID) { return chosen(ID) ? "" : bodyOf(ID); }},
      {"UPDATE m SET Body = 'short text' WHERE Val < 10",
       [&](int ID) { return chosen(ID) ? "short text" : bodyOf(ID); }},
      {"UPDATE m SET Body = Name || Body WHERE Val < 10",
       [&](int ID) { return chosen(ID) ? nameOf(ID) + bodyOf(ID) : bodyOf(ID); }},
  };
  const auto rowsOfM = [&] {
    // A new table object is opened on each call, so the same function also works after the file
    // has been reopened. The map is keyed by ID, so the order of reading doesn't matter.
    auto table = NewTable("m");
    table->Open();
    std::map<int, std::string> rows;
    for (; !table->Eof(); table->Next())
      rows[int(table->FieldByName("ID")->AsInteger())] = table->FieldByName("Body")->AsString();
    return rows;
  };
  for (const TStatementCase& c : cases) {
    SCOPED_TRACE(c.Statement);
    Run("DROP TABLE m");
    Run("CREATE TABLE m (ID INTEGER, Name VARCHAR(40), Val INTEGER, Body MEMO, PRIMARY KEY (ID))");
    std::string insert = "INSERT INTO m VALUES ";
    for (int id = 1; id <= kRows; ++id)
      insert += (id > 1 ? ", (" : "(") + std::to_string(id) + ", '" + nameOf(id) + "', " +
                std::to_string(id * 7 % 100) + ", '" + bodyOf(id) + "')";
    Run(insert);
    int oneRowSyncs = 0;
    {
      JournalCalls calls;
      // The baseline for the sync count is a change of one row. Its Val goes from 14 to 114, both
      // outside Val < 10, so the statement under test still finds 30 rows.
      Run("UPDATE m SET Val = Val + 100 WHERE ID = 2");
      oneRowSyncs = calls.OtherSyncs();
    }
    // Counting starts after the baseline's counter has ended, and its results are read before the
    // file is reopened, so they cover this statement alone.
    JournalCalls calls;
    EXPECT_EQ(Run(c.Statement)->RowsAffected(), 30);
    EXPECT_LE(calls.JournalSyncs(), 2);
    EXPECT_EQ(calls.OtherSyncs(), oneRowSyncs);
    std::map<int, std::string> expected;
    for (int id = 1; id <= kRows; ++id)
      if (const std::string body = c.BodyAfter(id); !body.empty()) expected[id] = body;
    EXPECT_TRUE(rowsOfM() == expected);
    ReopenFile(nullptr);
    EXPECT_FALSE(FileAsksForRepair());
    EXPECT_TRUE(rowsOfM() == expected);
  }
  Run("DROP TABLE m");
}

TEST_P(UpdateDeleteOnFile, AFileNameBeforeTheTableChangesTheTableOfThatFile) {
  const std::string other = Dir.File("Other.lrx");
  CreateFile(other);
  const std::string table = "'" + other + "'.x";
  Run("CREATE TABLE " + table + " (a INTEGER); INSERT INTO " + table + " VALUES (1), (2), (3)");
  // The values 2 and 3 become 12 and 13, and the DELETE then takes 12, so 1 and 13 remain in the
  // other file.
  EXPECT_EQ(Run("UPDATE " + table + " SET a = a + 10 WHERE a > 1")->RowsAffected(), 2);
  EXPECT_EQ(Run("DELETE FROM " + table + " WHERE a = 12")->RowsAffected(), 1);
  EXPECT_EQ(ColumnInFile(other, "x", "a"), (std::vector<std::string>{"1", "13"}));
}

class UpdateDeleteOnTemp : public StatementTest {
protected:
  void SetUp() override {
    StatementTest::SetUp();
    UseQueryAlias("TEMP");
  }
};

TEST_F(UpdateDeleteOnTemp, TemporaryTablesRefuseChangesAndDeletesAlike) {
  // INSERT works on a temporary table; only the two changing statements below are refused.
  Run("CREATE TABLE tt (a INTEGER); INSERT INTO tt VALUES (1), (2)");
  EXPECT_THROW(Run("UPDATE tt SET a = 5"), EQDBEngineError);
  EXPECT_THROW(Run("DELETE FROM tt WHERE a = 1"), EQDBEngineError);
  auto table = NewTable("tt");
  table->Open();
  EXPECT_EQ(table->RecordCount(), 2);
  // The open table is released before the DROP.
  table.reset();
  Run("DROP TABLE tt");
}

}  // namespace
}  // namespace qdb::test
