// A query over two tables sees another process's transactions whole: while a child
// moves amounts from table A to table B, one transaction a move, the sums of the two
// tables read by one UNION ALL always add up to the total.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "tests/engine/sql/statements/SelectFixture.h"
#include "tests/support/ChildProcess.h"

namespace qdb::test {
namespace {

constexpr int kRowsPerTable = 10;
constexpr int kAmountPerRow = 1000;
constexpr int kTotal = 2 * kRowsPerTable * kAmountPerRow;
constexpr int kQueries = 200;

// Moves random amounts between random rows of A and B of the file (args: path, the file
// whose existence stops it), each move a transaction; prints "moving" after the first
// committed move and the number of committed moves at the end.
QDB_CHILD_SCENARIO(MoveAmounts) {
  InitializeEngine();
  int committed = 0;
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
    std::mt19937 random(7);
    while (!std::filesystem::exists(args.at(1))) {
      const std::string amount = std::to_string(static_cast<int>(random() % 50) - 25);
      const std::string from = std::to_string(random() % kRowsPerTable);
      const std::string to = std::to_string(random() % kRowsPerTable);
      TQDBLocalSQLProcessor processor(query);
      processor.PrepareStatement(plat::AnsiToWide("START TRANSACTION; UPDATE A SET Amount = Amount - " + amount +
                                                  " WHERE id = " + from + "; UPDATE B SET Amount = Amount + " +
                                                  amount + " WHERE id = " + to + "; COMMIT"));
      try {
        processor.ExecuteQuery();
        if (committed++ == 0) std::cout << "moving" << std::endl;
      } catch (const plat::Exception&) {
        if (database.InTransaction()) database.Rollback();
      }
    }
    query.SetDBFlag(2, false);
  }
  FinalizeEngine();
  std::cout << committed << std::endl;
  return 0;
}

class UnionSumProcesses : public SelectTest {};

TEST_F(UnionSumProcesses, TheTwoSumsAlwaysAddUpToTheTotal) {
  UseAlias("Book", true);
  Query = std::make_unique<TQueryDouble>();
  Query->SetDatabaseName("Book");
  Query->SetDBFlag(kRunFlag, true);
  for (const char* table : {"A", "B"}) {
    Run(std::string("CREATE TABLE ") + table + " (id INTEGER, Amount INTEGER, UNIQUE INDEX u" + table + " (id))");
    for (int id = 0; id < kRowsPerTable; ++id)
      Run(std::string("INSERT INTO ") + table + " VALUES (" + std::to_string(id) + ", " +
          std::to_string(kAmountPerRow) + ")");
  }
  const std::string stop = Path + ".stop";
  ChildProcess mover = ChildProcess::Start("MoveAmounts", {Path, stop});
  ASSERT_EQ(mover.ReadLine(std::chrono::seconds(120)), "moving");
  for (int i = 0; i < kQueries; ++i) {
    const std::vector<std::string> sums = Rows("SELECT SUM(Amount) FROM A UNION ALL SELECT SUM(Amount) FROM B");
    ASSERT_EQ(sums.size(), 2u) << "query " << i;
    EXPECT_EQ(std::stoi(sums[0]) + std::stoi(sums[1]), kTotal) << "query " << i << ": " << sums[0] << " + " << sums[1];
  }
  std::ofstream(stop).put('\n');
  EXPECT_GT(std::stoi(mover.ReadLine(std::chrono::seconds(120))), 0);
  EXPECT_EQ(mover.Wait(), 0);
  std::filesystem::remove(stop);
}

}  // namespace
}  // namespace qdb::test
