// A process killed at a chosen write while it commits a new row: a child inserts
// rows (every other one with a large photo), one commit each, and reports each row
// once its commit returned. Reopened, the file is clean, its journal played back: the
// table holds every reported row with its photo and at most the row in flight, whole,
// and its index agrees with its rows. So it is for a process that reads the table
// beside the child in a shared file and keeps running after its death: its next read
// undoes the cut-off commit, and it never sees a row of it. A child that rewrites the
// photos of every row in one transaction and is killed inside its commit leaves each
// row with its old photo or its new one, every photo readable; one that deletes some
// rows and gives the others new values of a few hundred bytes each, several to a
// page, leaves all of its change or none of it.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "engine/storage/locks/QDBDatabaseTableLockManager.h"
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

// Runs Work(session, cursor on Dishes) in a process of its own on the file, pausing
// before write PauseAt.
template <class Work>
int WithDishes(const std::vector<std::string>& args, Work work, bool MultiUser = false) {
  RegisteredServices services;
  TQDBDiskDatabaseData database;
  database.SetDatabaseName(args.at(0));
  TestSession session;
  session.MultiUser = MultiUser;
  session.Connect(database);
  int result = 0;
  {
    TestCursor dishes(session, "Dishes");
    dishes.Open();
    WriteReporter writes(std::stoi(args.at(1)));
    result = work(session, dishes);
  }
  database.DisconnectSession(session);
  return result;
}

// Inserts rows 1 to Count into Dishes of the file.
int InsertDishes(const std::vector<std::string>& args, TPhotoOf PhotoOf) {
  return WithDishes(args, [&](TestSession&, TestCursor& dishes) {
    for (int number = 1; number <= std::stoi(args.at(2)); ++number) {
      if (!DiskFixture::AddDish(dishes, DishTitle(number), PhotoOf(number))) return 2;
      std::cout << "committed " << number << std::endl;
    }
    return 0;
  });
}

QDB_CHILD_SCENARIO(InsertDishes) { return InsertDishes(args, DishPhoto); }

// Inserts rows 1 to Count into Dishes of a file shared with the parent, each under the
// table's write lock, as a cursor takes it.
QDB_CHILD_SCENARIO(InsertSharedDishes) {
  return WithDishes(
      args,
      [&](TestSession&, TestCursor& dishes) {
        auto& table = DiskFixture::Table(dishes);
        for (int number = 1; number <= std::stoi(args.at(2)); ++number) {
          if (!table.LockTable(dishes.SessionID(), ltRW, kReadLockTryCount, 20, false)) return 3;
          if (!DiskFixture::AddDish(dishes, DishTitle(number), DishPhoto(number))) return 2;
          table.UnlockTable(dishes.SessionID(), ltRW, false);
          std::cout << "committed " << number << std::endl;
        }
        return 0;
      },
      true);
}
QDB_CHILD_SCENARIO(InsertBigDishes) { return InsertDishes(args, BigDishPhoto); }

// Photos of every size class: values that share pages with others, and values of
// pages of their own; the rewrite turns the small ones large and back.
std::string OldPhoto(int Number) {
  return Number % 3 == 0 ? std::string(9000, char('a' + Number)) : std::string(600 + 40 * Number, char('a' + Number));
}
std::string NewPhoto(int Number) {
  return Number % 3 == 1 ? std::string(7000, char('A' + Number)) : std::string(500 + 30 * Number, char('A' + Number));
}
int DishNumber(const std::string& Title) { return std::stoi(Title.substr(Title.find(' ') + 1)); }

// Gives every row of Dishes its new photo in one transaction; reports the commit as
// "committed 1".
QDB_CHILD_SCENARIO(RewriteDishPhotos) {
  return WithDishes(args, [](TestSession& session, TestCursor& dishes) {
    session.StartTransaction();
    dishes.InternalFirst();
    while (dishes.GetRecordBuffer(grmNext) == grrOK) {
      const int number = DishNumber(GetText(dishes, dTitle));
      dishes.Edit([&] { DiskFixture::WritePhoto(dishes, NewPhoto(number)); });
      if (dishes.FErrorCode != 0) return 2;
    }
    session.Commit(false);
    std::cout << "committed 1" << std::endl;
    return 0;
  });
}

// Values of 200 to 2,000 bytes, several to a page. The transaction deletes every third
// row and gives the others new values of other sizes: its commit deletes the values it
// released, on pages of its own journal.
std::string MemoPhoto(int Number) { return std::string(200 + 150 * Number, char('a' + Number)); }
std::string NewMemoPhoto(int Number) { return std::string(2000 - 140 * Number, char('A' + Number)); }
bool DeletedByMemoChange(int Number) { return Number % 3 == 0; }
constexpr int kMemoRows = 12;

QDB_CHILD_SCENARIO(DeleteAndRewriteMemoPhotos) {
  return WithDishes(args, [](TestSession& session, TestCursor& dishes) {
    session.StartTransaction();
    for (int number = 1; number <= kMemoRows; ++number) {
      if (!FindTitle(dishes, DishTitle(number))) return 2;
      if (DeletedByMemoChange(number))
        dishes.InternalDelete();
      else
        dishes.Edit([&] { DiskFixture::WritePhoto(dishes, NewMemoPhoto(number)); });
      if (dishes.FErrorCode != 0) return 2;
    }
    session.Commit(false);
    std::cout << "committed 1" << std::endl;
    return 0;
  });
}

class CrashTest : public ::testing::Test, public DiskFixture {
protected:
  // The child inserts rows with the photos of Scenario, one commit each, and is killed
  // before each write of its last commit in turn (and once after it).
  void KillAtEachWriteOfTheLastCommit(const std::string& Scenario, TPhotoOf PhotoOf);
  // The rows are the Reported ones, or those and the next one, whole.
  static void ExpectReportedRowsAndAtMostTheOneInFlight(const std::vector<Dish>& Rows, std::size_t Reported,
                                                        TPhotoOf PhotoOf);
};

TEST_F(CrashTest, AKilledCommitLosesNoReportedRow) { KillAtEachWriteOfTheLastCommit("InsertDishes", DishPhoto); }

// Each commit takes many pages: the maps and the header counts that the allocations
// changed are written between the commit's marks.
TEST_F(CrashTest, AKilledCommitThatTakesManyPagesLosesNoReportedRow) {
  KillAtEachWriteOfTheLastCommit("InsertBigDishes", BigDishPhoto);
}

TEST_F(CrashTest, AKilledCommitOfRewrittenPhotosLeavesEveryRowWhollyOldOrNew) {
  constexpr int kRows = 12;
  Connect(Session);
  CreateDishes(Session);
  {
    TestCursor& dishes = Open(Session);
    for (int number = 1; number <= kRows; ++number) ASSERT_TRUE(AddDish(dishes, DishTitle(number), OldPhoto(number)));
  }
  DisconnectAll();
  const std::string before = FileBytes(Path);
  const ChildRun full = RunReportingChild("RewriteDishPhotos", Path, -1, 1);
  ASSERT_EQ(full.CommitEnds.size(), 1u);
  for (std::size_t pauseAt = 1; pauseAt <= full.Writes.size() + 1; ++pauseAt) {
    SCOPED_TRACE("killed before write " + std::to_string(pauseAt) + " of " + std::to_string(full.Writes.size()));
    WriteFileBytes(Path, before);
    RunReportingChild("RewriteDishPhotos", Path, int(pauseAt), 1);
    const std::vector<Dish> rows = DishesAfterRepair(*this);
    EXPECT_EQ(rows.size(), std::size_t(kRows));
    for (const Dish& row : rows) {
      const int number = DishNumber(row.Title);
      EXPECT_TRUE(row.Photo == OldPhoto(number) || row.Photo == NewPhoto(number))
          << row.Title << " holds " << row.Photo.size() << " bytes";
    }
    DisconnectAll();
  }
}

// The whole transaction or none of it: the file reopens clean with every row as it
// was, or with the rows deleted gone and the others' new values, each value whole.
TEST_F(CrashTest, AKilledCommitThatDeletesAndRewritesMemoValuesLeavesAllOfItOrNone) {
  std::vector<Dish> before, after;
  for (int number = 1; number <= kMemoRows; ++number) {
    before.push_back({DishTitle(number), MemoPhoto(number)});
    if (!DeletedByMemoChange(number)) after.push_back({DishTitle(number), NewMemoPhoto(number)});
  }
  const auto byTitle = [](std::vector<Dish> Rows) {
    std::sort(Rows.begin(), Rows.end(), [](const Dish& A, const Dish& B) { return A.Title < B.Title; });
    return Rows;
  };
  Connect(Session);
  CreateDishes(Session);
  {
    TestCursor& dishes = Open(Session);
    for (const Dish& row : before) ASSERT_TRUE(AddDish(dishes, row.Title, row.Photo));
  }
  DisconnectAll();
  const std::string start = FileBytes(Path);
  const ChildRun full = RunReportingChild("DeleteAndRewriteMemoPhotos", Path, -1, 1);
  ASSERT_EQ(full.CommitEnds.size(), 1u);
  for (std::size_t pauseAt = 1; pauseAt <= full.Writes.size() + 1; ++pauseAt) {
    SCOPED_TRACE("killed before write " + std::to_string(pauseAt) + " of " + std::to_string(full.Writes.size()));
    WriteFileBytes(Path, start);
    RunReportingChild("DeleteAndRewriteMemoPhotos", Path, int(pauseAt), 1);
    const std::vector<Dish> rows = byTitle(DishesAfterRepair(*this));
    EXPECT_FALSE(Session.RepairNeeded);
    EXPECT_TRUE(rows == byTitle(before) || rows == byTitle(after)) << rows.size() << " rows";
    DisconnectAll();
  }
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
  // The writes of the last insert, the journal's among them.
  const std::size_t first = full.CommitEnds[kRows - 2] + 1, last = full.CommitEnds[kRows - 1];
  for (std::size_t pauseAt = first; pauseAt <= last + 1; ++pauseAt) {
    SCOPED_TRACE("killed before write " + std::to_string(pauseAt));
    WriteFileBytes(Path, fresh);
    const ChildRun run = RunChild(Path, int(pauseAt), kRows + 1);
    ASSERT_TRUE(run.Paused);
    const std::vector<Dish> rows = DishesAfterRepair(*this);
    EXPECT_FALSE(Session.RepairNeeded);
    ExpectReportedRowsAndAtMostTheOneInFlight(rows, run.CommitEnds.size(), PhotoOf);
    DisconnectAll();
  }
}

void CrashTest::ExpectReportedRowsAndAtMostTheOneInFlight(const std::vector<Dish>& Rows, std::size_t Reported,
                                                          TPhotoOf PhotoOf) {
  std::vector<Dish> expected;
  for (std::size_t number = 1; number <= Reported; ++number)
    expected.push_back({DishTitle(int(number)), PhotoOf(int(number))});
  std::vector<Dish> withInFlight = expected;
  withInFlight.push_back({DishTitle(int(Reported) + 1), PhotoOf(int(Reported) + 1)});
  EXPECT_TRUE(Rows == expected || Rows == withInFlight) << Rows.size() << " rows after " << Reported << " reported";
}

TEST_F(CrashTest, AReaderBesideAKilledWriterNeverSeesARowOfItsCutOffCommit) {
  constexpr int kRows = 3;
  Session.MultiUser = true;
  Connect(Session);
  CreateDishes(Session);
  DisconnectAll();
  const std::string fresh = FileBytes(Path);
  const ChildRun full = RunReportingChild("InsertSharedDishes", Path, -1, kRows);
  ASSERT_EQ(full.CommitEnds.size(), std::size_t(kRows));
  const std::size_t first = full.CommitEnds[kRows - 2] + 1, last = full.CommitEnds[kRows - 1];
  for (std::size_t pauseAt = first; pauseAt <= last; ++pauseAt) {
    SCOPED_TRACE("killed before write " + std::to_string(pauseAt));
    WriteFileBytes(Path, fresh);
    Connect(Session);
    TestCursor& reader = Open(Session);
    EXPECT_TRUE(StoredDishes(reader).empty());
    const ChildRun run = RunReportingChild("InsertSharedDishes", Path, int(pauseAt), kRows);
    ASSERT_TRUE(run.Paused);
    ExpectReportedRowsAndAtMostTheOneInFlight(StoredDishes(reader), run.CommitEnds.size(), DishPhoto);
    EXPECT_EQ(StoredHeader(Path).WriteChangesState, kWriteChangesDone);
    const std::vector<Dish> seen = StoredDishes(reader);
    DisconnectAll();
    TestSession later;
    Connect(later);
    EXPECT_FALSE(later.RepairNeeded);
    EXPECT_EQ(StoredDishes(Open(later)), seen);
    Cursors.clear();
    Disconnect(later);
    DisconnectAll();
  }
}

}  // namespace
}  // namespace qdb::test
