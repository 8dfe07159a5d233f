// Pages of a shared file that a process killed inside its transaction left used (those
// of its uncommitted rows, and those it took ahead) go back to free space at the next
// open that finds no other connection on the file, shared or exclusive, so that killed
// transactions do not grow the file round after round; a session that is alive keeps
// all of its pages.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/storage/disk/QDBDatabaseFreeSpaceManager.h"
#include "engine/storage/system/QDBLockType.h"
#include "tests/engine/storage/disktables/DiskFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ShortPauseClock.h"

namespace qdb::test {
namespace {

constexpr int kRounds = 12;
constexpr int kRowsPerTransaction = 150;
constexpr std::size_t kPhotoSize = 1500;

std::string Photo(int Number) { return std::string(kPhotoSize, char('a' + Number % 26)); }

// A transaction of a multi-user connection (args: path, table, first row number, row
// count) that adds rows with photos and says "held"; the line "commit" commits it and
// says "committed", any other line ends the process with the transaction open.
QDB_CHILD_SCENARIO(HoldUncommittedDishes) {
  ShortPauseClock clock;
  RegisteredServices services;
  TQDBDiskDatabaseData database;
  database.SetDatabaseName(args.at(0));
  TestSession session;
  session.MultiUser = true;
  session.Connect(database);
  bool committed = false;
  {
    TestCursor dishes(session, args.at(1));
    dishes.Open();
    session.StartTransaction();
    if (!DiskFixture::Table(dishes).LockTable(session.SessionID, ltXIRW, 50, 100, false)) return 1;
    const int first = std::stoi(args.at(2));
    for (int i = first; i < first + std::stoi(args.at(3)); ++i)
      if (!DiskFixture::AddDish(dishes, "dish " + std::to_string(i), Photo(i))) return 2;
    std::cout << "held" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    if (line == "commit") {
      session.Commit(false);
      committed = true;
    }
  }
  if (!committed) session.Rollback();
  database.DisconnectSession(session);
  std::cout << (committed ? "committed" : "rolled back") << std::endl;
  return 0;
}

class DeadSessionPages : public ::testing::Test, public DiskFixture {
protected:
  DeadSessionPages() {
    Connect(Session);
    for (const char* name : {"Dishes", "Menus"}) CreateDishes(Session, name);
    DisconnectAll();
  }
  ChildProcess StartHolder(const std::string& Table, int First) {
    ChildProcess holder = ChildProcess::Start(
        "HoldUncommittedDishes", {Path, Table, std::to_string(First), std::to_string(kRowsPerTransaction)});
    EXPECT_EQ(holder.ReadLine(), "held");
    return holder;
  }
  // The pages the file's maps mark used, map pages included.
  std::int32_t UsedPages() {
    std::int32_t used = 0;
    for (std::int32_t pageNo = 0; pageNo < Pages().DBHeader().TotalPageCount; ++pageNo)
      used += Pages().FreeSpaceManager()->GetPageUsageFromPFS(pageNo) ? 1 : 0;
    return used;
  }
  std::vector<Dish> Added(int First, int Count) {
    std::vector<Dish> rows;
    for (int i = First; i < First + Count; ++i) rows.push_back({"dish " + std::to_string(i), Photo(i)});
    return rows;
  }
};

// Each round's holder is killed, and this process opens the file, shared or exclusive,
// alone on it: the pages in use are those before the round, and the file stays within
// twice its size after the first round.
TEST_F(DeadSessionPages, KilledTransactionsLeaveNoPagesUsed) {
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared opens" : "exclusive opens");
    std::filesystem::remove(Path);
    Create();
    Session.MultiUser = shared;
    Connect(Session);
    CreateDishes(Session);
    const std::int32_t usedBefore = UsedPages();
    DisconnectAll();
    std::uintmax_t firstRoundSize = 0;
    for (int round = 0; round < kRounds; ++round) {
      ChildProcess holder = StartHolder("Dishes", 0);
      holder.Kill(SIGKILL);
      EXPECT_EQ(holder.Wait(), 128 + SIGKILL);
      Connect(Session);
      EXPECT_EQ(UsedPages(), usedBefore) << "round " << round;
      DisconnectAll();
      const std::uintmax_t size = std::filesystem::file_size(Path);
      if (round == 0) firstRoundSize = size;
      EXPECT_LE(size, 2 * firstRoundSize) << "round " << round;
    }
    Connect(Session);
    TestCursor& dishes = Open(Session);
    EXPECT_EQ(StoredDishes(dishes), std::vector<Dish>{});
    for (const Dish& dish : Added(0, 20)) ASSERT_TRUE(AddDish(dishes, dish.Title, dish.Photo));
    Reopen();
    EXPECT_EQ(StoredDishes(Open(Session)), Added(0, 20));
    DisconnectAll();
  }
  Session.MultiUser = false;
}

// While a holder's transaction is open, this process's shared open is not alone on the
// file: the holder's pages stay its own while this process adds rows of its own and
// commits, and the holder's commit then stores every row whole.
TEST_F(DeadSessionPages, ALiveSessionKeepsItsPages) {
  ChildProcess holder = StartHolder("Dishes", 0);
  Session.MultiUser = true;
  Connect(Session);
  {
    ShortPauseClock clock;
    TestCursor& menus = Open(Session, "Menus");
    Session.StartTransaction();
    ASSERT_TRUE(Table(menus).LockTable(Session.SessionID, ltXIRW, 50, 100, false));
    for (const Dish& dish : Added(1000, kRowsPerTransaction)) ASSERT_TRUE(AddDish(menus, dish.Title, dish.Photo));
    Session.Commit(false);
  }
  holder.WriteLine("commit");
  EXPECT_EQ(holder.ReadLine(), "committed");
  EXPECT_EQ(holder.Wait(), 0);
  Session.MultiUser = false;
  Reopen();
  EXPECT_EQ(StoredDishes(Open(Session, "Dishes")), Added(0, kRowsPerTransaction));
  EXPECT_EQ(StoredDishes(Open(Session, "Menus")), Added(1000, kRowsPerTransaction));
}

}  // namespace
}  // namespace qdb::test
