// A processor run again on the same text (as a prepared query runs it): an INSERT, or
// a one-table query (its result live or a copy), whose parameters stand only for
// values is parsed once and
// takes each run's values; any other use of a parameter, a value of another type or
// nullness, or a new text parses again (a query also when its table's definition
// changed). Whatever the table went through between two runs (altered, dropped, created
// anew, here or in another process), each run sees it as it is then, and leaves no
// table open or locked.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/components/table/QDBTable.h"
#include "engine/sql/statements/QDBSQLCommand.h"
#include "engine/storage/disktables/QDBDiskDatabaseData.h"
#include "engine/storage/locks/QDBDatabaseTableLockManager.h"
#include "platform/rtl/VariantConvert.h"
#include "tests/engine/sql/statements/QueryFixture.h"
#include "tests/engine/sql/statements/SelectFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ErrorMessage.h"

namespace qdb::test {
namespace {

constexpr const char16_t* kInsert = u"INSERT INTO t (a, b) VALUES (:a, :b)";

// The file at Path shared with the parent under the alias "Other".
void OpenAsOther(TQDBDatabase& Database, const std::string& Path) {
  Database.SetDatabaseName("Other");
  Database.SetDatabaseFileName(Path);
  Database.MultiUser = true;
  Database.Open();
}

// Runs Text on the file at args[0] through a database component of its own (the table
// structure changed by another process).
QDB_CHILD_SCENARIO(RunStatementOnFile) {
  InitializeEngine();
  {
    TQDBDatabase database;
    OpenAsOther(database, args.at(0));
    TQueryDouble query;
    query.SetDatabaseName("Other");
    query.SetDBFlag(2, true);
    TQDBLocalSQLProcessor processor(query);
    processor.PrepareStatement(plat::AnsiToWide(args.at(1)));
    processor.ExecuteQuery();
    query.SetDBFlag(2, false);
  }
  FinalizeEngine();
  return 0;
}

// Opens table t of the file at args[0] exclusively through a database component of
// its own and tells "opened" or the error's message; with args[1] "hold" it keeps the
// table open until the parent writes a line.
QDB_CHILD_SCENARIO(OpenTableExclusively) {
  InitializeEngine();
  std::string outcome = "opened";
  {
    TQDBDatabase database;
    OpenAsOther(database, args.at(0));
    TQDBTable table;
    table.SetDatabaseName("Other");
    table.SetTableName("t");
    table.SetExclusive(true);
    try {
      table.Open();
    } catch (const plat::Exception& e) {
      outcome = e.Message();
    }
    std::cout << outcome << std::endl;
    if (args.size() > 1 && args[1] == "hold") {
      std::string line;
      std::getline(std::cin, line);
    }
  }
  FinalizeEngine();
  return 0;
}

class PreparedRuns : public SelectTest {
protected:
  void TearDown() override {
    Processor.reset();
    try {
      Run("DROP TABLE t");
    } catch (const EQDBException&) {
      // A case that dropped the table leaves nothing to drop.
    }
    SelectTest::TearDown();
  }
  // The table t and the kept processor with its parameters a and b.
  void CreateTableAndProcessor() {
    Run("CREATE TABLE t (a INTEGER, b VARCHAR(10), UNIQUE INDEX ua (a))");
    Processor = std::make_unique<TQDBLocalSQLProcessor>(*Query);
    for (const char16_t* name : {u"a", u"b"}) Processor->SQLParams().AddCreated().Name = name;
  }

  TQDBSQLParam& Param(int Index) { return Processor->SQLParams().Items(Index); }
  // Runs Text on the kept processor with a = A and b = B; the statements parsed for it.
  std::int64_t RunWith(const char16_t* Text, int A, const std::string& B) {
    Param(0).SetAsInteger(A);
    Param(1).SetAsAnsiString(B);
    return RunKept(Text);
  }
  std::int64_t RunKept(const char16_t* Text) {
    const std::int64_t before = TQDBSQLCommand::ParseCount();
    Processor->PrepareStatement(Text);
    Processor->ExecuteQuery();
    return TQDBSQLCommand::ParseCount() - before;
  }
  // Every row of Table as "a|b", sorted.
  std::vector<std::string> SortedRows(const std::string& Table = "t") {
    std::vector<std::string> rows = Rows("SELECT a, b FROM " + Table);
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // The message kInsert fails with in a processor of its own.
  std::string FirstRunMessage() {
    return MessageOf<plat::Exception>([&] { Run("INSERT INTO t (a, b) VALUES (0, 'zero')"); });
  }
  // The table locks this process's connection holds.
  std::size_t HeldLocks() {
    TQDBLocalSession& session = *FDatabase->Handle();
    auto& database = static_cast<TQDBDiskDatabaseData&>(*session.DatabaseData());
    return database.TableLockManager()->SessionLocks(session.SessionID).Items().size();
  }
  // No cursor of this process holds t open or locked: an exclusive open succeeds.
  void ExpectTableFree() {
    auto table = NewTable("t");
    table->SetExclusive(true);
    EXPECT_NO_THROW(table->Open());
  }

  // Another process opens the table exclusively between two runs of KeptRun; while it
  // holds the table, KeptRun is refused with the message a first run gets (FirstRun),
  // after the same tries; once it lets go, the table is the caller's again. The
  // refusal's message.
  std::string ExpectExclusiveOpensBetweenRuns(const std::function<void()>& KeptRun,
                                              const std::function<std::string()>& FirstRun) {
    ChildProcess child = ChildProcess::Start("OpenTableExclusively", {Path});
    EXPECT_EQ(child.ReadLine(), "opened");
    EXPECT_EQ(child.Wait(), 0);
    ChildProcess holder = ChildProcess::Start("OpenTableExclusively", {Path, "hold"});
    EXPECT_EQ(holder.ReadLine(), "opened");
    const std::string refused = MessageOf<plat::Exception>(KeptRun);
    EXPECT_EQ(refused, FirstRun());
    holder.WriteLine("release");
    EXPECT_EQ(holder.Wait(), 0);
    return refused;
  }

  std::unique_ptr<TQDBLocalSQLProcessor> Processor;
};

class PreparedRunTest : public PreparedRuns, public ::testing::WithParamInterface<std::string> {
protected:
  void SetUp() override {
    PreparedRuns::SetUp();
    UseQueryAlias(GetParam());
    CreateTableAndProcessor();
  }
};

INSTANTIATE_TEST_SUITE_P(Places, PreparedRunTest, ::testing::Values("MEMORY", "Book"));

TEST_P(PreparedRunTest, ParsesAnInsertOfParameterValuesOnce) {
  EXPECT_EQ(RunWith(kInsert, 1, "one"), 1);
  for (int a = 2; a <= 5; ++a) {
    EXPECT_EQ(RunWith(kInsert, a, std::string(static_cast<std::size_t>(a), 'x')), 0) << a;
    EXPECT_EQ(Processor->RowsAffected(), 1);
    ExpectTableFree();
  }
  EXPECT_EQ(SortedRows(), (std::vector<std::string>{"1|one", "2|xx", "3|xxx", "4|xxxx", "5|xxxxx"}));
  // Another text is parsed, and so is the first one again after it.
  EXPECT_EQ(RunWith(u"INSERT INTO t (b, a) VALUES (:b, :a)", 6, "six"), 1);
  EXPECT_EQ(RunWith(kInsert, 7, "seven"), 1);
  EXPECT_EQ(RunWith(kInsert, 8, "eight"), 0);
  EXPECT_EQ(SortedRows().size(), 8u);
}

TEST_P(PreparedRunTest, ParsesAgainWhenAValueChangesItsKind) {
  EXPECT_EQ(RunWith(kInsert, 1, "one"), 1);
  // A text value for the integer column: its type decided the parse.
  Param(0).Clear(bftVarchar);
  Param(0).SetAsAnsiString("2");
  Param(1).SetAsAnsiString("two");
  EXPECT_EQ(RunKept(kInsert), 1);
  // A null of the same type, then a number again.
  Param(0).Clear(bftVarchar);
  Param(1).SetAsAnsiString("none");
  EXPECT_EQ(RunKept(kInsert), 1);
  Param(0).Clear(bftSignedInt32);
  EXPECT_EQ(RunWith(kInsert, 3, "three"), 1);
  EXPECT_EQ(RunWith(kInsert, 4, "four"), 0);
  EXPECT_EQ(SortedRows(), (std::vector<std::string>{"1|one", "2|two", "3|three", "4|four", "null|none"}));
}

TEST_P(PreparedRunTest, ParsesEveryRunWhenAParameterIsMoreThanAValue) {
  Run("CREATE TABLE u (a INTEGER, b VARCHAR(10))");
  const std::vector<const char16_t*> texts = {
      u"INSERT INTO :b (a) VALUES (:a)",          // the table's name
      u"INSERT INTO t (a, b) VALUES (:a + 1, :b)",  // part of an expression
      u"INSERT INTO t (a) SELECT :a FROM u",       // the SELECT form
  };
  for (const char16_t* text : texts) {
    EXPECT_GT(RunWith(text, 10, "u"), 0) << plat::WideToAnsi(text);
    EXPECT_GT(RunWith(text, 20, "t"), 0) << plat::WideToAnsi(text);
    EXPECT_EQ(Processor->RowsAffected(), 1) << plat::WideToAnsi(text);
    Run("DELETE FROM t");
  }
  EXPECT_EQ(SortedRows("u"), (std::vector<std::string>{"10|null"}));
  Run("DROP TABLE u");
}

TEST_P(PreparedRunTest, AFailingRunLeavesTheNextOneWhole) {
  EXPECT_EQ(RunWith(kInsert, 1, "one"), 1);
  Param(0).SetAsInteger(1);
  EXPECT_THROW(Processor->ExecuteQuery(), plat::Exception);
  ExpectTableFree();
  EXPECT_EQ(RunWith(kInsert, 2, "two"), 0);
  EXPECT_EQ(Processor->RowsAffected(), 1);
  EXPECT_EQ(SortedRows(), (std::vector<std::string>{"1|one", "2|two"}));
}

TEST_P(PreparedRunTest, EachRunSeesTheTableAsItIsThen) {
  EXPECT_EQ(RunWith(kInsert, 1, "one"), 1);
  // A column added in front and the text's columns moved.
  Run("ALTER TABLE t ADD (c INTEGER)");
  EXPECT_EQ(RunWith(kInsert, 2, "two"), 0);
  EXPECT_EQ(SortedRows(), (std::vector<std::string>{"1|one", "2|two"}));
  // Dropped: the run fails as a first run would, and leaves the kept parse.
  Run("DROP TABLE t");
  EXPECT_EQ(MessageOf<plat::Exception>([&] { RunWith(kInsert, 3, "three"); }), FirstRunMessage());
  // Made anew with other columns in another order.
  Run("CREATE TABLE t (b VARCHAR(20), x INTEGER, a LARGEINT)");
  EXPECT_EQ(RunWith(kInsert, 4, "four"), 0);
  EXPECT_EQ(SortedRows(), (std::vector<std::string>{"4|four"}));
  // Made anew without the column b.
  Run("DROP TABLE t");
  Run("CREATE TABLE t (a INTEGER)");
  const std::string message = FirstRunMessage();
  EXPECT_NE(message, "");
  EXPECT_EQ(MessageOf<plat::Exception>([&] { RunWith(kInsert, 5, "five"); }), message);
  ExpectTableFree();
}

TEST_F(PreparedRuns, SeesAStructureChangedByAnotherProcess) {
  UseQueryAlias("Book", true);
  CreateTableAndProcessor();
  EXPECT_EQ(RunWith(kInsert, 1, "one"), 1);
  const std::vector<std::string> changes = {
      "ALTER TABLE t ADD (c INTEGER)",
      "DROP TABLE t; CREATE TABLE t (c INTEGER, b VARCHAR(30), a LARGEINT)",
  };
  int a = 2;
  for (const std::string& change : changes) {
    ChildProcess child = ChildProcess::Start("RunStatementOnFile", {Path, change});
    ASSERT_EQ(child.Wait(), 0) << change;
    EXPECT_EQ(RunWith(kInsert, a, "v" + std::to_string(a)), 0) << change;
    ++a;
  }
  EXPECT_EQ(SortedRows(), (std::vector<std::string>{"3|v3"}));
  ChildProcess child = ChildProcess::Start("RunStatementOnFile", {Path, "DROP TABLE t; CREATE TABLE t (a INTEGER)"});
  ASSERT_EQ(child.Wait(), 0);
  const std::string message = FirstRunMessage();
  EXPECT_NE(message, "");
  EXPECT_EQ(MessageOf<plat::Exception>([&] { RunWith(kInsert, 9, "nine"); }), message);
}

TEST_F(PreparedRuns, AnIdleKeptStatementLeavesTheTableToOthers) {
  UseQueryAlias("Book", true);
  CreateTableAndProcessor();
  EXPECT_EQ(RunWith(kInsert, 1, "one"), 1);
  EXPECT_EQ(RunWith(kInsert, 2, "two"), 0);
  EXPECT_EQ(HeldLocks(), 0u);
  const std::string refused =
      ExpectExclusiveOpensBetweenRuns([&] { RunWith(kInsert, 20, "twenty"); }, [&] { return FirstRunMessage(); });
  EXPECT_EQ(refused, "Cannot open table 't'. Table is locked - Native error: 20209");
  EXPECT_EQ(RunWith(kInsert, 21, "twenty-one"), 0);
  EXPECT_EQ(HeldLocks(), 0u);
  Run("DELETE FROM t WHERE a = 21");
  // This process drops it, renames it, empties it and makes it anew between runs.
  const std::vector<std::string> changes = {
      "DROP TABLE t; CREATE TABLE t (b VARCHAR(10), a INTEGER)",
      "RENAME TABLE t TO t2; CREATE TABLE t (a SMALLINT, b VARCHAR(10))",
      "TRUNCATE TABLE t",
      "ALTER TABLE t DROP (b); ALTER TABLE t ADD (b VARCHAR(5))",
  };
  int a = 3;
  for (const std::string& change : changes) {
    Run(change);
    EXPECT_EQ(RunWith(kInsert, a, "v" + std::to_string(a)), 0) << change;
    EXPECT_EQ(SortedRows(), (std::vector<std::string>{std::to_string(a) + "|v" + std::to_string(a)})) << change;
    Run("DELETE FROM t");
    ++a;
  }
  ExpectTableFree();
  Run("DROP TABLE t2");
}

TEST_F(PreparedRuns, ATableOpenedAgainSeesAnotherProcesssIndexAndRows) {
  UseQueryAlias("Book", true);
  CreateTableAndProcessor();
  EXPECT_EQ(RunWith(kInsert, 1, "one"), 1);
  // A unique index added elsewhere holds for the next run here, and rows added
  // elsewhere are counted.
  ChildProcess child = ChildProcess::Start(
      "RunStatementOnFile", {Path, "INSERT INTO t (a, b) VALUES (2, 'two'); CREATE UNIQUE INDEX ub ON t (b)"});
  ASSERT_EQ(child.Wait(), 0);
  EXPECT_EQ(MessageOf<plat::Exception>([&] { RunWith(kInsert, 3, "two"); }),
            MessageOf<plat::Exception>([&] { Run("INSERT INTO t (a, b) VALUES (4, 'two')"); }));
  EXPECT_EQ(RunWith(kInsert, 5, "five"), 0);
  EXPECT_EQ(SortedRows(), (std::vector<std::string>{"1|one", "2|two", "5|five"}));
}

// Inside a transaction the connection keeps the table's write lock from its first row
// to the commit, as the transaction's rules ask: the kept INSERT's runs add no lock to
// it and leave none of their own, each run sees what this process changed in the
// transaction, and after the commit the next run sees what another process did.
TEST_F(PreparedRuns, RunsInATransactionKeepOnlyItsLockAndSeeEveryChange) {
  UseQueryAlias("Book", true);
  CreateTableAndProcessor();
  Run("START TRANSACTION");
  EXPECT_EQ(RunWith(kInsert, 1, "one"), 1);
  const std::size_t transactionLocks = HeldLocks();
  Run("INSERT INTO t (a, b) VALUES (2, 'two')");
  EXPECT_EQ(HeldLocks(), transactionLocks);
  for (int a = 3; a <= 5; ++a) {
    EXPECT_EQ(RunWith(kInsert, a, "v" + std::to_string(a)), 0) << a;
    EXPECT_EQ(HeldLocks(), transactionLocks) << a;
  }
  // A unique key refused inside the transaction leaves the next run whole.
  EXPECT_EQ(MessageOf<plat::Exception>([&] { RunWith(kInsert, 5, "again"); }),
            MessageOf<plat::Exception>([&] { Run("INSERT INTO t (a, b) VALUES (5, 'again')"); }));
  EXPECT_EQ(RunWith(kInsert, 6, "v6"), 0);
  Run("COMMIT");
  EXPECT_EQ(HeldLocks(), 0u);
  EXPECT_EQ(SortedRows(), (std::vector<std::string>{"1|one", "2|two", "3|v3", "4|v4", "5|v5", "6|v6"}));
  // Made anew by another process once the transaction ended.
  ChildProcess child =
      ChildProcess::Start("RunStatementOnFile", {Path, "DROP TABLE t; CREATE TABLE t (c INTEGER, b VARCHAR(30), a LARGEINT)"});
  ASSERT_EQ(child.Wait(), 0);
  Run("START TRANSACTION");
  for (int a = 7; a <= 8; ++a) EXPECT_EQ(RunWith(kInsert, a, "v" + std::to_string(a)), 0) << a;
  Run("COMMIT");
  EXPECT_EQ(SortedRows(), (std::vector<std::string>{"7|v7", "8|v8"}));
  ExpectTableFree();
}

// The table's counters as a transaction's kept inserts use them: a refused row takes
// no number from the next one, a rollback gives the numbers of its rows back, and the
// next transaction goes on from the numbers another process took meanwhile.
TEST_F(PreparedRuns, TransactionsNumberTheirRowsFromTheCountersAsTheyStand) {
  UseQueryAlias("Book", true);
  CreateTableAndProcessor();
  Run("DROP TABLE t");
  Run("CREATE TABLE t (a INTEGER, b VARCHAR(10), n AUTOINC, UNIQUE INDEX ua (a))");
  const auto numbered = [&] {
    std::vector<std::string> rows = Rows("SELECT a, n FROM t");
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  Run("START TRANSACTION");
  for (int a = 1; a <= 3; ++a) RunWith(kInsert, a, "v");
  EXPECT_THROW(RunWith(kInsert, 3, "again"), plat::Exception);
  RunWith(kInsert, 4, "v");
  EXPECT_EQ(numbered(), (std::vector<std::string>{"1|1", "2|2", "3|3", "4|4"}));
  Run("ROLLBACK");
  Run("START TRANSACTION");
  RunWith(kInsert, 5, "v");
  Run("COMMIT");
  ChildProcess child = ChildProcess::Start("RunStatementOnFile", {Path, "INSERT INTO t (a, b) VALUES (6, 'child')"});
  ASSERT_EQ(child.Wait(), 0);
  Run("START TRANSACTION");
  RunWith(kInsert, 7, "v");
  EXPECT_THROW(RunWith(kInsert, 6, "again"), plat::Exception);
  RunWith(kInsert, 8, "v");
  Run("COMMIT");
  EXPECT_EQ(numbered(), (std::vector<std::string>{"5|1", "6|2", "7|3", "8|4"}));
  EXPECT_EQ(Rows("SELECT LASTAUTOINC(t, n) FROM t WHERE a = 8"), (std::vector<std::string>{"4"}));
}

// A key lookup kept by its processor, its result asked for live (the table itself) or
// not (a copy of its rows): run again on new values without a parse as long as its
// table keeps its definition, and letting the table go once its result is released.
constexpr const char16_t* kLookup = u"SELECT * FROM t WHERE a = :a";
// The statements a query of one block parses: the query expression and the block.
constexpr std::int64_t kQueryParses = 2;

class KeptQueries : public PreparedRuns {
protected:
  // The table t with rows 1|one, 2|two, 3|null and the kept processor, asking for
  // results as live as Live says.
  void CreateFilledTable(bool Live) {
    CreateTableAndProcessor();
    Run("INSERT INTO t (a, b) VALUES (1, 'one'), (2, 'two'), (3, NULL)");
    Processor->SetRequestLive(Live);
  }
  // The rows of Text on the kept processor, read and released as the query component
  // reads and closes them; Parses tells the statements parsed for the run.
  std::vector<std::string> KeptRows(const char16_t* Text, std::int64_t* Parses = nullptr) {
    const std::int64_t before = TQDBSQLCommand::ParseCount();
    Processor->PrepareStatement(Text);
    std::vector<std::string> rows;
    if (TQDBCursor* cursor = Processor->OpenQuery()) {
      cursor->FSettingProjection = true;
      auto view = NewTable("result");
      view->SetExternalHandle(cursor);
      view->Open();
      rows = ReadRows(*view);
    }
    Processor->ReleaseResult();
    if (Parses != nullptr) *Parses = TQDBSQLCommand::ParseCount() - before;
    return rows;
  }
  std::vector<std::string> LookUp(int A, std::int64_t* Parses = nullptr) {
    Param(0).SetAsInteger(A);
    return KeptRows(kLookup, Parses);
  }
  // The rows of kLookup for A in a processor of its own.
  std::vector<std::string> FreshLookUp(int A) { return Rows("SELECT * FROM t WHERE a = " + std::to_string(A)); }
  // The message kLookup fails with in a processor of its own.
  std::string FirstLookUpMessage() {
    return MessageOf<plat::Exception>([&] { Rows("SELECT * FROM t WHERE a = 1"); });
  }
};

// The place of the table, and whether the result is asked for live.
using TKeptQueryCase = std::tuple<std::string, bool>;

class KeptQueryTest : public KeptQueries, public ::testing::WithParamInterface<TKeptQueryCase> {
protected:
  void SetUp() override {
    KeptQueries::SetUp();
    UseQueryAlias(std::get<0>(GetParam()));
    CreateFilledTable(Live());
  }
  // A database file's table is let go between runs and kept; a MEMORY table cannot be,
  // and its statement is parsed again (a query and its query block).
  std::int64_t ParsesOfAnotherRun() const { return OnFile() ? 0 : kQueryParses; }
  bool OnFile() const { return std::get<0>(GetParam()) != "MEMORY"; }
  bool Live() const { return std::get<1>(GetParam()); }
  // The table t again with its three rows.
  void CreateAndFill() {
    Run("CREATE TABLE t (a INTEGER, b VARCHAR(10), UNIQUE INDEX ua (a))");
    Run("INSERT INTO t (a, b) VALUES (1, 'one'), (2, 'two'), (3, NULL)");
  }
  // Change runs without an error; After names what ran before it.
  void ExpectSucceeds(const std::string& Change, const std::string& After) {
    try {
      Run(Change);
    } catch (const plat::Exception& e) {
      ADD_FAILURE() << After << ": " << Change << ": " << e.Message();
    }
  }
};

std::string KeptQueryCaseName(const ::testing::TestParamInfo<TKeptQueryCase>& Info) {
  return std::get<0>(Info.param) + (std::get<1>(Info.param) ? "Live" : "Copied");
}

INSTANTIATE_TEST_SUITE_P(Places, KeptQueryTest,
                         ::testing::Combine(::testing::Values("MEMORY", "Book"), ::testing::Bool()),
                         KeptQueryCaseName);

TEST_P(KeptQueryTest, RunsAgainOnEachValueAndLeavesTheTableFree) {
  std::int64_t parses = 0;
  EXPECT_EQ(LookUp(1, &parses), (std::vector<std::string>{"1|one"}));
  EXPECT_EQ(parses, kQueryParses);
  for (int a : {2, 3, 9, 1}) {
    EXPECT_EQ(LookUp(a, &parses), FreshLookUp(a)) << a;
    EXPECT_EQ(parses, ParsesOfAnotherRun()) << a;
    EXPECT_EQ(Processor->ReadOnly(), !Live()) << a;
    if (OnFile()) {
      EXPECT_EQ(HeldLocks(), 0u) << a;
    }
    ExpectTableFree();
  }
  // A result asked for otherwise than live, or a value of another type, is parsed again.
  Processor->SetRequestLive(!Live());
  EXPECT_EQ(LookUp(2, &parses), (std::vector<std::string>{"2|two"}));
  EXPECT_EQ(parses, kQueryParses);
  Processor->SetRequestLive(Live());
  Param(0).Clear(bftVarchar);
  Param(0).SetAsAnsiString("3");
  EXPECT_EQ(KeptRows(kLookup, &parses), (std::vector<std::string>{"3|null"}));
  EXPECT_EQ(parses, kQueryParses);
}

TEST_P(KeptQueryTest, AParameterBetweenNullAndAValueFindsWhatAFreshStatementFinds) {
  // "= :b" with a null text is parsed as IS NULL; each run gives the rows (and the
  // columns, in the select list's order) a processor of its own gives for the value.
  const char16_t* text = u"SELECT b, a FROM t WHERE b = :b";
  const std::vector<std::pair<bool, std::string>> values = {
      {false, "two"}, {true, ""}, {false, "one"}, {false, "two"}, {true, ""}, {true, ""}, {false, "one"}};
  for (const auto& [null, value] : values) {
    if (null)
      Param(1).Clear(bftVarchar);
    else
      Param(1).SetAsAnsiString(value);
    TQDBLocalSQLProcessor fresh(*Query);
    fresh.SQLParams().AddCreated().Name = u"b";
    fresh.SQLParams().Items(0).Assign(Param(1), true);
    fresh.PrepareStatement(text);
    fresh.SetRequestLive(Live());
    std::vector<std::string> expected;
    if (TQDBCursor* cursor = fresh.OpenQuery()) {
      cursor->FSettingProjection = true;
      auto view = NewTable("result");
      view->SetExternalHandle(cursor);
      view->Open();
      expected = ReadRows(*view);
    }
    EXPECT_EQ(KeptRows(text), expected) << (null ? "null" : value);
    EXPECT_EQ(expected.size(), 1u) << (null ? "null" : value);
  }
}

TEST_P(KeptQueryTest, EachRunHoldsOnlyItsOwnRowsWithTheirBLOBValues) {
  // More rows, fewer, none and more again than the run before, each with its MEMO
  // value (one of them past a page), as a processor of its own finds them.
  Run("CREATE TABLE u (a INTEGER, m MEMO)");
  Run("INSERT INTO u VALUES (1, 'first'), (2, NULL), (3, '" + std::string(70000, 'x') + "'), (4, 'fourth')");
  const char16_t* text = u"SELECT m, a FROM u WHERE a >= :a";
  std::int64_t parses = 0;
  Param(0).SetAsInteger(4);
  EXPECT_EQ(KeptRows(text, &parses), (std::vector<std::string>{"fourth|4"}));
  EXPECT_EQ(parses, kQueryParses);
  for (int a : {1, 3, 9, 2, 4, 1}) {
    Param(0).SetAsInteger(a);
    EXPECT_EQ(KeptRows(text, &parses), Rows("SELECT m, a FROM u WHERE a >= " + std::to_string(a))) << a;
    EXPECT_EQ(parses, ParsesOfAnotherRun()) << a;
  }
  Processor.reset();
  Run("DROP TABLE u");
}

TEST_P(KeptQueryTest, AResultOfManyRowsIsRefilledWholeAfterARollback) {
  // Enough rows that a copied result's records lie beyond its first block of memory.
  std::string values;
  for (int a = 10; a < 3010; ++a)
    values += (a > 10 ? ", (" : "(") + std::to_string(a) + ", 'r" + std::to_string(a % 7) + "')";
  Run("INSERT INTO t (a, b) VALUES " + values);
  const char16_t* text = u"SELECT a, b FROM t WHERE a >= :a";
  const auto expectAsFresh = [&](int A) {
    Param(0).SetAsInteger(A);
    const std::vector<std::string> fresh = Rows("SELECT a, b FROM t WHERE a >= " + std::to_string(A));
    EXPECT_EQ(KeptRows(text), fresh) << A;
    return fresh.size();
  };
  EXPECT_EQ(expectAsFresh(1), 3003u);
  if (OnFile()) {
    Query->Database()->StartTransaction();
    Run("INSERT INTO t (a, b) VALUES (5000, 'gone')");
    EXPECT_EQ(expectAsFresh(2), 3003u);
    Query->Database()->Rollback();
  }
  EXPECT_EQ(expectAsFresh(2), 3002u);
  EXPECT_EQ(expectAsFresh(3000), 10u);
  EXPECT_EQ(expectAsFresh(1), 3003u);
}

TEST_P(KeptQueryTest, EachRunSeesTheTableAsItIsThen) {
  EXPECT_EQ(LookUp(1), (std::vector<std::string>{"1|one"}));
  std::int64_t parses = 0;
  // A column added: the statement is parsed again and shows it.
  Run("ALTER TABLE t ADD (c INTEGER)");
  EXPECT_EQ(LookUp(2, &parses), (std::vector<std::string>{"2|two|null"}));
  EXPECT_EQ(parses, kQueryParses);
  // Dropped: the run fails as a first run would.
  Run("DROP TABLE t");
  EXPECT_EQ(MessageOf<plat::Exception>([&] { LookUp(1); }), FirstLookUpMessage());
  // Made anew with other columns in another order.
  Run("CREATE TABLE t (b VARCHAR(20), a LARGEINT)");
  Run("INSERT INTO t (a, b) VALUES (4, 'four')");
  EXPECT_EQ(LookUp(4), (std::vector<std::string>{"four|4"}));
  EXPECT_EQ(LookUp(4, &parses), (std::vector<std::string>{"four|4"}));
  EXPECT_EQ(parses, ParsesOfAnotherRun());
  ExpectTableFree();
}

// One statement run on the kept processor with parameter values a and b; whether the
// run raises or not is the case's own.
struct TKeptRun {
  int A;
  std::string B;
};

struct TKeptStatementCase {
  const char16_t* Text;
  std::vector<TKeptRun> Runs;
};

// Whatever its runs did (a result read in order or without repeats, a change refused by
// a key, a division by zero or an unknown column), a kept statement holds no table
// between runs: renaming, emptying, dropping a column and dropping the table succeed
// while the processor lives. A temporary index left by DISTINCT or ORDER BY never keeps
// its column from being dropped.
TEST_P(KeptQueryTest, AKeptStatementHoldsNoTableWhateverItsRunsDid) {
  const std::vector<TKeptStatementCase> cases = {
      {u"SELECT DISTINCT b FROM t", {{0, ""}, {0, ""}, {0, ""}}},
      {u"SELECT a FROM t ORDER BY a DESC", {{0, ""}, {0, ""}}},
      {u"SELECT a, b FROM t WHERE a > :a ORDER BY b", {{1, ""}, {0, ""}, {2, ""}}},
      {u"SELECT DISTINCT b FROM t WHERE a <> :a", {{1, ""}, {2, ""}}},
      {u"UPDATE t SET a = :a WHERE b = :b", {{9, "one"}, {2, "one"}, {3, "two"}}},
      {u"UPDATE t SET a = a / 0 WHERE b = :b", {{0, "one"}, {0, "two"}}},
      {u"UPDATE t SET nosuch = :a WHERE b = :b", {{0, "one"}}},
      {u"DELETE FROM t WHERE a = :a", {{1, ""}, {2, ""}}},
      {u"DELETE FROM t WHERE a / 0 = :a", {{1, ""}, {1, ""}}},
      {u"DELETE FROM t WHERE nosuch = :a", {{1, ""}, {1, ""}}},
      {u"INSERT INTO t (a, b) VALUES (:a, :b)", {{5, "five"}, {5, "again"}, {1, "one"}}},
  };
  const std::vector<std::string> changes = {"ALTER TABLE t RENAME TO t2", "ALTER TABLE t2 RENAME TO t",
                                            "TRUNCATE TABLE t", "ALTER TABLE t DROP COLUMN b", "DROP TABLE t"};
  for (const TKeptStatementCase& c : cases) {
    const std::string text = plat::WideToAnsi(c.Text);
    for (const TKeptRun& run : c.Runs) {
      Param(0).SetAsInteger(run.A);
      Param(1).SetAsAnsiString(run.B);
      try {
        KeptRows(c.Text);
      } catch (const plat::Exception&) {
        // A refused run is one of the cases.
      }
    }
    for (const std::string& change : changes) ExpectSucceeds(change, text);
    CreateAndFill();
  }
}

// A query run in a processor of its own leaves no temporary index that keeps a column
// from being dropped.
TEST_P(KeptQueryTest, AFreshQueryLeavesEveryColumnDroppable) {
  for (const char* text : {"SELECT DISTINCT b FROM t", "SELECT b FROM t ORDER BY b", "SELECT a FROM t ORDER BY b DESC"}) {
    EXPECT_EQ(ReadRows(*Open(text, Live()).View).size(), 3u) << text;
    ExpectSucceeds("ALTER TABLE t DROP COLUMN b", text);
    Run("DROP TABLE t");
    CreateAndFill();
  }
}

// A kept query on a file shared with other processes, its result asked for live or not.
class KeptQueryOnFileTest : public KeptQueries, public ::testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    KeptQueries::SetUp();
    UseQueryAlias("Book", true);
    CreateFilledTable(GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(Results, KeptQueryOnFileTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& Info) { return Info.param ? "Live" : "Copied"; });

TEST_P(KeptQueryOnFileTest, SeesAStructureChangedByAnotherProcess) {
  EXPECT_EQ(LookUp(1), (std::vector<std::string>{"1|one"}));
  const std::vector<std::pair<std::string, std::vector<std::string>>> changes = {
      {"ALTER TABLE t ADD (c INTEGER)", {"2|two|null"}},
      {"DROP TABLE t; CREATE TABLE t (c INTEGER, b VARCHAR(30), a LARGEINT); INSERT INTO t (a, b) VALUES (2, 'new')",
       {"null|new|2"}},
      {"INSERT INTO t (a, b, c) VALUES (2, 'more', 7)", {"7|more|2", "null|new|2"}},
  };
  for (const auto& [change, rows] : changes) {
    ChildProcess child = ChildProcess::Start("RunStatementOnFile", {Path, change});
    ASSERT_EQ(child.Wait(), 0) << change;
    std::vector<std::string> found = LookUp(2);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, rows) << change;
  }
  ChildProcess child = ChildProcess::Start("RunStatementOnFile", {Path, "DROP TABLE t"});
  ASSERT_EQ(child.Wait(), 0);
  EXPECT_EQ(MessageOf<plat::Exception>([&] { LookUp(2); }), FirstLookUpMessage());
  Run("CREATE TABLE t (a INTEGER)");
}

TEST_P(KeptQueryOnFileTest, AnIdleKeptQueryLeavesTheTableToOthers) {
  EXPECT_EQ(LookUp(1), (std::vector<std::string>{"1|one"}));
  EXPECT_EQ(LookUp(2), (std::vector<std::string>{"2|two"}));
  EXPECT_EQ(HeldLocks(), 0u);
  const std::string refused = ExpectExclusiveOpensBetweenRuns([&] { LookUp(1); }, [&] { return FirstLookUpMessage(); });
  EXPECT_NE(refused, "");
  EXPECT_EQ(LookUp(1), (std::vector<std::string>{"1|one"}));
  // This process drops, renames, empties and restructures it between runs.
  const std::vector<std::pair<std::string, std::vector<std::string>>> changes = {
      {"DROP TABLE t; CREATE TABLE t (b VARCHAR(10), a INTEGER); INSERT INTO t VALUES ('x', 1)", {"x|1"}},
      {"RENAME TABLE t TO t2; CREATE TABLE t (a SMALLINT, b VARCHAR(10)); INSERT INTO t VALUES (1, 'y')", {"1|y"}},
      {"TRUNCATE TABLE t", {}},
      {"ALTER TABLE t DROP (b); INSERT INTO t VALUES (1)", {"1"}},
  };
  for (const auto& [change, rows] : changes) {
    Run(change);
    EXPECT_EQ(LookUp(1), rows) << change;
    EXPECT_EQ(HeldLocks(), 0u) << change;
  }
  ExpectTableFree();
  Run("DROP TABLE t2");
}

TEST_F(KeptQueries, KeptUpdatesAndDeletesTakeEachRunsValuesAndSeeTheTableAsItIsThen) {
  UseQueryAlias("Book", true);
  CreateFilledTable(true);
  const char16_t* update = u"UPDATE t SET b = :b WHERE a = :a";
  const char16_t* remove = u"DELETE FROM t WHERE a = :a";
  // The statement and its internal query.
  constexpr std::int64_t kChangeParses = 2;
  EXPECT_EQ(RunWith(update, 1, "uno"), kChangeParses);
  EXPECT_EQ(RunWith(update, 2, "dos"), 0);
  EXPECT_EQ(Processor->RowsAffected(), 1);
  EXPECT_EQ(RunWith(update, 9, "nine"), 0);
  EXPECT_EQ(Processor->RowsAffected(), 0);
  EXPECT_EQ(SortedRows(), (std::vector<std::string>{"1|uno", "2|dos", "3|null"}));
  EXPECT_EQ(HeldLocks(), 0u);
  ExpectTableFree();
  // Altered here, then by another process: each next run is parsed anew.
  Run("ALTER TABLE t ADD (c INTEGER)");
  EXPECT_EQ(RunWith(update, 3, "tres"), kChangeParses);
  ChildProcess child = ChildProcess::Start("RunStatementOnFile", {Path, "ALTER TABLE t DROP (c)"});
  ASSERT_EQ(child.Wait(), 0);
  EXPECT_EQ(RunWith(update, 1, "one"), kChangeParses);
  EXPECT_EQ(SortedRows(), (std::vector<std::string>{"1|one", "2|dos", "3|tres"}));
  EXPECT_EQ(RunWith(remove, 1, ""), kChangeParses);
  EXPECT_EQ(RunWith(remove, 2, ""), 0);
  EXPECT_EQ(Processor->RowsAffected(), 1);
  EXPECT_EQ(SortedRows(), (std::vector<std::string>{"3|tres"}));
  ExpectTableFree();
  // Dropped and made anew between runs.
  Run("DROP TABLE t");
  const std::string message = MessageOf<plat::Exception>([&] { RunWith(remove, 3, ""); });
  EXPECT_EQ(message, MessageOf<plat::Exception>([&] { Run("DELETE FROM t WHERE a = 3"); }));
  Run("CREATE TABLE t (b VARCHAR(10), a INTEGER); INSERT INTO t VALUES ('x', 3), ('y', 4)");
  EXPECT_EQ(RunWith(remove, 3, ""), kChangeParses);
  EXPECT_EQ(RunWith(remove, 5, ""), 0);
  EXPECT_EQ(SortedRows(), (std::vector<std::string>{"4|y"}));
  EXPECT_EQ(HeldLocks(), 0u);
  ExpectTableFree();
}

class PreparedQuery : public QueryTest {};

TEST_F(PreparedQuery, ParsesItsInsertOnceWhileItStaysPrepared) {
  UseAlias("Book");
  Exec("CREATE TABLE t (a INTEGER, INDEX ia (a))");
  TQDBQuery& query = NewQuery("INSERT INTO t VALUES (:a)");
  query.Prepare();
  const std::int64_t before = TQDBSQLCommand::ParseCount();
  for (int value : {4, 2, 7}) {
    query.ParamByName("A").SetDataType(plat::ftInteger);
    query.ParamByName("A").SetValue(plat::TVariant::FromInteger(value));
    query.ExecSQL();
    EXPECT_EQ(query.RowsAffected(), 1);
  }
  EXPECT_EQ(TQDBSQLCommand::ParseCount() - before, 1);
  EXPECT_EQ(ValuesOfT(), (std::vector<int>{2, 4, 7}));
}

// The processor keeps the parameter list of the last run: each run fills it with the
// values, types and nulls the parameters have then, and a renamed parameter still binds.
TEST_F(PreparedQuery, EachRunTakesTheParametersAsTheyStandThen) {
  UseAlias("Book");
  Exec("CREATE TABLE t (a INTEGER, b VARCHAR(10), INDEX ia (a))");
  TQDBQuery& query = NewQuery("INSERT INTO t VALUES (:a, :b)");
  query.Prepare();
  const auto setInteger = [](plat::TParam& Param, int Value) {
    Param.SetDataType(plat::ftInteger);
    Param.SetValue(plat::TVariant::FromInteger(Value));
  };
  const auto untypedNull = [](plat::TParam& Param) {
    Param.SetDataType(plat::ftUnknown);
    Param.Clear();
  };
  const std::function<void(plat::TParam&, plat::TParam&)> runs[] = {
      [&](plat::TParam& a, plat::TParam& b) { setInteger(a, 1), b.SetAsString("one"); },
      [&](plat::TParam& a, plat::TParam& b) { setInteger(a, 2), untypedNull(b); },
      [&](plat::TParam& a, plat::TParam& b) { untypedNull(a), b.SetAsString("none"); },
      [&](plat::TParam& a, plat::TParam& b) {
        b.SetName("B");
        setInteger(a, 4), b.SetAsString("four");
      },
      [&](plat::TParam& a, plat::TParam& b) { setInteger(a, 5), b.SetAsWideString(u"пять"); },
  };
  for (const auto& run : runs) {
    run(query.Params()[0], query.Params()[1]);
    query.ExecSQL();
  }
  auto table = NewTable("t");
  table->SetIndexName("ia");
  table->Open();
  std::vector<std::string> rows;
  for (; !table->Eof(); table->Next()) {
    std::string row;
    for (const char* name : {"a", "b"}) {
      plat::TField* field = table->FieldByName(name);
      row += (row.empty() ? "" : "|") + (field->IsNull() ? std::string("NULL") : field->AsString());
    }
    rows.push_back(row);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"NULL|none", "1|one", "2|NULL", "4|four", "5|\xEF\xFF\xF2\xFC"}));
}

TEST_F(PreparedQuery, ParsesItsLookupOnceAndLeavesTheTableFreeWhenClosed) {
  UseAlias("Book");
  Exec("CREATE TABLE t (a INTEGER, b VARCHAR(5), INDEX ia (a))");
  Exec("INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three')");
  for (const bool live : {true, false}) {
    TQDBQuery& query = NewQuery("SELECT * FROM t WHERE a = :a");
    query.SetRequestLive(live);
    query.Prepare();
    const std::int64_t before = TQDBSQLCommand::ParseCount();
    for (int value : {2, 3, 1, 5}) {
      query.ParamByName("A").SetDataType(plat::ftInteger);
      query.ParamByName("A").SetValue(plat::TVariant::FromInteger(value));
      query.Open();
      EXPECT_EQ(query.CanModify(), live) << value;
      std::vector<std::string> found;
      for (; !query.Eof(); query.Next())
        found.push_back(query.FieldByName("a")->AsString() + "|" + query.FieldByName("b")->AsString());
      const std::vector<std::string> expected = {{"1|one"}, {"2|two"}, {"3|three"}};
      EXPECT_EQ(found, value <= 3 ? std::vector<std::string>{expected[value - 1]} : std::vector<std::string>{})
          << live << value;
      query.Close();
      // Closed, the query leaves the table to an exclusive open.
      auto table = NewTable("t");
      table->SetExclusive(true);
      EXPECT_NO_THROW(table->Open()) << live << value;
    }
    EXPECT_EQ(TQDBSQLCommand::ParseCount() - before, kQueryParses) << live;
  }
}

}  // namespace
}  // namespace qdb::test
