// Table and record locks between sessions of one process and between processes: the
// compatibility of the seven kinds, a session's own list deciding first, the bytes of
// the table-locks file, retries on the replaceable clock, transactions, failures.

#include "engine/storage/locks/QDBDatabaseTableLockManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iostream>
#include <thread>

#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/file/QDBPageType.h"
#include "engine/storage/system/QDBInternalDBDirectAccessFile.h"
#include "engine/storage/system/QDBLockType.h"
#include "tests/engine/storage/disk/DiskFileHelpers.h"
#include "tests/engine/storage/locks/LockFixture.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ManualClock.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Held kind (row) against requested kind (column), in the order of TQDBLockType.
constexpr bool kGranted[7][7] = {
    {true, true, true, true, true, true, false},     // ltIS
    {true, true, true, true, false, true, false},    // ltS
    {true, true, true, false, true, true, false},    // ltSIRW
    {true, true, false, false, false, true, false},   // ltXIRW
    {true, false, true, false, false, true, false},  // ltRW
    {true, true, true, true, true, true, false},     // ltU
    {false, false, false, false, false, false, false},  // ltX
};

// A clock whose sleeps are kept one by one, and that may run something during a sleep.
class RecordingClock : public ManualClock {
public:
  // The base clock moves on first, so whatever DuringSleep does sees the time after the sleep. The
  // hook is emptied before it runs and therefore acts during one sleep only.
  void Sleep(std::uint32_t Milliseconds) override {
    ManualClock::Sleep(Milliseconds);
    Slept.push_back(Milliseconds);
    if (DuringSleep) std::exchange(DuringSleep, nullptr)();
  }
  std::vector<std::uint32_t> Slept;
  std::function<void()> DuringSleep;
};

using TableLockManagerTest = LockFixture;

TEST(LockTypeTest, StrengthFollowsTheCompatibleKinds) {
  for (int strong = ltIS; strong <= ltX; ++strong)
    for (int weak = ltIS; weak <= ltX; ++weak) {
      SCOPED_TRACE(std::string(kLockTypeNames[strong]) + " over " + kLockTypeNames[weak]);
      EXPECT_EQ(IsLockCompatible(TQDBLockType(strong), TQDBLockType(weak)), kGranted[strong][weak]);
      // One kind covers another when it lets in nothing that the other would keep out. ltXIRW
      // admits ltIS, ltS and ltU, and ltSIRW admits all three, so ltXIRW covers ltSIRW. ltRW
      // admits ltSIRW, which ltXIRW refuses, so ltRW does not cover ltXIRW.
      bool covers = true;
      for (int other = ltIS; other <= ltX; ++other)
        covers = covers && (!kGranted[strong][other] || kGranted[weak][other]);
      EXPECT_EQ(IsLockAtLeastAsStrong(TQDBLockType(strong), TQDBLockType(weak)), covers);
    }
  // ltIS and ltU have equal rows in the matrix, so each covers the other.
  EXPECT_TRUE(IsLockAtLeastAsStrong(ltIS, ltU));
  EXPECT_TRUE(IsLockAtLeastAsStrong(ltU, ltIS));
  EXPECT_FALSE(IsLockAtLeastAsStrong(ltIS, ltS));
  EXPECT_TRUE(IsLockAtLeastAsStrong(ltXIRW, ltSIRW));
  EXPECT_FALSE(IsLockAtLeastAsStrong(ltRW, ltXIRW));
}

// For each kind held by Holder, requests every kind with one try as session 7 of this
// process on File: granted exactly where the matrix allows.
void ExpectMatrixGranted(TQDBTableLocksFile& File, const std::function<bool(const std::string& Verb, TQDBLockType)>& Holder) {
  // The holder's lock has to come from outside this manager, through the callback, and a granted
  // request is released before the next, so a refusal is due to the held kind alone.
  TQDBDatabaseTableLockManager locks(kLockSessions, File.PageManager());
  for (int held = ltIS; held <= ltX; ++held) {
    ASSERT_TRUE(Holder("lock", TQDBLockType(held)));
    for (int requested = ltIS; requested <= ltX; ++requested) {
      SCOPED_TRACE(std::string(kLockTypeNames[held]) + " held, " + kLockTypeNames[requested] + " requested");
      const bool granted = locks.LockTable(7, TQDBLockType(requested), File, 1, 100, false, false);
      EXPECT_EQ(granted, kGranted[held][requested]);
      if (granted) {
        EXPECT_TRUE(locks.UnlockTable(7, TQDBLockType(requested), File, false, false));
      }
    }
    ASSERT_TRUE(Holder("unlock", TQDBLockType(held)));
  }
  // Raises an error if a lock is still recorded, which makes it a check that the releases were
  // complete.
  locks.Close();
}

TEST_F(TableLockManagerTest, AnotherProcessIsGrantedExactlyWhatTheMatrixAllows) {
  LockServer child(path, tableA, tableB);
  ExpectMatrixGranted(fileA, [&](const std::string& Verb, TQDBLockType LockType) {
    return child.Do(Verb + " 0 " + Kind(LockType));
  });
}

TEST_F(TableLockManagerTest, TwoSessionsOfOneProcessAreGrantedExactlyWhatTheMatrixAllows) {
  // A second manager with its own file object acts as another connection of the process; sessions
  // 3 and 7 then meet only in the locks of table A.
  TQDBDatabaseTableLockManager holder(kLockSessions, manager);
  TQDBTableLocksFile holderFile(manager);
  holderFile.OpenFile(tableA);
  ExpectMatrixGranted(fileA, [&](const std::string& Verb, TQDBLockType LockType) {
    return Verb == "lock" ? holder.LockTable(3, LockType, holderFile, 1, 100, false, false)
                          : holder.UnlockTable(3, LockType, holderFile, false, false);
  });
}

TEST_F(TableLockManagerTest, EdgeCases) {
  LockServer child(path, tableA, tableB);
  const TQDBPageItemID record{40, 3};
  // The cases share the table and the child, so each has to end with both its own locks and the
  // child's given back. The fresh manager made for it raises an error in Close if a session still
  // holds any.
  struct {
    const char* Name;
    std::function<void(TQDBDatabaseTableLockManager&)> Run;
  } const cases[] = {
      {"ltS under the session's ltX touches no file; on another table it does",
       [&](TQDBDatabaseTableLockManager& Locks) {
         ASSERT_TRUE(Locks.LockTable(0, ltX, fileA, 1, 100, false, false));
         {
           FileFaults calls;
           EXPECT_TRUE(Locks.LockTable(0, ltS, fileA, 1, 100, false, false));
           // Counts calls of every kind, so a read or a mutex attempt would show as well.
           EXPECT_EQ(calls.TotalCalls(), 0);
           EXPECT_TRUE(Locks.LockTable(0, ltS, fileB, 1, 100, false, false));
           EXPECT_GT(calls.Calls(FileFaults::Call::FcntlLock), 0);
         }
         EXPECT_TRUE(Locks.UnlockTable(0, ltS, fileB, false, false));
         // ltS goes before ltX; the other way round the manager would first have to take a byte
         // for the ltS that ltX covers.
         EXPECT_TRUE(Locks.UnlockTable(0, ltS, fileA, false, false));
         EXPECT_TRUE(Locks.UnlockTable(0, ltX, fileA, false, false));
       }},
      {"a request tests the bytes only of the kinds the matrix does not allow beside it",
       [&](TQDBDatabaseTableLockManager& Locks) {
         // The mutex taken and given back, the request's own byte; ltS also tests the
         // ltRW row, ltRW the rows from ltS to ltRW in one test while none of their
         // bytes is locked, ltIS none.
         const struct {
           TQDBLockType Kind;
           int Calls;
         } requests[] = {{ltIS, 3}, {ltS, 4}, {ltRW, 4}};
         // Two calls for the mutex and one for the byte make 3 for ltIS. ltS and ltRW add one test
         // each: ltRW conflicts with ltS, ltXIRW and ltRW, and the single test from ltS to ltRW
         // also spans ltSIRW, which it may stand beside.
         for (const auto& request : requests) {
           SCOPED_TRACE(Kind(request.Kind));
           FileFaults calls;
           EXPECT_TRUE(Locks.LockTable(7, request.Kind, fileA, 1, 100, false, false));
           EXPECT_EQ(calls.Calls(FileFaults::Call::FcntlLock), request.Calls);
           EXPECT_EQ(calls.TotalCalls(), request.Calls);
           EXPECT_TRUE(Locks.UnlockTable(7, request.Kind, fileA, false, false));
         }
       }},
      {"a lock in the rows tested, of a compatible kind or the session's own, leaves the answer to each row",
       [&](TQDBDatabaseTableLockManager& Locks) {
         // Session 0 lies before the other process's session, session 7 after it.
         for (const std::int32_t session : {0, 7}) {
           SCOPED_TRACE("session " + std::to_string(session));
           // The child's ltSIRW byte, 2 * 500 + 1 = 1001, lies in the range 500 to 2499 that one
           // test covers for ltRW. The range is not free, yet no conflicting kind is in it, so the
           // rows have to be tested one by one and the request granted.
           ASSERT_TRUE(child.Do("lock 0 ltSIRW"));
           EXPECT_TRUE(Locks.LockTable(session, ltRW, fileA, 1, 100, false, false));
           EXPECT_TRUE(Locks.UnlockTable(session, ltRW, fileA, false, false));
           ASSERT_TRUE(child.Do("unlock 0 ltSIRW"));
           // Now the byte in the range is the session's own, 1500 or 1507, and it must not stand
           // in its own way.
           ASSERT_TRUE(Locks.LockTable(session, ltXIRW, fileA, 1, 100, false, false));
           EXPECT_TRUE(Locks.LockTable(session, ltRW, fileA, 1, 100, false, false));
           EXPECT_TRUE(Locks.UnlockTable(session, ltRW, fileA, false, false));
           // ltS may join another session's ltXIRW, but it does keep ltRW out, so here the answer
           // by rows is no.
           ASSERT_TRUE(child.Do("lock 0 ltS"));
           EXPECT_FALSE(Locks.LockTable(session, ltRW, fileA, 1, 100, false, false));
           ASSERT_TRUE(child.Do("unlock 0 ltS"));
           EXPECT_TRUE(Locks.UnlockTable(session, ltXIRW, fileA, false, false));
         }
       }},
      {"a second ltSIRW answers False at once",
       [&](TQDBDatabaseTableLockManager& Locks) {
         ASSERT_TRUE(Locks.LockTable(0, ltSIRW, fileA, 1, 100, false, false));
         ManualClock clock;
         // 900 tries are allowed, but waiting cannot help against the session's own lock, so no
         // sleep may happen.
         EXPECT_FALSE(Locks.LockTable(0, ltSIRW, fileA, 900, 100, false, false));
         EXPECT_EQ(clock.Sleeps, 0);
         EXPECT_TRUE(Locks.UnlockTable(0, ltSIRW, fileA, false, false));
       }},
      {"a second record lock answers False at once; after the release one is granted",
       [&](TQDBDatabaseTableLockManager& Locks) {
         ASSERT_TRUE(Locks.LockRecord(0, fileA, record, 15, 100));
         ManualClock clock;
         // A session has one record lock per table, so even a different record is refused while
         // the first is held.
         EXPECT_FALSE(Locks.LockRecord(0, fileA, {41, 0}, 15, 100));
         EXPECT_EQ(clock.Sleeps, 0);
         EXPECT_TRUE(Locks.UnlockRecord(0, fileA, record));
         // A release without a lock answers false here; for a table lock it would raise error
         // 20202.
         EXPECT_FALSE(Locks.UnlockRecord(0, fileA, record));
         EXPECT_TRUE(Locks.LockRecord(0, fileA, {41, 0}, 15, 100));
         EXPECT_TRUE(Locks.UnlockRecord(0, fileA, {41, 0}));
       }},
      {"another process's ltS keeps ltRW out until released; ltXIRW is granted",
       [&](TQDBDatabaseTableLockManager& Locks) {
         ASSERT_TRUE(child.Do("lock 0 ltS"));
         EXPECT_FALSE(Locks.LockTable(0, ltRW, fileA, 1, 100, false, false));
         EXPECT_TRUE(Locks.LockTable(0, ltXIRW, fileA, 1, 100, false, false));
         ASSERT_TRUE(child.Do("unlock 0 ltS"));
         // The session keeps its own ltXIRW meanwhile: the matrix, which has ltRW refused beside
         // ltXIRW, applies between sessions only.
         EXPECT_TRUE(Locks.LockTable(0, ltRW, fileA, 1, 100, false, false));
         EXPECT_TRUE(Locks.UnlockTable(0, ltRW, fileA, false, false));
         EXPECT_TRUE(Locks.UnlockTable(0, ltXIRW, fileA, false, false));
       }},
      {"ltXIRW beside another's ltSIRW only with the allowance",
       [&](TQDBDatabaseTableLockManager& Locks) {
         ASSERT_TRUE(child.Do("lock 0 ltSIRW"));
         EXPECT_FALSE(Locks.LockTable(0, ltXIRW, fileA, 1, 100, false, false));
         // The last argument is the allowance; it lifts the one refusal the matrix gives for this
         // pair.
         EXPECT_TRUE(Locks.LockTable(0, ltXIRW, fileA, 1, 100, false, true));
         EXPECT_TRUE(Locks.UnlockTable(0, ltXIRW, fileA, false, false));
         ASSERT_TRUE(child.Do("unlock 0 ltSIRW"));
       }},
      {"ltIS taken twice stays after one release",
       [&](TQDBDatabaseTableLockManager& Locks) {
         ASSERT_TRUE(Locks.LockTable(0, ltIS, fileA, 1, 100, false, false));
         ASSERT_TRUE(Locks.LockTable(0, ltIS, fileA, 1, 100, false, false));
         // Two takes need two releases, so the table stays closed to the child's ltX until the
         // second one.
         EXPECT_TRUE(Locks.UnlockTable(0, ltIS, fileA, false, false));
         EXPECT_FALSE(child.Do("lock 0 ltX"));
         EXPECT_TRUE(Locks.UnlockTable(0, ltIS, fileA, false, false));
         EXPECT_TRUE(child.Do("lock 0 ltX"));
         EXPECT_TRUE(child.Do("unlock 0 ltX"));
       }},
      {"releasing ltX keeps a covered ltS, now with its own byte",
       [&](TQDBDatabaseTableLockManager& Locks) {
         ASSERT_TRUE(Locks.LockTable(0, ltX, fileA, 1, 100, false, false));
         ASSERT_TRUE(Locks.LockTable(0, ltS, fileA, 1, 100, false, false));
         // While ltX stands, ltS exists only in the session's list. Once ltX is released the list
         // alone would be invisible to the child, so ltS must have its byte, and the refused ltRW
         // proves it.
         EXPECT_FALSE(Locks.SessionLocks(0).FindLock(ltS, tableA)->HasPhysicalLock);
         EXPECT_TRUE(Locks.UnlockTable(0, ltX, fileA, false, false));
         EXPECT_TRUE(Locks.SessionLocks(0).FindLock(ltS, tableA)->HasPhysicalLock);
         EXPECT_FALSE(child.Do("lock 0 ltRW"));
         EXPECT_TRUE(child.Do("lock 0 ltIS"));
         EXPECT_TRUE(child.Do("unlock 0 ltIS"));
         EXPECT_TRUE(Locks.UnlockTable(0, ltS, fileA, false, false));
         EXPECT_TRUE(child.Do("lock 0 ltRW"));
         EXPECT_TRUE(child.Do("unlock 0 ltRW"));
       }},
      {"a record another process holds is refused, another record is granted",
       [&](TQDBDatabaseTableLockManager& Locks) {
         ASSERT_TRUE(child.Do("record 0 40 3"));
         EXPECT_TRUE(Locks.IsRecordLocked(0, fileA, record));
         EXPECT_FALSE(Locks.LockRecord(0, fileA, record, 1, 100));
         // Same page, different item: both numbers decide whether two records are the same.
         EXPECT_TRUE(Locks.LockRecord(0, fileA, {40, 4}, 1, 100));
         EXPECT_TRUE(Locks.UnlockRecord(0, fileA, {40, 4}));
         ASSERT_TRUE(child.Do("unrecord 0"));
         EXPECT_FALSE(Locks.IsRecordLocked(0, fileA, record));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TQDBDatabaseTableLockManager locks(kLockSessions, manager);
    c.Run(locks);
    locks.Close();  // nothing left behind
  }
}

TEST_F(TableLockManagerTest, AnExclusiveDatabaseGrantsTableLocksAndRecordsNothing) {
  manager.CloseDatabase();
  bool readOnly = false;
  bool repairNeeded = false;
  bool multiUser = false;
  manager.OpenDatabase(path, TQDBPassword{"", craRijndael_128}, readOnly, repairNeeded, true, multiUser);
  TQDBDatabaseTableLockManager locks(kLockSessions, manager);
  fileA.OpenFile(tableA);
  FileFaults calls;
  EXPECT_TRUE(locks.LockTable(0, ltIS, fileA, 1, 100, false, false));
  EXPECT_TRUE(locks.LockTable(0, ltS, fileA, 1, 100, false, false));
  // Nothing is recorded although both locks were granted, so the release below finds nothing and
  // still has to answer true; in a shared database it would raise error 20202.
  EXPECT_TRUE(locks.SessionLocks(0).Empty());
  EXPECT_TRUE(locks.UnlockTable(0, ltS, fileA, false, false));
  EXPECT_EQ(calls.TotalCalls(), 0);
}

// Takes ltS and a record lock as session 7 and lets the child read the bytes.
QDB_CHILD_SCENARIO(ReadLockBytes) {
  TQDBDiskPageManager manager;
  OpenDisk(manager, args.at(0), "", true);
  TQDBInternalDBDirectAccessFile file(manager, ptTableLocks);
  file.OpenFile(std::stoi(args.at(1)));
  std::string line;
  while (std::getline(std::cin, line)) {
    std::uint8_t slot[6] = {};
    // Six kinds have a row of 500 bytes each, which takes 3000 bytes; the record slots of 6 bytes
    // follow, so session 7 has its slot at 3000 + 7 * 6 = 3042, a 32-bit page number and a 16-bit
    // item number.
    file.ReadBuffer(slot, 6, 3042);
    // 507 is 1 * 500 + 7, session 7's ltS byte, and 2507 is 5 * 500 + 7, its ltU byte, which marks
    // the record lock.
    std::cout << file.IsByteLocked(507) << ' ' << file.IsByteLocked(2507) << ' '
              << GetLittleEndian<std::int32_t>(slot) << ' ' << GetLittleEndian<std::uint16_t>(slot + 4) << std::endl;
  }
  return 0;
}

TEST_F(TableLockManagerTest, AnotherProcessSeesSessionSevensBytesAndRecordSlot) {
  ChildProcess child = ChildProcess::Start("ReadLockBytes", {path, std::to_string(tableA)});
  TQDBDatabaseTableLockManager locks(kLockSessions, manager);
  child.WriteLine("look");
  EXPECT_EQ(child.ReadLine(), "0 0 0 0");
  ASSERT_TRUE(locks.LockTable(7, ltS, fileA, 1, 100, false, false));
  ASSERT_TRUE(locks.LockRecord(7, fileA, {123456, 789}, 1, 100));
  child.WriteLine("look");
  EXPECT_EQ(child.ReadLine(), "1 1 123456 789");
  // The release frees the byte but leaves the slot's numbers in place, so a reader has to test the
  // byte before it uses the slot.
  EXPECT_TRUE(locks.UnlockRecord(7, fileA, {123456, 789}));
  EXPECT_TRUE(locks.UnlockTable(7, ltS, fileA, false, false));
  child.WriteLine("look");
  EXPECT_EQ(child.ReadLine(), "0 0 123456 789") << "the slot means nothing without its byte";
}

TEST_F(TableLockManagerTest, AByteThatCannotBeTakenUnderTheMutexGivesTheMutexBack) {
  LockServer child(path, tableA, tableB);
  TQDBDatabaseTableLockManager locks(kLockSessions, manager);
  {
    // ltS * 500 + 0 is session 0's own ltS byte. Nobody holds it, so the refusal is a failure and
    // raises an error, where a lock held by another session would give false.
    RefuseLockAt refuse(LocksByteOffset(ltS * kLockSessions + 0));
    EXPECT_QDB_ERROR(locks.LockTable(0, ltS, fileA, 1, 100, false, false), 20203,
                     "Cannot set table lock - Native error: 20203");
    // The child can take the mutex only if the failed call has given it back; otherwise one error
    // would shut out every other process.
    EXPECT_TRUE(child.Do("mutex 0"));
  }
  {
    // A record lock is set through the session's ltU byte, so refusing that one breaks it at the
    // same point.
    RefuseLockAt refuse(LocksByteOffset(ltU * kLockSessions + 0));
    EXPECT_QDB_ERROR(locks.LockRecord(0, fileA, {5, 5}, 1, 100), 20205, "Cannot lock record - Native error: 20205");
    EXPECT_TRUE(child.Do("mutex 0"));
  }
  locks.Close();
  EXPECT_TRUE(child.Do("lock 0 ltX")) << "nothing was left taken";
}

TEST_F(TableLockManagerTest, ACoveredLockWhoseByteFailsKeepsTheStrongLock) {
  LockServer child(path, tableA, tableB);
  TQDBDatabaseTableLockManager locks(kLockSessions, manager);
  ASSERT_TRUE(locks.LockTable(0, ltX, fileA, 1, 100, false, false));
  // Under ltX neither ltIS nor ltS gets a byte, so the release of ltX must first take two.
  ASSERT_TRUE(locks.LockTable(0, ltIS, fileA, 1, 100, false, false));
  ASSERT_TRUE(locks.LockTable(0, ltS, fileA, 1, 100, false, false));
  {
    RefuseLockAt refuse(LocksByteOffset(ltS * kLockSessions + 0));
    // The covered locks get their bytes before ltX is let go. ltIS succeeds, ltS fails, and the
    // release stops there with ltX still in force, so that ltS does not lose its protection.
    EXPECT_FALSE(locks.UnlockTable(0, ltX, fileA, false, false));
  }
  const TQDBTableLockList& list = locks.SessionLocks(0);
  EXPECT_TRUE(list.FindLock(ltX, tableA)->HasPhysicalLock) << "the strong lock stays recorded";
  EXPECT_TRUE(list.FindLock(ltIS, tableA)->HasPhysicalLock);
  EXPECT_FALSE(list.FindLock(ltS, tableA)->HasPhysicalLock) << "its byte was not taken";
  EXPECT_FALSE(child.Do("lock 0 ltIS")) << "ltX still keeps every other session out";

  // The same call again completes the release, because the refusal ended with the block.
  EXPECT_TRUE(locks.UnlockTable(0, ltX, fileA, false, false));
  EXPECT_TRUE(list.FindLock(ltS, tableA)->HasPhysicalLock);
  EXPECT_FALSE(child.Do("lock 0 ltRW"));
  EXPECT_TRUE(child.Do("lock 0 ltSIRW"));
  EXPECT_TRUE(child.Do("unlock 0 ltSIRW"));
  EXPECT_TRUE(locks.UnlockTable(0, ltS, fileA, false, false));
  EXPECT_TRUE(locks.UnlockTable(0, ltIS, fileA, false, false));
  EXPECT_TRUE(child.Do("lock 0 ltX"));
  locks.Close();
}

// Only a lock that gives a covered weaker lock its byte needs the mutex to be released.
TEST_F(TableLockManagerTest, AByteIsGivenBackAtOnceWhileAnotherProcessHoldsTheMutex) {
  LockServer child(path, tableA, tableB);
  TQDBDatabaseTableLockManager locks(kLockSessions, manager);
  ASSERT_TRUE(locks.LockTable(0, ltS, fileA, 1, 100, false, false));
  ASSERT_TRUE(locks.LockRecord(0, fileA, {7, 3}, 1, 100));
  // ltRW covers ltIS, so the ltIS on table B has no byte of its own until ltRW is released.
  ASSERT_TRUE(locks.LockTable(0, ltRW, fileB, 1, 100, false, false));
  ASSERT_TRUE(locks.LockTable(0, ltIS, fileB, 1, 100, false, false));
  ASSERT_TRUE(child.Do("hold 0"));
  ASSERT_TRUE(child.Do("hold 1"));
  RecordingClock clock;
  EXPECT_TRUE(locks.UnlockRecord(0, fileA, {7, 3}));
  // The last argument asks for an answer without waiting. Table A's locks need no byte taken in
  // their place, so the held mutex does not matter to them.
  EXPECT_TRUE(locks.UnlockTable(0, ltS, fileA, false, false, true));
  EXPECT_FALSE(locks.UnlockTable(0, ltRW, fileB, false, false, true)) << "ltIS needs its byte under the mutex";
  EXPECT_TRUE(clock.Slept.empty());
  EXPECT_TRUE(locks.SessionLocks(0).FindLock(ltRW, tableB)->HasPhysicalLock) << "kept recorded";
  ASSERT_TRUE(child.Do("free 0"));
  ASSERT_TRUE(child.Do("free 1"));
  EXPECT_TRUE(child.Do("lock 0 ltX")) << "table A's bytes are all free";
  EXPECT_TRUE(child.Do("unlock 0 ltX"));
  EXPECT_TRUE(locks.UnlockTable(0, ltRW, fileB, false, false));
  EXPECT_FALSE(child.Do("lock 1 ltX")) << "ltIS holds its own byte now";
  EXPECT_TRUE(locks.UnlockTable(0, ltIS, fileB, false, false));
  EXPECT_TRUE(child.Do("lock 1 ltX"));
  EXPECT_TRUE(child.Do("unlock 1 ltX"));
  locks.Close();
}

TEST_F(TableLockManagerTest, AKilledProcessLeavesNoLockBehind) {
  LockServer child(path, tableA, tableB);
  ASSERT_TRUE(child.Do("lock 0 ltIS"));
  ASSERT_TRUE(child.Do("lock 0 ltSIRW"));
  ASSERT_TRUE(child.Do("record 0 8 1"));
  ASSERT_TRUE(child.Do("lock 1 ltX"));
  TQDBDatabaseTableLockManager locks(kLockSessions, manager);
  EXPECT_FALSE(locks.LockTable(0, ltX, fileA, 1, 100, false, false));
  EXPECT_FALSE(locks.LockRecord(0, fileA, {8, 1}, 1, 100));
  EXPECT_FALSE(locks.LockTable(0, ltIS, fileB, 1, 100, false, false));
  child.Process().Kill(SIGKILL);
  // The signal may take effect after Kill returns; after Wait the child's descriptors are closed
  // and the system has dropped the byte locks with them.
  child.Process().Wait();
  EXPECT_TRUE(locks.LockTable(0, ltX, fileA, 1, 100, false, false));
  EXPECT_TRUE(locks.LockTable(0, ltX, fileB, 1, 100, false, false));
  // ltX goes first, so that the record lock is tested against what the dead process left and not
  // under the cover of the session's own ltX.
  EXPECT_TRUE(locks.UnlockTable(0, ltX, fileA, false, false));
  EXPECT_TRUE(locks.LockRecord(0, fileA, {8, 1}, 1, 100));
  EXPECT_TRUE(locks.UnlockRecord(0, fileA, {8, 1}));
  EXPECT_TRUE(locks.UnlockTable(0, ltX, fileB, false, false));
  locks.Close();
}

TEST_F(TableLockManagerTest, TableLockAttemptsSleepARandomTimeFromHalfTheDelayOnTheClock) {
  LockServer child(path, tableA, tableB);
  ASSERT_TRUE(child.Do("lock 0 ltX"));
  TQDBDatabaseTableLockManager locks(kLockSessions, manager);
  for (std::uint32_t delay : {100u, 40u, 1u}) {
    SCOPED_TRACE(delay);
    RecordingClock clock;
    EXPECT_FALSE(locks.LockTable(0, ltIS, fileA, 50, delay, false, false));
    ASSERT_EQ(clock.Slept.size(), 49u) << "no sleep after the last attempt";
    const auto [shortest, longest] = std::minmax_element(clock.Slept.begin(), clock.Slept.end());
    EXPECT_GE(*shortest, delay / 2);
    // The sleeps run from half the delay up to twice that half minus 1: 50 to 99 for 100, 20 to 39
    // for 40. For a delay of 1 the half is 0, and the test for 0 keeps the unsigned subtraction
    // from wrapping round.
    EXPECT_LE(*longest, delay / 2 * 2 == 0 ? 0 : delay / 2 * 2 - 1);
    // A delay of 1 leaves no room to vary; from 40 on, 49 sleeps drawn from at least 20 values are
    // all but certain to differ.
    if (delay >= 40) {
      EXPECT_NE(*shortest, *longest);
    }
  }
  ASSERT_TRUE(child.Do("unlock 0 ltX"));
}

TEST_F(TableLockManagerTest, AWaitingRequestLeavesTheCriticalSectionWhileItSleeps) {
  TQDBDatabaseTableLockManager locks(kLockSessions, manager);
  TQDBTableLocksFile secondA(manager);
  secondA.OpenFile(tableA);
  ASSERT_TRUE(locks.LockTable(3, ltS, secondA, 1, 100, false, false));
  RecordingClock clock;
  // Another thread of the process releases session 3's ltS during the first sleep.
  clock.DuringSleep = [&] {
    // A second thread is needed because a critical section may let its own thread in again. If
    // LockTable slept inside it, this release would block and join would not return.
    std::thread releaser([&] { EXPECT_TRUE(locks.UnlockTable(3, ltS, secondA, false, false)); });
    releaser.join();
  };
  EXPECT_TRUE(locks.LockTable(0, ltRW, fileA, 5, 100, false, false));
  EXPECT_EQ(clock.Slept.size(), 1u);
  EXPECT_TRUE(locks.UnlockTable(0, ltRW, fileA, false, false));
  locks.Close();
}

TEST_F(TableLockManagerTest, RecordLocksRetryWithFixedSleepsWithinTheirTimeLimit) {
  LockServer child(path, tableA, tableB);
  ASSERT_TRUE(child.Do("record 0 8 1"));
  TQDBDatabaseTableLockManager locks(kLockSessions, manager);
  {
    ManualClock clock;
    EXPECT_FALSE(locks.LockRecord(0, fileA, {8, 1}, 15, 100));
    // 15 tries have 14 gaps, each the full 100 ms without a random part: 14 * 100 = 1400.
    EXPECT_EQ(clock.Sleeps, 14);
    EXPECT_EQ(clock.Now, 1400u);
  }
  {
    // A limit already used up by a slow first round ends the loop at once.
    struct SlowClock : ManualClock {
      // Each look at the clock moves it on by 1500, as long as 15 tries of 100 ms, so the time is
      // up after the first try and no sleep follows.
      std::uint64_t TickCount() override { return Now += 1500; }
    } clock;
    EXPECT_FALSE(locks.LockRecord(0, fileA, {8, 1}, 15, 100));
    EXPECT_EQ(clock.Sleeps, 0);
  }
  ASSERT_TRUE(child.Do("unrecord 0"));
  locks.Close();
}

TEST_F(TableLockManagerTest, ACommitTakesReadWriteLocksOnItsTablesOrNone) {
  LockServer child(path, tableA, tableB);
  TQDBDatabaseTableLockManager locks(kLockSessions, manager);
  EXPECT_TRUE(locks.AddRWLocksBeforeCommit(0)) << "a session without locks";
  ASSERT_TRUE(locks.LockTable(0, ltXIRW, fileA, 1, 100, false, false));
  ASSERT_TRUE(locks.LockTable(0, ltXIRW, fileB, 1, 100, false, false));
  ASSERT_TRUE(child.Do("lock 1 ltS"));
  {
    // Table B stays blocked by the child's ltS, so the commit uses up its tries: 900 attempts with
    // a sleep between them give 899.
    ManualClock clock;
    EXPECT_FALSE(locks.AddRWLocksBeforeCommit(0));
    EXPECT_EQ(clock.Sleeps, 899);
  }
  EXPECT_FALSE(locks.SessionLocks(0).LockExists(ltRW, tableA)) << "released again";
  // ltS may stand beside ltXIRW but not beside ltRW, so this grant shows that the ltRW on table A
  // is gone from the file as well as from the list.
  EXPECT_TRUE(child.Do("lock 0 ltS"));
  ASSERT_TRUE(child.Do("unlock 0 ltS"));
  ASSERT_TRUE(child.Do("unlock 1 ltS"));

  EXPECT_TRUE(locks.AddRWLocksBeforeCommit(0));
  EXPECT_FALSE(child.Do("lock 0 ltS"));
  EXPECT_FALSE(child.Do("lock 1 ltS"));
  // Drops ltRW and ltXIRW of both tables in one call.
  EXPECT_TRUE(locks.ClearTransactionLocks(0));
  EXPECT_TRUE(locks.SessionLocks(0).Empty());
  EXPECT_TRUE(child.Do("lock 1 ltX"));
  ASSERT_TRUE(child.Do("unlock 1 ltX"));
  locks.Close();
}

TEST_F(TableLockManagerTest, ARecordLockOutlivesItsTransactionAndStaysVisible) {
  LockServer child(path, tableA, tableB);
  TQDBDatabaseTableLockManager locks(kLockSessions, manager);
  ASSERT_TRUE(locks.LockTable(0, ltXIRW, fileA, 1, 100, false, false));
  // Nobody else can change the table: the record lock needs no byte yet.
  ASSERT_TRUE(locks.LockRecord(0, fileA, {9, 2}, 1, 100));
  EXPECT_FALSE(locks.SessionLocks(0).FindLock(ltU, tableA)->HasPhysicalLock);
  ASSERT_TRUE(locks.AddRWLocksBeforeCommit(0));
  EXPECT_TRUE(locks.ClearTransactionLocks(0));

  // The record lock still needs protection after the transaction ends, so ltXIRW is replaced by
  // the weaker ltSIRW, and ltU, until now covered, gets its byte.
  const TQDBTableLockList& list = locks.SessionLocks(0);
  EXPECT_FALSE(list.LockExists(ltXIRW, tableA));
  EXPECT_FALSE(list.LockExists(ltRW, tableA));
  EXPECT_TRUE(list.FindLock(ltSIRW, tableA)->HasPhysicalLock);
  EXPECT_TRUE(list.FindLock(ltU, tableA)->HasPhysicalLock);
  EXPECT_FALSE(child.Do("record 0 9 2")) << "the record is seen locked by another process";
  EXPECT_TRUE(child.Do("record 0 9 3"));
  ASSERT_TRUE(child.Do("unrecord 0"));
  EXPECT_FALSE(child.Do("lock 0 ltXIRW"));

  EXPECT_TRUE(locks.UnlockRecord(0, fileA, {9, 2}));
  // The ltSIRW that came with the end of the transaction is released like any other lock; Close
  // would raise an error otherwise.
  EXPECT_TRUE(locks.UnlockTable(0, ltSIRW, fileA, false, false));
  locks.Close();
  EXPECT_TRUE(child.Do("lock 0 ltX"));
}

TEST_F(TableLockManagerTest, ErrorsNameTheirCause) {
  TQDBDatabaseTableLockManager locks(kLockSessions, manager);
  TQDBTableLocksFile closed(manager);
  const std::string range =
      "Cannot set table lock. Try to repair database or to increase number of allowed connections - Native error: "
      "20200";
  // Sessions run from 0 to 499, so kLockSessions itself is the first number out of range. The
  // manager and the file object give the same code and message for it. Each call on a closed file
  // has its own code, which tells where the error arose.
  struct {
    const char* Name;
    std::function<void()> Call;
    std::int32_t Code;
    std::string Message;
  } const cases[] = {
      {"release of a lock not held", [&] { locks.UnlockTable(0, ltS, fileA, false, false); }, 20202,
       "Cannot remove table lock. Lock not found - Native error: 20202"},
      {"session past the manager's count", [&] { locks.LockTable(kLockSessions, ltS, fileA, 1, 1, false, false); },
       20200, range},
      {"session past the file's count", [&] { fileA.LockTable(kLockSessions, ltS); }, 20200, range},
      {"negative session", [&] { fileA.LockRecord(-1, {1, 1}); }, 20200, range},
      {"closed: LockTable", [&] { closed.LockTable(0, ltS); }, 10489, "Nil pointer occured - Native error: 10489"},
      {"closed: IsTableLockedByAnyOtherSession", [&] { closed.IsTableLockedByAnyOtherSession(0, ltS); }, 10490,
       "Nil pointer occured - Native error: 10490"},
      {"closed: LockRecord", [&] { closed.LockRecord(0, {1, 1}); }, 10491, "Nil pointer occured - Native error: 10491"},
      {"closed: UnlockRecord", [&] { closed.UnlockRecord(0, {1, 1}); }, 10492,
       "Nil pointer occured - Native error: 10492"},
      {"closed: IsRecordLockedByAnyOtherSession", [&] { closed.IsRecordLockedByAnyOtherSession(0, {1, 1}); }, 10493,
       "Nil pointer occured - Native error: 10493"},
      {"closed: UnlockTable", [&] { closed.UnlockTable(0, ltS); }, 10494, "Nil pointer occured - Native error: 10494"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_QDB_ERROR(c.Call(), c.Code, c.Message);
  }
  EXPECT_TRUE(locks.UnlockTable(0, ltS, fileA, true, false)) << "IgnoreIfNoLock";
  // The answer is false and not an error: ltX has no row among the bytes, so this call has nothing
  // to take.
  EXPECT_FALSE(fileA.LockTable(0, ltX)) << "ltX has no byte";
  EXPECT_FALSE(fileA.UnlockTable(0, ltX));

  ASSERT_TRUE(locks.LockTable(4, ltIS, fileA, 1, 100, false, false));
  EXPECT_QDB_ERROR(locks.Close(), 20201, "Some table locks still exist - Native error: 20201");
  // The refused Close leaves the manager usable: the lock can be released and Close called again.
  EXPECT_TRUE(locks.UnlockTable(4, ltIS, fileA, false, false));
  locks.Close();
}

// In a file no other process can open, the connections of this process keep each other
// out as in a shared file, without a byte lock on the file.
TEST_F(LockFixture, InAFileHeldAloneLocksBetweenSessionsTakeNoByteOfTheFile) {
  fileA.CloseFile();
  fileB.CloseFile();
  manager.CloseDatabase();
  // Opened without the last argument that asks for several users, so no other process can get at
  // the file.
  OpenDisk(manager, path);
  fileA.OpenFile(tableA);
  const TQDBPageItemID record{40, 3};
  // Counts from here to the end of the test; calls made while opening are not included.
  FileFaults faults;
  {
    TQDBDatabaseTableLockManager locks(kLockSessions, manager);
    ASSERT_TRUE(locks.LockTable(0, ltIS, fileA, 1, 0, false, false));
    EXPECT_FALSE(locks.LockTable(1, ltX, fileA, 1, 0, false, false));
    ASSERT_TRUE(locks.LockTable(0, ltRW, fileA, 1, 0, false, false));
    EXPECT_FALSE(locks.LockTable(1, ltS, fileA, 1, 0, false, false));
    ASSERT_TRUE(locks.LockRecord(0, fileA, record, 1, 0));
    EXPECT_TRUE(locks.IsRecordLocked(1, fileA, record));
    EXPECT_FALSE(locks.LockRecord(1, fileA, record, 1, 0));
    EXPECT_TRUE(locks.UnlockTable(0, ltRW, fileA, false, false));
    EXPECT_TRUE(locks.LockTable(1, ltS, fileA, 1, 0, false, false));
    EXPECT_TRUE(locks.UnlockTable(1, ltS, fileA, false, false));
    EXPECT_TRUE(locks.UnlockRecord(0, fileA, record));
    EXPECT_FALSE(locks.IsRecordLocked(1, fileA, record));
    EXPECT_TRUE(locks.UnlockTable(0, ltIS, fileA, false, false));
    ASSERT_TRUE(locks.LockTable(1, ltX, fileA, 1, 0, false, false));
    EXPECT_FALSE(locks.LockTable(0, ltIS, fileA, 1, 0, false, false));
    EXPECT_TRUE(locks.UnlockTable(1, ltX, fileA, false, false));
    locks.Close();
  }
  {
    // The highest session number, the first to take a lock, keeps the lower ones out.
    TQDBDatabaseTableLockManager locks(kLockSessions, manager);
    const std::int32_t last = kLockSessions - 1;
    ASSERT_TRUE(locks.LockTable(last, ltX, fileA, 1, 0, false, false));
    // Probes numbers below the holder's, from the first session up to its direct neighbour 498.
    for (const std::int32_t session : {0, 1, last - 1})
      EXPECT_FALSE(locks.LockTable(session, ltIS, fileA, 1, 0, false, false)) << session;
    EXPECT_TRUE(locks.UnlockTable(last, ltX, fileA, false, false));
    EXPECT_TRUE(locks.LockTable(0, ltIS, fileA, 1, 0, false, false));
    EXPECT_TRUE(locks.UnlockTable(0, ltIS, fileA, false, false));
    locks.Close();
  }
  EXPECT_EQ(faults.Calls(FileFaults::Call::FcntlLock), 0);
}

}  // namespace
}  // namespace qdb::test
