// Statements from several processes on one multi-user file: counters raised by one
// UPDATE each, half of them inside transactions, end at the sum of the changes each
// process saw committed, and a capped counter stops exactly at its cap; a UNION ALL of
// two sums, read while another process moves amounts between the two tables in
// transactions, always adds up to the total; an UPDATE gives up after its tries while
// another process's open transaction has changed the table; an UPDATE waiting for the
// table in a transaction leaves it to the commit of the transaction it waits for.

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/components/table/QDBTable.h"
#include "engine/storage/tables/QDBCursor.h"
#include "platform/text/CodePage.h"
#include "tests/engine/sql/statements/StatementFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/ManualClock.h"

namespace qdb::test {
namespace {

constexpr int kCounters = 8;
constexpr int kRounds = 500;
constexpr int kCappedId = 100;
constexpr int kCap = 300;

// Runs Text on Query with the parameter ":id"; the rows it changed, or -1 when it failed
// (a transaction it left open is rolled back).
std::int64_t RunCounting(TQDBDataSet& Query, TQDBDatabase& Database, const char16_t* Text, int Id) {
  TQDBLocalSQLProcessor processor(Query);
  TQDBSQLParam& id = processor.SQLParams().AddCreated();
  id.Name = u"id";
  id.SetAsInteger(Id);
  processor.PrepareStatement(Text);
  try {
    processor.ExecuteQuery();
    return processor.RowsAffected();
  } catch (const plat::Exception&) {
    if (Database.InTransaction()) Database.Rollback();
    return -1;
  }
}

// A child's query on the multi-user file Path, between the engine's start and end.
class TChildQuery {
public:
  explicit TChildQuery(const std::string& Path) {
    InitializeEngine();
    Database = std::make_unique<TQDBDatabase>();
    Database->SetDatabaseName("Book");
    Database->SetDatabaseFileName(Path);
    Database->MultiUser = true;
    Database->SilentMode = true;
    Database->Open();
    Query = std::make_unique<TQueryDouble>();
    Query->SetDatabaseName("Book");
    Query->SetDBFlag(TQueryDouble::kRunFlag, true);
  }
  ~TChildQuery() {
    Query->SetDBFlag(TQueryDouble::kRunFlag, false);
    Query.reset();
    Database.reset();
    FinalizeEngine();
  }
  TChildQuery(const TChildQuery&) = delete;
  TChildQuery& operator=(const TChildQuery&) = delete;

  std::unique_ptr<TQDBDatabase> Database;
  std::unique_ptr<TQueryDouble> Query;
};

// Raises random counters of the file (args: path, seed), then the capped one until it
// stays; prints the committed changes of each counter and of the capped one.
QDB_CHILD_SCENARIO(RaiseCounters) {
  {
    TChildQuery child(args.at(0));
    TQueryDouble& query = *child.Query;
    TQDBDatabase& database = *child.Database;
    std::mt19937 random(static_cast<std::uint32_t>(std::stoul(args.at(1))));
    std::vector<std::int64_t> counts(kCounters, 0);
    for (int round = 0; round < kRounds; ++round) {
      const int id = static_cast<int>(random() % kCounters);
      const bool inTransaction = random() % 2 == 0;
      const std::int64_t changed =
          RunCounting(query, database,
                      inTransaction ? u"START TRANSACTION; UPDATE c SET n = n + 1 WHERE id = :id; COMMIT"
                                    : u"UPDATE c SET n = n + 1 WHERE id = :id",
                      id);
      if (changed > 0) counts[static_cast<std::size_t>(id)] += changed;
    }
    std::int64_t capped = 0;
    for (;;) {
      const std::int64_t changed =
          RunCounting(query, database, u"UPDATE c SET n = n + 1 WHERE id = :id AND n < 300", kCappedId);
      if (changed == 0) break;
      if (changed > 0) capped += changed;
    }
    for (std::int64_t count : counts) std::cout << count << ' ';
    std::cout << capped << std::endl;
  }
  return 0;
}

constexpr int kMoves = 150;
constexpr int kSums = 200;
constexpr int kTotal = 2000;

// Moves random amounts from table a to table b (or back) in transactions (args: path,
// seed); prints the count of moves committed.
QDB_CHILD_SCENARIO(MoveAmounts) {
  TChildQuery child(args.at(0));
  std::mt19937 random(static_cast<std::uint32_t>(std::stoul(args.at(1))));
  int committed = 0;
  for (int move = 0; move < kMoves; ++move) {
    const std::string amount = std::to_string(static_cast<int>(random() % 101) - 50);
    const std::string text = "START TRANSACTION; UPDATE a SET Amount = Amount - " + amount +
                             " WHERE id = :id; UPDATE b SET Amount = Amount + " + amount + " WHERE id = :id; COMMIT";
    committed += RunCounting(*child.Query, *child.Database, plat::AnsiToWide(text).c_str(), 1) > 0;
  }
  std::cout << committed << std::endl;
  return 0;
}

// Reads the two sums through one UNION ALL kSums times (args: path); prints the reads
// that gave two rows adding up to kTotal, and the others.
QDB_CHILD_SCENARIO(SumAmounts) {
  TChildQuery child(args.at(0));
  int balanced = 0;
  int other = 0;
  for (int read = 0; read < kSums; ++read) {
    try {
      TQDBLocalSQLProcessor processor(*child.Query);
      processor.PrepareStatement(u"SELECT SUM(Amount) FROM a UNION ALL SELECT SUM(Amount) FROM b");
      TQDBCursor* cursor = processor.OpenQuery();
      cursor->FSettingProjection = true;
      TQDBTable result;
      result.SetDatabaseName("Book");
      result.SetTableName("result");
      result.SetExternalHandle(cursor);
      result.Open();
      std::int64_t sum = 0;
      int rows = 0;
      for (; !result.Eof(); result.Next(), ++rows) sum += result.Fields()[0]->AsLargeInt();
      (rows == 2 && sum == kTotal ? balanced : other) += 1;
    } catch (const plat::Exception& e) {
      std::cerr << e.Message() << std::endl;
      ++other;
    }
  }
  std::cout << balanced << ' ' << other << std::endl;
  return 0;
}

// Changes counter 0 in a transaction it keeps open (args: path), says "held", and
// rolls back when told.
QDB_CHILD_SCENARIO(HoldChangedRow) {
  TChildQuery child(args.at(0));
  TQDBLocalSQLProcessor processor(*child.Query);
  processor.PrepareStatement(u"START TRANSACTION; UPDATE c SET n = 5 WHERE id = 0");
  processor.ExecuteQuery();
  std::cout << "held" << std::endl;
  std::string line;
  std::getline(std::cin, line);
  child.Database->Rollback();
  return 0;
}

// A clock whose first pause tells the parent "waiting" and waits for a line: the process
// stands still at its first refused attempt until the parent lets it go on. Later pauses
// return at once.
class FirstPauseWaitsClock : public ManualClock {
public:
  void Sleep(std::uint32_t Milliseconds) override {
    ManualClock::Sleep(Milliseconds);
    if (Sleeps != 1) return;
    std::cout << "waiting" << std::endl;
    std::string line;
    std::getline(std::cin, line);
  }
};

// Changes counter 0 in a transaction (args: path), says "changed", and commits when
// told, on a clock whose pauses return at once: the commit's tries for the table run
// out at once while anything keeps it out. Says "committed" or the commit's error.
QDB_CHILD_SCENARIO(CommitWhenTold) {
  TChildQuery child(args.at(0));
  ManualClock clock;
  TQDBLocalSQLProcessor change(*child.Query);
  change.PrepareStatement(u"START TRANSACTION; UPDATE c SET n = n + 1 WHERE id = 0");
  change.ExecuteQuery();
  std::cout << "changed" << std::endl;
  std::string line;
  std::getline(std::cin, line);
  try {
    TQDBLocalSQLProcessor commit(*child.Query);
    commit.PrepareStatement(u"COMMIT");
    commit.ExecuteQuery();
    std::cout << "committed" << std::endl;
  } catch (const plat::Exception& e) {
    std::cout << e.Message() << std::endl;
    child.Database->Rollback();
  }
  return 0;
}

// Raises counter 1 in a transaction (args: path), standing still at its first pause;
// prints the rows it changed, or -1.
QDB_CHILD_SCENARIO(RaiseAfterAPause) {
  TChildQuery child(args.at(0));
  FirstPauseWaitsClock clock;
  std::cout << RunCounting(*child.Query, *child.Database,
                           u"START TRANSACTION; UPDATE c SET n = n + 1 WHERE id = :id; COMMIT", 1)
            << std::endl;
  return 0;
}

class UpdateProcesses : public StatementTest {};

TEST_F(UpdateProcesses, CountersEndAtTheSumOfTheCommittedChanges) {
  UseQueryAlias("Book", true);
  Run("CREATE TABLE c (id INTEGER, n INTEGER, UNIQUE INDEX uid (id))");
  for (int id : {0, 1, 2, 3, 4, 5, 6, 7, kCappedId}) Run("INSERT INTO c VALUES (" + std::to_string(id) + ", 0)");
  std::vector<ChildProcess> children;
  for (const char* seed : {"11", "23"}) children.push_back(ChildProcess::Start("RaiseCounters", {Path, seed}));
  std::vector<std::int64_t> expected(kCounters + 1, 0);
  for (ChildProcess& child : children) {
    std::istringstream line(child.ReadLine(std::chrono::seconds(600)));
    for (std::int64_t& sum : expected) {
      std::int64_t count = 0;
      line >> count;
      sum += count;
    }
    EXPECT_EQ(child.Wait(), 0);
  }
  auto table = NewTable("c");
  table->SetIndexName("uid");
  table->Open();
  for (int id = 0; id < kCounters; ++id, table->Next())
    EXPECT_EQ(table->FieldByName("n")->AsLargeInt(), expected[static_cast<std::size_t>(id)]) << "counter " << id;
  EXPECT_EQ(table->FieldByName("n")->AsInteger(), kCap);
  EXPECT_EQ(expected[kCounters], kCap);
}

// The raising process has read the row it changes, under the table's shared lock kept
// for a run of reads, and waits for the table's change lock, which the other process's
// transaction holds; that process's commit needs the table free of shared locks.
TEST_F(UpdateProcesses, AnUpdateWaitingForTheTableLeavesItToTheCommitItWaitsFor) {
  UseQueryAlias("Book", true);
  Run("CREATE TABLE c (id INTEGER, n INTEGER, UNIQUE INDEX uid (id))");
  Run("INSERT INTO c VALUES (0, 0), (1, 0)");
  ChildProcess committer = ChildProcess::Start("CommitWhenTold", {Path});
  ASSERT_EQ(committer.ReadLine(), "changed");
  ChildProcess raiser = ChildProcess::Start("RaiseAfterAPause", {Path});
  ASSERT_EQ(raiser.ReadLine(), "waiting");
  committer.WriteLine("commit");
  EXPECT_EQ(committer.ReadLine(), "committed");
  raiser.WriteLine("go");
  EXPECT_EQ(raiser.ReadLine(), "1");
  EXPECT_EQ(committer.Wait(), 0);
  EXPECT_EQ(raiser.Wait(), 0);
  auto table = NewTable("c");
  table->SetIndexName("uid");
  table->Open();
  for (int id = 0; id < 2; ++id, table->Next()) EXPECT_EQ(table->FieldByName("n")->AsInteger(), 1) << "counter " << id;
}

TEST_F(UpdateProcesses, AUnionOfTwoSumsSeesEveryTransactionWholeOrNotAtAll) {
  UseQueryAlias("Book", true);
  Run("CREATE TABLE a (id INTEGER, Amount INTEGER); CREATE TABLE b (id INTEGER, Amount INTEGER);"
      "INSERT INTO a VALUES (1, 600), (2, 400); INSERT INTO b VALUES (1, 1000)");
  ChildProcess mover = ChildProcess::Start("MoveAmounts", {Path, "7"});
  ChildProcess reader = ChildProcess::Start("SumAmounts", {Path});
  EXPECT_EQ(reader.ReadLine(std::chrono::seconds(600)), std::to_string(kSums) + " 0");
  EXPECT_GT(std::stoi(mover.ReadLine(std::chrono::seconds(600))), 0);
  EXPECT_EQ(reader.Wait(), 0);
  EXPECT_EQ(mover.Wait(), 0);
  std::int64_t total = 0;
  for (const char* name : {"a", "b"}) {
    auto table = NewTable(name);
    table->Open();
    for (; !table->Eof(); table->Next()) total += table->FieldByName("Amount")->AsLargeInt();
  }
  EXPECT_EQ(total, kTotal);
}

TEST_F(UpdateProcesses, AnotherProcesssOpenTransactionMakesUpdateGiveUpAfterItsTries) {
  UseQueryAlias("Book", true);
  Run("CREATE TABLE c (id INTEGER, n INTEGER, UNIQUE INDEX uid (id))");
  Run("INSERT INTO c VALUES (0, 0), (1, 0)");
  ChildProcess holder = ChildProcess::Start("HoldChangedRow", {Path});
  ASSERT_EQ(holder.ReadLine(std::chrono::seconds(120)), "held");
  {
    ManualClock clock;
    EXPECT_EQ(MessageOf<EQDBException>([&] { Run("UPDATE c SET n = n + 1"); }), "Table is locked - Native error: 20223");
    // 1125 tries, 80 ms apart.
    EXPECT_EQ(clock.Now, 1124u * 80u);
  }
  holder.WriteLine("rollback");
  EXPECT_EQ(holder.Wait(), 0);
  EXPECT_EQ(Run("UPDATE c SET n = n + 1")->RowsAffected(), 2);
}

}  // namespace
}  // namespace qdb::test
