// UPDATE from two processes on one multi-user file: counters raised by one statement
// each, half of them inside transactions, end at the sum of the changes each process
// saw committed, and a capped counter stops exactly at its cap.

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "tests/engine/sql/statements/StatementFixture.h"
#include "tests/support/ChildProcess.h"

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

// Raises random counters of the file (args: path, seed), then the capped one until it
// stays; prints the committed changes of each counter and of the capped one.
QDB_CHILD_SCENARIO(RaiseCounters) {
  InitializeEngine();
  {
    TQDBDatabase database;
    database.SetDatabaseName("Book");
    database.SetDatabaseFileName(args.at(0));
    database.MultiUser = true;
    database.SilentMode = true;
    database.Open();
    TQueryDouble query;
    query.SetDatabaseName("Book");
    query.SetDBFlag(2, true);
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
    query.SetDBFlag(2, false);
  }
  FinalizeEngine();
  return 0;
}

class UpdateProcesses : public StatementTest {};

TEST_F(UpdateProcesses, CountersEndAtTheSumOfTheCommittedChanges) {
  UseAlias("Book", true);
  Query = std::make_unique<TQueryDouble>();
  Query->SetDatabaseName("Book");
  Query->SetDBFlag(kRunFlag, true);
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

}  // namespace
}  // namespace qdb::test
