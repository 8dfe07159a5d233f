// Reads of a file shared with other processes that keep the table's ltS across calls
// for a stretch: what a stretch saves, when it ends, and that a writer, of this process
// or of another, announced or knowing nothing of announcements, still gets the table
// within its retries and is seen at the reader's next stretch, and that a session
// refused a lock keeps no stretch while it waits.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>

#include "engine/storage/disktables/QDBSharedReadStretches.h"
#include "engine/storage/locks/QDBDatabaseTableLockManager.h"
#include "engine/storage/system/QDBTableLocksFile.h"
#include "tests/engine/storage/disktables/DiskFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ShortPauseClock.h"

namespace qdb::test {
namespace {

// A writer of Dishes in a child process, told line by line:
//   post TITLE TRIES announced|unannounced   posts a dish under ltRW asked for with
//       TRIES tries 100 ms apart (a commit's delay), announcing itself when refused or
//       as a writer that knows nothing of announcements: "ok" or "refused"
//   quit
QDB_CHILD_SCENARIO(StretchWriter) {
  ShortPauseClock clock;
  RegisteredServices services;
  TQDBDiskDatabaseData database;
  database.SetDatabaseName(args.at(0));
  TestSession session;
  session.MultiUser = true;
  session.Connect(database);
  {
    TestCursor dishes(session, "Dishes");
    dishes.Open();
    std::cout << "connected" << std::endl;
    for (std::string line; std::getline(std::cin, line) && line != "quit";) {
      std::istringstream words(line);
      std::string command, title, mode;
      std::int32_t tries = 0;
      words >> command >> title >> tries >> mode;
      database.TableLockManager()->SetWriteLockListener(mode == "announced" ? database.ReadStretches() : nullptr);
      TQDBDiskTableData& table = DiskFixture::Table(dishes);
      if (!table.LockTable(session.SessionID, ltRW, tries, std::int32_t(kTransactionLockDelayMS), false)) {
        std::cout << "refused" << std::endl;
        continue;
      }
      const bool posted = DiskFixture::AddDish(dishes, title);
      table.UnlockTable(session.SessionID, ltRW, false);
      std::cout << (posted ? "ok" : "error") << std::endl;
    }
  }
  database.DisconnectSession(session);
  return 0;
}

class ReadStretchTest : public ::testing::Test, public DiskFixture {
protected:
  ReadStretchTest() {
    Session.MultiUser = true;
    Other.MultiUser = true;
    Connect(Session);
    CreateDishes(Session);
    TestCursor& dishes = Open(Session);
    for (const char* title : {"Borscht", "Kasha", "Pelmeni"}) EXPECT_TRUE(AddDish(dishes, title));
  }
  TestCursor& Dishes() { return *Cursors.front(); }
  // Whether the session holds ltS on a table now.
  bool HoldsSharedLock(const TestSession& aSession) {
    for (const TQDBTableLockItem& item : Database->TableLockManager()->SessionLocks(aSession.SessionID).Items())
      if (item.LockType == ltS) return true;
    return false;
  }
  // A read that leaves the cursor on its row.
  std::int64_t RowCount(TestCursor& Cursor) { return Table(Cursor).InternalGetRecordCount(Cursor); }
  bool ReadNext(TestCursor& Cursor) { return Cursor.GetRecordBuffer(grmNext) == grrOK; }

  ChildProcess StartWriter() {
    ChildProcess writer = ChildProcess::Start("StretchWriter", {Path});
    EXPECT_EQ(writer.ReadLine(), "connected");
    return writer;
  }
  static std::string Ask(ChildProcess& Child, const std::string& Command) {
    Child.WriteLine(Command);
    return Child.ReadLine();
  }
};

TEST_F(ReadStretchTest, AStretchKeepsTheSharedLockAcrossReadsUntilItsWalkRunsOffOrItsTimeIsUp) {
  ManualClock clock;
  TestCursor& dishes = Dishes();
  dishes.InternalFirst();
  ASSERT_TRUE(ReadNext(dishes));
  EXPECT_TRUE(HoldsSharedLock(Session)) << "kept after the read";
  {
    FileFaults calls;
    ASSERT_TRUE(ReadNext(dishes));
    EXPECT_EQ(calls.Calls(FileFaults::Call::PRead), 0) << "neither the counters nor a page read again";
  }
  EXPECT_TRUE(HoldsSharedLock(Session));
  ASSERT_TRUE(ReadNext(dishes));
  EXPECT_FALSE(ReadNext(dishes)) << "off the rows";
  EXPECT_FALSE(HoldsSharedLock(Session)) << "a walk that ran off its rows is done with the table";

  // A stretch a retry period old ends with its read, and the session rests, reading with
  // a lock of its own per read, before the next stretch.
  EXPECT_EQ(RowCount(dishes), 3);
  EXPECT_TRUE(HoldsSharedLock(Session));
  clock.Now += kReadStretchLimitMS;
  EXPECT_EQ(RowCount(dishes), 3);
  EXPECT_FALSE(HoldsSharedLock(Session));
  EXPECT_EQ(RowCount(dishes), 3);
  EXPECT_FALSE(HoldsSharedLock(Session)) << "resting";
  clock.Now += kReadStretchRestMS;
  EXPECT_EQ(RowCount(dishes), 3);
  EXPECT_TRUE(HoldsSharedLock(Session));

  // Closing the table ends the stretch, and the lock goes with it.
  Cursors.clear();
  EXPECT_FALSE(HoldsSharedLock(Session));
}

// Another session's ltRW, and the reading session's own ltX (whose kept mutex would
// keep the stretch's byte from being given back), are granted at the first attempt.
TEST_F(ReadStretchTest, AWriteLockAskedForInThisProcessEndsTheIdleStretchesOnTheTableFirst) {
  ManualClock clock;
  Connect(Other);
  TestCursor& posting = Open(Other);
  EXPECT_EQ(RowCount(Dishes()), 3);
  ASSERT_TRUE(HoldsSharedLock(Session));
  ASSERT_TRUE(Table(posting).LockTable(Other.SessionID, ltRW, 1, 100, false));
  EXPECT_FALSE(HoldsSharedLock(Session));
  EXPECT_TRUE(Table(posting).UnlockTable(Other.SessionID, ltRW, false));
  Cursors.pop_back();

  EXPECT_EQ(RowCount(Dishes()), 3);
  ASSERT_TRUE(HoldsSharedLock(Session));
  ASSERT_TRUE(Table(Dishes()).LockTable(Session.SessionID, ltX, 1, 100, true));
  EXPECT_FALSE(HoldsSharedLock(Session));
  EXPECT_TRUE(Table(Dishes()).UnlockTable(Session.SessionID, ltX, false));
  EXPECT_EQ(clock.Sleeps, 0);
}

// A session refused a lock is about to wait, perhaps for a session whose commit needs
// the table free of shared locks: its idle stretches end first, on every table.
TEST_F(ReadStretchTest, ASessionRefusedALockEndsItsIdleStretchesBeforeItWaits) {
  const TQDBPageItemID record{7, 1};
  const struct {
    const char* Refused;
    std::function<bool(TQDBDiskTableData&, std::int32_t Session)> Ask;
  } cases[] = {
      {"ltXIRW", [](TQDBDiskTableData& T, std::int32_t S) { return T.LockTable(S, ltXIRW, 1, 100, false); }},
      {"record lock", [&](TQDBDiskTableData& T, std::int32_t S) { return T.LockRecord(S, record, 1, 100); }},
  };
  ManualClock clock;
  Connect(Other);
  TestCursor& changing = Open(Other);
  // The record lock first: under its own ltXIRW a session's record lock takes no byte.
  ASSERT_TRUE(Table(changing).LockRecord(Other.SessionID, record, 1, 100));
  ASSERT_TRUE(Table(changing).LockTable(Other.SessionID, ltXIRW, 1, 100, false));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Refused);
    EXPECT_EQ(RowCount(Dishes()), 3);
    ASSERT_TRUE(HoldsSharedLock(Session));
    EXPECT_FALSE(c.Ask(Table(Dishes()), Session.SessionID));
    EXPECT_FALSE(HoldsSharedLock(Session));
  }
  EXPECT_TRUE(Table(changing).UnlockRecord(Other.SessionID, record));
  EXPECT_TRUE(Table(changing).UnlockTable(Other.SessionID, ltXIRW, false));
  EXPECT_EQ(clock.Sleeps, 0);
}

TEST_F(ReadStretchTest, ARefusedWriterAnnouncesItselfAndReadsTakeALockPerReadUntilItIsGranted) {
  ManualClock clock;
  Connect(Other);
  TestCursor& posting = Open(Other);
  // A lock held across calls that is no stretch: the writer must wait for it.
  ASSERT_TRUE(Table(Dishes()).LockTable(Session.SessionID, ltS, 1, 0, true));
  const std::int32_t locksFilePage =
      Database->TableLockManager()->SessionLocks(Session.SessionID).Items().back().LocksFilePageNo;
  const auto announced = [&] { return Pages().IsPageByteLocked(locksFilePage, kWriterAnnouncementByte); };
  EXPECT_FALSE(announced());
  EXPECT_FALSE(Table(posting).LockTable(Other.SessionID, ltRW, 2, 100, false));
  EXPECT_TRUE(announced()) << "kept between the writer's calls";

  TestSession reader;
  reader.MultiUser = true;
  Connect(reader);
  {
    TestCursor reading(reader, "Dishes");
    reading.Open();
    EXPECT_EQ(RowCount(reading), 3);
    EXPECT_FALSE(HoldsSharedLock(reader)) << "no stretch while a writer waits";

    EXPECT_TRUE(Table(Dishes()).UnlockTable(Session.SessionID, ltS, false));
    ASSERT_TRUE(Table(posting).LockTable(Other.SessionID, ltRW, 1, 100, false));
    EXPECT_FALSE(announced()) << "withdrawn when granted";
    ASSERT_TRUE(Table(posting).UnlockTable(Other.SessionID, ltRW, false));
    EXPECT_EQ(RowCount(reading), 3);
    EXPECT_TRUE(HoldsSharedLock(reader));
  }
  Disconnect(reader);
}

// The reader's clock stands still unless the test moves it: a writer that knows nothing
// of announcements is refused while the stretch lasts. Each writer gets the table within
// a commit's tries once the stretch ends (by the announcement, or by its age seen by the
// reader's timer, no further call made here), and the reader's next read sees its row.
TEST_F(ReadStretchTest, AWriterInAnotherProcessGetsTheTableFromAnIdleStretchAndIsSeenAtTheNextOne) {
  const struct {
    const char* Writer;
    bool ClockMoves;
  } cases[] = {{"announced", false}, {"unannounced", true}};
  ChildProcess writer = StartWriter();
  std::int64_t rows = 3;
  ManualClock clock;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Writer);
    ASSERT_EQ(RowCount(Dishes()), rows);
    ASSERT_TRUE(HoldsSharedLock(Session));
    EXPECT_EQ(Ask(writer, "post Refused 1 unannounced"), "refused");
    if (c.ClockMoves) clock.Now += kReadStretchLimitMS + kReadStretchRestMS;
    EXPECT_EQ(Ask(writer, "post Shchi 900 " + std::string(c.Writer)), "ok");
    EXPECT_EQ(RowCount(Dishes()), ++rows);
  }
  writer.WriteLine("quit");
  EXPECT_EQ(writer.Wait(), 0);
}

// On the system's clock: the reader makes no call after its read, and writers that ask
// for the table with a commit's tries get it.
TEST_F(ReadStretchTest, AnIdleReaderDoesNotMakeAWriterInAnotherProcessFail) {
  ChildProcess writer = StartWriter();
  std::int64_t rows = 3;
  for (const char* mode : {"unannounced", "announced"}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(RowCount(Dishes()), rows);
    EXPECT_EQ(Ask(writer, "post Okroshka 900 " + std::string(mode)), "ok");
    EXPECT_EQ(RowCount(Dishes()), ++rows);
  }
  writer.WriteLine("quit");
  EXPECT_EQ(writer.Wait(), 0);
}

}  // namespace
}  // namespace qdb::test
