// The disk database: creating a database file (and leaving none when that fails),
// connecting sessions with their own numbers, one process at a time, disconnecting
// inside a transaction, the table list's names, and object IDs.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <limits>

#include "engine/storage/file/QDBFileLayout.h"
#include "platform/rtl/StringList.h"
#include "tests/engine/storage/disktables/DiskFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileFaults.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

const char* const kCannotConnect =
    "Cannot connect session. Maximum connections quantity exceeded or database is open in single-user mode - Native "
    "error: 20094";

// Connects a session to the file and holds the connection until told to go.
QDB_CHILD_SCENARIO(HoldSingleUserConnection) {
  TQDBDiskDatabaseData database;
  database.SetDatabaseName(args.at(0));
  TestSession session;
  try {
    session.Connect(database);
  } catch (const EQDBException& e) {
    std::cout << "refused " << e.NativeError << std::endl;
    return 1;
  }
  std::cout << "connected " << session.SessionID << std::endl;
  std::string line;
  std::getline(std::cin, line);
  database.DisconnectSession(session);
  return 0;
}

class DiskDatabaseTest : public ::testing::Test, public DiskFixture {};

TEST_F(DiskDatabaseTest, ACipherOutsideTheEightIsRefusedBeforeAFileIsMade) {
  const std::string path = Dir.File("secret.qdb");
  std::unique_ptr<TQDBDiskDatabaseData> database = MakeDatabase(path);
  database->SetPassword(TQDBPassword{"pepper", TQDBCryptoAlgorithm(CryptoAlgorithmCount)});
  EXPECT_QDB_ERROR(database->CreateDatabase(), 30440,
                   "Cannot create database '" + path + "': unknown cipher 8 - Native error: 30440");
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A commit ends with a sync of its own: the flush its caller asks for after it finds
// nothing left to bring to the disk and syncs nothing more.
TEST_F(DiskDatabaseTest, AFlushAskedForWithACommitSyncsNothingMore) {
  Connect(Session);
  CreateDishes(Session);
  TestCursor& dishes = Open(Session);
  const auto syncsOfACommit = [&](const std::string& Title, bool Flush) {
    FileFaults counting;
    Session.StartTransaction();
    EXPECT_TRUE(AddDish(dishes, Title, "photo of " + Title));
    Session.Commit(Flush);
    return counting.Calls(FileFaults::Call::FDataSync);
  };
  const int withoutFlush = syncsOfACommit("Pelmeni", false);
  EXPECT_GT(withoutFlush, 0);
  EXPECT_EQ(syncsOfACommit("Borscht", true), withoutFlush);
  Reopen();
  std::vector<std::string> titles = DiskFixture::Titles(Open(Session));
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"Borscht", "Pelmeni"}));
}

// Every write and sync of a creation, failing from one on in turn: the error passes
// on and no file is left behind.
TEST_F(DiskDatabaseTest, AFailedCreationLeavesNoFile) {
  const std::string path = Dir.File("new.qdb");
  int writes = 0, dataSyncs = 0, syncs = 0;
  {
    FileFaults counting;
    MakeDatabase(path)->CreateDatabase();
    writes = counting.Calls(FileFaults::Call::PWrite);
    dataSyncs = counting.Calls(FileFaults::Call::FDataSync);
    syncs = counting.Calls(FileFaults::Call::FSync);
  }
  ASSERT_TRUE(std::filesystem::remove(path));
  for (const auto& [call, count, error] :
       {std::tuple{FileFaults::Call::PWrite, writes, ENOSPC}, std::tuple{FileFaults::Call::PWrite, writes, EIO},
        std::tuple{FileFaults::Call::FDataSync, dataSyncs, EIO}, std::tuple{FileFaults::Call::FSync, syncs, EIO}}) {
    for (int failing = 1; failing <= count; ++failing) {
      SCOPED_TRACE(testing::Message() << "call " << int(call) << " number " << failing << " errno " << error);
      {
        FileFaults faults;
        for (int passing = 1; passing < failing; ++passing) faults.Limit(call, std::numeric_limits<std::size_t>::max());
        // The medium has gone bad: a retry through a reopened handle fails too.
        for (int bad = failing; bad <= count + 2; ++bad) faults.Fail(call, error);
        EXPECT_THROW(MakeDatabase(path)->CreateDatabase(), EQDBException);
      }
      EXPECT_FALSE(std::filesystem::exists(path));
    }
  }
}

TEST_F(DiskDatabaseTest, EachConnectionGetsTheLowestFreeSessionNumber) {
  TestSession third;
  Connect(Session);
  Connect(Other);
  EXPECT_EQ(Session.SessionID, 0);
  EXPECT_EQ(Other.SessionID, 1);
  Disconnect(Session);
  Connect(third);
  EXPECT_EQ(third.SessionID, 0);
  Disconnect(third);
}

TEST_F(DiskDatabaseTest, AConnectionBeyondTheSessionCountIsRefused) {
  MaxSessionCount = 2;
  std::filesystem::remove(Path);
  Create();
  TestSession third;
  Connect(Session);
  Connect(Other);
  EXPECT_QDB_ERROR(Connect(third), 20094, kCannotConnect);
  EXPECT_EQ(Database->SessionList().size(), 2u);
}

// The opener falls back to reading beside another process, and finds a single-user
// holder there.
TEST_F(DiskDatabaseTest, AFileASingleUserProcessIsConnectedToIsRefused) {
  ChildProcess child = ChildProcess::Start("HoldSingleUserConnection", {Path});
  ASSERT_EQ(child.ReadLine(), "connected 0");
  EXPECT_QDB_ERROR(Connect(Session), 20094, kCannotConnect);
  EXPECT_EQ(Database->PageManager(), nullptr);
  child.WriteLine("go");
  ASSERT_EQ(child.Wait(), 0);
  Connect(Session);
  EXPECT_EQ(Database->GetDBFileConnectionsCount(), 20);
}

TEST_F(DiskDatabaseTest, TheLastConnectionLetsAnotherProcessIn) {
  Connect(Session);
  Connect(Other);
  Disconnect(Session);
  ChildProcess refused = ChildProcess::Start("HoldSingleUserConnection", {Path});
  EXPECT_EQ(refused.ReadLine(), "refused 20094");
  EXPECT_EQ(refused.Wait(), 1);
  Disconnect(Other);
  ChildProcess child = ChildProcess::Start("HoldSingleUserConnection", {Path});
  EXPECT_EQ(child.ReadLine(), "connected 0");
  child.WriteLine("go");
  EXPECT_EQ(child.Wait(), 0);
}

// One connection inserts inside a transaction while the other auto-commits rows into
// another table: the other's commits write none of the first's rows, and the
// rollback keeps every row of the second table.
TEST_F(DiskDatabaseTest, TwoConnectionsOfOneProcessCommitOnlyTheirOwnPages) {
  Connect(Session);
  Connect(Other);
  CreateDishes(Session);
  CreateDishes(Session, "Menus");
  TestCursor& dishes = Open(Session);
  TestCursor& menus = Open(Other, "Menus");
  Session.StartTransaction();
  ASSERT_TRUE(AddDish(dishes, "Borscht", "beet photo"));
  ASSERT_TRUE(AddDish(menus, "Sunday"));
  ASSERT_TRUE(AddDish(dishes, "Pelmeni"));
  ASSERT_TRUE(AddDish(menus, "Monday", "menu photo"));
  EXPECT_EQ(Titles(dishes), (std::vector<std::string>{"Borscht", "Pelmeni"}));

  // What a crash now would leave: the committed file as it stands.
  const std::string copy = Dir.File("copy.qdb");
  std::filesystem::copy_file(Path, copy);
  {
    std::unique_ptr<TQDBDiskDatabaseData> database = MakeDatabase(copy);
    TestSession reader;
    reader.Connect(*database);
    EXPECT_FALSE(reader.RepairNeeded);
    {
      TestCursor copiedDishes(reader, "Dishes");
      copiedDishes.Open();
      EXPECT_EQ(Titles(copiedDishes), std::vector<std::string>{});
      TestCursor copiedMenus(reader, "Menus");
      copiedMenus.Open();
      EXPECT_EQ(Titles(copiedMenus), (std::vector<std::string>{"Sunday", "Monday"}));
    }
    database->DisconnectSession(reader);
  }

  Session.Rollback();
  EXPECT_EQ(Titles(dishes), std::vector<std::string>{});
  EXPECT_EQ(Titles(menus), (std::vector<std::string>{"Sunday", "Monday"}));
  Reopen();
  EXPECT_EQ(Titles(Open(Session)), std::vector<std::string>{});
  TestCursor& reopened = Open(Session, "Menus");
  EXPECT_EQ(Titles(reopened), (std::vector<std::string>{"Sunday", "Monday"}));
  reopened.InternalLast();
  ASSERT_EQ(reopened.GetRecordBuffer(grmPrior), grrOK);
  EXPECT_EQ(ReadPhoto(reopened), "menu photo");
}

// Its pages must not stay under its number for the next connection to commit.
TEST_F(DiskDatabaseTest, DisconnectingInsideATransactionRollsBack) {
  Connect(Session);
  Connect(Other);
  CreateDishes(Session);
  {
    TestCursor dishes(Session, "Dishes");
    dishes.Open();
    ASSERT_TRUE(AddDish(dishes, "Kept"));
    Session.StartTransaction();
    ASSERT_TRUE(AddDish(dishes, "Dropped", "photo"));
  }
  Disconnect(Session);
  EXPECT_FALSE(Session.InTransaction);
  TestSession next;
  Connect(next);
  EXPECT_EQ(next.SessionID, 0);
  {
    TestCursor dishes(next, "Dishes");
    dishes.Open();
    ASSERT_TRUE(AddDish(dishes, "Added"));
    EXPECT_EQ(Titles(dishes), (std::vector<std::string>{"Kept", "Added"}));
  }
  Disconnect(next);
  Reopen();
  EXPECT_EQ(Titles(Open(Session)), (std::vector<std::string>{"Kept", "Added"}));
}

// Names are compared as the table list stores them: ASCII letters folded, every other
// character exact (here Cyrillic capital and small IO in the engine code page).
TEST_F(DiskDatabaseTest, TableNamesFoldOnlyASCIILetters) {
  const std::string capitalTree = "\xA8\xEB\xEA\xE0", smallTree = "\xB8\xEB\xEA\xE0";
  Connect(Session);
  CreateDishes(Session, capitalTree);
  CreateDishes(Session, smallTree);
  CreateDishes(Session);
  EXPECT_QDB_ERROR(CreateDishes(Session, "DISHES"), 30395,
                   "Cannot create table. Table 'DISHES' already exists - Native error: 30395");
  ASSERT_TRUE(AddDish(Open(Session, capitalTree), "Spruce"));
  EXPECT_EQ(Titles(Open(Session, smallTree)), std::vector<std::string>{});
  EXPECT_EQ(Titles(Open(Session, "dIsHeS")), std::vector<std::string>{});
  EXPECT_EQ(&Cursors[2]->Table(), Database->FindTableData(TestCursor(Session, "DISHES")));
  plat::TStringList names;
  Database->GetTablesList(names);
  EXPECT_EQ(names.Count(), 3);
}

TEST_F(DiskDatabaseTest, ARenameOntoATakenNameChangesNothing) {
  Connect(Session);
  CreateDishes(Session);
  CreateDishes(Session, "Menus");
  {
    TestCursor renaming(Session, "Menus");
    TQDBTableData& menus = *Database->FindOrCreateTableData(renaming);
    EXPECT_QDB_ERROR(menus.RenameTable("dishes", &renaming), 30395,
                     "Cannot create table. Table 'dishes' already exists - Native error: 30395");
    EXPECT_EQ(menus.TableName(), "Menus");
    menus.RenameTable("MENUS", &renaming);
    menus.RenameTable("Weekly menus", &renaming);
  }
  Reopen();
  plat::TStringList names;
  Database->GetTablesList(names);
  EXPECT_EQ(names.Text(), "Dishes\nWeekly menus\n");
  EXPECT_TRUE(AddDish(Open(Session, "Weekly menus"), "Sunday"));
}

// Pages are owned by object IDs: an ID past 2^31 - 1 would be negative or repeat.
TEST_F(DiskDatabaseTest, TheLastObjectIDIsNeverPassed) {
  const std::int32_t last = std::numeric_limits<std::int32_t>::max();
  PatchFile(Path, kDefaultOffsetToLastObjectID, &last, sizeof last);
  const std::string bytes = FileBytes(Path);
  Connect(Session);
  EXPECT_QDB_ERROR(CreateDishes(Session), 30611,
                   "The object ID counter holds 2147483647: no further ID can be handed out - Native error: 30611");
  Disconnect(Session);
  EXPECT_EQ(FileBytes(Path), bytes);
}

TEST_F(DiskDatabaseTest, TheTableListIsNilWhileTheFileIsClosed) {
  std::unique_ptr<TQDBDiskDatabaseData> closed = MakeDatabase(Path);
  std::int32_t id = 0, metadata = 0, mostUpdated = 0, locks = 0;
  EXPECT_QDB_ERROR(closed->FindTableInList("Dishes", id, metadata, mostUpdated, locks), 20129,
                   "Pointer is nil - Native error: 20129");
  EXPECT_QDB_ERROR(closed->RemoveTableFromList("Dishes"), 20130, "Pointer is nil - Native error: 20130");
  EXPECT_QDB_ERROR(closed->RenameTableInList("Dishes", "Menus"), 20131, "Pointer is nil - Native error: 20131");
}

}  // namespace
}  // namespace qdb::test
