// A process killed at a chosen write while it commits a new row: a child inserts
// rows (every other one with a large photo), one commit each, and reports each row
// once its commit returned. Reopened, the file is clean when the child died before
// the commit's mark 1 or after its mark 2, and asks for repair otherwise; read
// directly or repaired by copying into a new file, the table holds every reported
// row with its photo, and its index agrees with its rows.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "tests/engine/storage/disktables/DiskFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WriteReporter.h"

namespace qdb::test {
namespace {

std::string DishTitle(int Number) { return "Dish " + std::to_string(Number); }
std::string DishPhoto(int Number) {
  return Number % 2 == 0 ? std::string(9000, char('a' + Number)) : "photo " + std::to_string(Number);
}
// A photo of many pages, so that each commit takes many pages and grows the file.
std::string BigDishPhoto(int Number) { return std::string(60000 + 1000 * Number, char('a' + Number)); }

using TPhotoOf = std::string (*)(int);

// Inserts rows 1 to Count into Dishes of the file, pausing before write PauseAt.
int InsertDishes(const std::vector<std::string>& args, TPhotoOf PhotoOf) {
  RegisteredServices services;
  TQDBDiskDatabaseData database;
  database.SetDatabaseName(args.at(0));
  TestSession session;
  session.Connect(database);
  {
    TestCursor dishes(session, "Dishes");
    dishes.Open();
    WriteReporter writes(std::stoi(args.at(1)));
    for (int number = 1; number <= std::stoi(args.at(2)); ++number) {
      if (!DiskFixture::AddDish(dishes, DishTitle(number), PhotoOf(number))) return 2;
      std::cout << "committed " << number << std::endl;
    }
  }
  database.DisconnectSession(session);
  return 0;
}

QDB_CHILD_SCENARIO(InsertDishes) { return InsertDishes(args, DishPhoto); }
QDB_CHILD_SCENARIO(InsertBigDishes) { return InsertDishes(args, BigDishPhoto); }

class CrashTest : public ::testing::Test, public DiskFixture {
protected:
  // The child inserts rows with the photos of Scenario, one commit each, and is killed
  // before each write of its last commit in turn (and once after it).
  void KillAtEachWriteOfTheLastCommit(const std::string& Scenario, TPhotoOf PhotoOf);
};

TEST_F(CrashTest, AKilledCommitLosesNoReportedRow) { KillAtEachWriteOfTheLastCommit("InsertDishes", DishPhoto); }

// Each commit takes many pages: the maps and the header counts that the allocations
// changed are written between the commit's marks.
TEST_F(CrashTest, AKilledCommitThatTakesManyPagesLosesNoReportedRow) {
  KillAtEachWriteOfTheLastCommit("InsertBigDishes", BigDishPhoto);
}

void CrashTest::KillAtEachWriteOfTheLastCommit(const std::string& Scenario, TPhotoOf PhotoOf) {
  constexpr int kRows = 4;
  const auto RunChild = [&](const std::string& Path, int PauseAt, int Count) {
    return RunReportingChild(Scenario, Path, PauseAt, Count);
  };
  Connect(Session);
  CreateDishes(Session);
  DisconnectAll();
  const std::string fresh = FileBytes(Path);
  const ChildRun full = RunChild(Path, -1, kRows);
  ASSERT_EQ(full.CommitEnds.size(), std::size_t(kRows));
  // The writes of the last insert, and where the header marks of its commit lie among
  // them: the header sits at the start of the file and is written as pages are taken
  // too, but the commit's mark 1 and mark 2 are its last two writes of it.
  const std::size_t first = full.CommitEnds[kRows - 2] + 1, last = full.CommitEnds[kRows - 1];
  std::vector<std::size_t> marks;
  for (std::size_t write = first; write <= last; ++write)
    if (full.Writes[write - 1] == 0) marks.push_back(write);
  ASSERT_GE(marks.size(), 2u);
  for (std::size_t pauseAt = first; pauseAt <= last + 1; ++pauseAt) {
    SCOPED_TRACE("killed before write " + std::to_string(pauseAt));
    WriteFileBytes(Path, fresh);
    const ChildRun run = RunChild(Path, int(pauseAt), kRows + 1);
    ASSERT_TRUE(run.Paused);
    const bool clean = pauseAt <= marks[marks.size() - 2] || pauseAt > marks.back();
    const std::vector<Dish> rows = DishesAfterRepair(*this);
    EXPECT_EQ(Session.RepairNeeded, !clean);
    for (std::size_t number = 1; number <= run.CommitEnds.size(); ++number) {
      const Dish reported{DishTitle(int(number)), PhotoOf(int(number))};
      EXPECT_TRUE(std::find(rows.begin(), rows.end(), reported) != rows.end()) << reported.Title;
    }
    DisconnectAll();
  }
}

}  // namespace
}  // namespace qdb::test
