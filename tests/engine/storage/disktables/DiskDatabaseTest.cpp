// The disk database: creating a database file (and leaving none when that fails),
// connecting sessions with their own numbers, one process at a time, disconnecting
// inside a transaction, the table list's names, and object IDs.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <limits>

#include "engine/foundation/streams/LittleEndian.h"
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
  EXPECT_QDB_ERROR(database->CreateDatabase(), 30440, "Cannot create database '" + path + "': unknown cipher 8 - Native error: 30440");
  EXPECT_FALSE(std::filesystem::exists(path));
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
  for (const auto& [call, count, error] : {std::tuple{FileFaults::Call::PWrite, writes, ENOSPC},
                                           std::tuple{FileFaults::Call::PWrite, writes, EIO},
                                           std::tuple{FileFaults::Call::FDataSync, dataSyncs, EIO},
                                           std::tuple{FileFaults::Call::FSync, syncs, EIO}}) {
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

TEST_F(DiskDatabaseTest, MultiUserConnectionsAreRefusedAndLeaveTheFileClosed) {
  Other.MultiUser = true;
  EXPECT_QDB_ERROR(Connect(Other), 20304,
                   "Cannot open database '" + Path +
                       "' in multi-user mode: sharing a database file between processes is not available - Native error: 20304");
  EXPECT_EQ(Database->PageManager(), nullptr);
  Connect(Session);
  EXPECT_QDB_ERROR(Connect(Other), 20235, "Cannot open database in multi-user and signle-user mode at the same time - Native error: 20235");
  EXPECT_EQ(Database->SessionList().size(), 1u);
}

TEST_F(DiskDatabaseTest, AFileAnotherProcessIsConnectedToIsRefused) {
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

}  // namespace
}  // namespace qdb::test
