// Several connections of one process on a database file: their table and record locks
// run through the database's lock manager, a commit takes and gives back the
// transaction's locks, and a connection that goes leaves none of its locks behind.

#include <gtest/gtest.h>

#include "engine/storage/locks/QDBDatabaseTableLockManager.h"
#include "tests/engine/storage/disktables/DiskFixture.h"
#include "tests/support/ManualClock.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Two sessions share one database file, and the tests ask for locks directly on the table object,
// passing the id of the session that wants them. ConnectBoth has to run first: it opens one cursor
// per session and returns that table object. FirstRecord then reads a record id through the first
// session's cursor. A lock belongs to a session id, so a test changes sides by passing the other
// id.
class DiskLocksTest : public ::testing::Test, public DiskFixture {
protected:
  // Session 0 and Other 1 on one file, the first opening it exclusively when asked.
  TQDBDiskTableData& ConnectBoth(bool Exclusive) {
    Session.Exclusive = Exclusive;
    Connect(Session);
    Connect(Other);
    CreateDishes(Session);
    // Cursors holds pointers, so this reference stays good when the second Open adds a cursor.
    TestCursor& dishes = Open(Session);
    EXPECT_TRUE(AddDish(dishes, "Borscht"));
    Open(Other);
    return Table(dishes);
  }
  TQDBPageItemID FirstRecord() {
    // The front cursor is Session's, because ConnectBoth opens it first. InternalFirst puts it
    // before the first record, and grmNext then steps onto Borscht.
    TestCursor& cursor = *Cursors.front();
    cursor.InternalFirst();
    EXPECT_EQ(cursor.GetRecordBuffer(grmNext), grrOK);
    return cursor.CurrentRecordID;
  }
};

TEST_F(DiskLocksTest, ConnectionsOfOneProcessKeepEachOtherOutOfTheirChanges) {
  for (const bool exclusive : {false, true}) {
    SCOPED_TRACE(exclusive ? "exclusive open" : "single-user open");
    Path = Dir.File(exclusive ? "exclusive.qdb" : "single.qdb");
    // Both modes get a file of their own, so the second pass meets no rows or locks of the first.
    Create();
    TQDBDiskTableData& table = ConnectBoth(exclusive);
    const TQDBPageItemID record = FirstRecord();
    const std::int32_t me = Session.SessionID;
    const std::int32_t other = Other.SessionID;

    Session.StartTransaction();
    ASSERT_TRUE(table.LockTable(me, ltXIRW, 1, 100, false));
    // No other connection can change the table now: the record lock needs no byte.
    ASSERT_TRUE(table.LockRecord(me, record, 1, 100));
    EXPECT_FALSE(table.LockTable(other, ltRW, 1, 100, false)) << "another's post waits for the transaction";
    EXPECT_FALSE(table.LockTable(other, ltSIRW, 1, 100, false)) << "so does its edit";
    EXPECT_FALSE(table.LockTable(other, ltXIRW, 1, 100, true)) << "and its transaction";
    EXPECT_TRUE(table.LockTable(other, ltS, 1, 100, false)) << "reads go on";
    EXPECT_TRUE(table.UnlockTable(other, ltS, false));

    Session.Commit(false);
    // A probe: the lock is given back at once so that it does not disturb the record lock checks
    // that follow.
    EXPECT_TRUE(table.LockTable(other, ltRW, 1, 100, false)) << "the transaction's locks went with the commit";
    EXPECT_TRUE(table.UnlockTable(other, ltRW, false));
    EXPECT_TRUE(table.IsRecordLocked(other, record)) << "the record lock outlives the transaction";
    EXPECT_FALSE(table.LockRecord(other, record, 1, 100));
    EXPECT_TRUE(table.UnlockRecord(me, record));
    EXPECT_TRUE(table.UnlockTable(me, ltSIRW, false));
    EXPECT_TRUE(table.LockRecord(other, record, 1, 100));
    EXPECT_TRUE(table.UnlockRecord(other, record));
    // The same two session objects connect to another file in the next pass, so they must be
    // disconnected first.
    DisconnectAll();
  }
}

TEST_F(DiskLocksTest, ACommitWhoseTablesCannotBeLockedIsRefused) {
  TQDBDiskTableData& table = ConnectBoth(false);
  Session.StartTransaction();
  ASSERT_TRUE(table.LockTable(Session.SessionID, ltXIRW, 1, 100, false));
  // A reader's ltS goes together with the ltXIRW already held, but it stands in the way of the
  // commit.
  ASSERT_TRUE(table.LockTable(Other.SessionID, ltS, 1, 100, false));
  {
    ManualClock clock;
    EXPECT_QDB_ERROR(Session.Commit(false), 20233,
                     "Cannot commit changes. Locks of modified tables failed - Native error: 20233");
  }
  EXPECT_TRUE(table.UnlockTable(Other.SessionID, ltS, false));
  // The refused commit left the transaction open: the same call, without a new StartTransaction,
  // goes through once the reader has gone.
  Session.Commit(false);
  EXPECT_TRUE(Database->TableLockManager()->SessionLocks(Session.SessionID).Items().size() == 1u)
      << "only the cursor's ltIS is left";
}

TEST_F(DiskLocksTest, AConnectionThatGoesWhileEditingInATransactionLeavesNoLock) {
  TQDBDiskTableData& table = ConnectBoth(false);
  const TQDBPageItemID record = FirstRecord();
  const std::int32_t leaving = Session.SessionID;
  Session.StartTransaction();
  ASSERT_TRUE(table.LockTable(leaving, ltSIRW, 1, 100, false));
  ASSERT_TRUE(table.LockRecord(leaving, record, 1, 100));
  ASSERT_TRUE(AddDish(*Cursors.front(), "Pelmeni"));
  ASSERT_TRUE(table.LockTable(leaving, ltXIRW, 1, 100, true));
  // The cursor goes while its session still holds an open transaction, a record lock and two table
  // locks, none of them unlocked by the test. Other's cursor stays open, and the table object is
  // used again below.
  Cursors.erase(Cursors.begin());
  Disconnect(Session);

  const std::int32_t other = Other.SessionID;
  EXPECT_TRUE(table.LockTable(other, ltXIRW, 1, 100, false));
  EXPECT_TRUE(table.LockRecord(other, record, 1, 100));
  EXPECT_TRUE(table.UnlockRecord(other, record));
  EXPECT_TRUE(table.UnlockTable(other, ltXIRW, false));

  TestSession next;
  Connect(next);
  // The freed id is handed out again, so a lock left under it would now count as the new session's
  // own.
  EXPECT_EQ(next.SessionID, leaving);
  EXPECT_TRUE(Database->TableLockManager()->SessionLocks(next.SessionID).Empty()) << "nothing inherited";
  Disconnect(next);
}

}  // namespace
}  // namespace qdb::test
