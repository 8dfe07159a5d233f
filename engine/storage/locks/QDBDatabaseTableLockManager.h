#pragma once
// TQDBDatabaseTableLockManager: every table and record lock of the sessions of one open
// database file. A request is first decided on the session's own list (a kind it
// already holds counts up, a kind a stronger lock of it covers is granted without a
// byte); only a new physical lock goes to the table's locks file, where the test of the
// other sessions' bytes and the take of its own run under the file's mutex, retried
// with sleeps; a byte is given back without the mutex. The manager's critical section
// is left while sleeping, so that other threads of the process can release their
// locks meanwhile. On an exclusively opened file ltIS and ltS are granted at once and
// nothing is recorded: only this process reads the file, and only the write locks keep
// its own connections apart. In any file that no other process can open (single-user
// or exclusive), the tests and takes are made on the sessions' lists alone, which know
// every lock of this process: the bytes of the locks file are taken only in a file
// opened multi-user.
//
// A listener, when set, hears of every attempt at ltRW or ltX made through the files'
// bytes, so that reads holding ltS across calls can make way, and of every refused
// request, so that the refused session's own such reads end before it waits.
//
// The mutex of a locks file is given back on every path, errors included: a mutex
// kept by mistake would lock the table for every process until this one ends.

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/storage/file/QDBPageItemID.h"
#include "engine/storage/locks/QDBTableLockList.h"

namespace qdb {

class TQDBDiskPageManager;
class TQDBTableLocksFile;
class TQDBWriteLockListener;

// Tries and delays of the lock requests (milliseconds).
constexpr std::int32_t kOpenTableLockTryCount = 50;
constexpr std::uint32_t kOpenTableLockDelayMS = 100;
constexpr std::int32_t kReadLockTryCount = 2250;
constexpr std::uint32_t kReadLockDelayMS = 40;
constexpr std::int32_t kTransactionLockTryCount = 900;
constexpr std::uint32_t kTransactionLockDelayMS = 100;
constexpr std::int32_t kRecordLockTryCount = 15;
constexpr std::uint32_t kRecordLockDelayMS = 100;

class TQDBDatabaseTableLockManager {
public:
  TQDBDatabaseTableLockManager(std::int32_t MaxSessionCount, TQDBDiskPageManager& PageManager);
  TQDBDatabaseTableLockManager(const TQDBDatabaseTableLockManager&) = delete;
  TQDBDatabaseTableLockManager& operator=(const TQDBDatabaseTableLockManager&) = delete;

  std::int32_t MaxSessionCount() const { return FMaxSessionCount; }
  // 20201 when a session still holds a lock.
  void Close() const;

  // Up to TryCount attempts with random sleeps from DelayMS div 2 up to (not including)
  // 2 x (DelayMS div 2). A session asks for ltSIRW on a table only once: a second
  // request answers False at once. 20203 when the byte cannot be taken after the test.
  bool LockTable(std::int32_t SessionID, TQDBLockType LockType, TQDBTableLocksFile& TableLocksFile,
                 std::int32_t TryCount, std::uint32_t DelayMS, bool NoThreadLock, bool AllowXIRWAfterSIRW);
  // One count of the kind; with the last count of a physical lock, the session's
  // covered weaker locks on the table get their own bytes first, then the byte (for
  // ltX the mutex) goes. False, and the lock kept recorded, when that cannot be done.
  // 20202 for a lock not held unless IgnoreIfNoLock; 20204 when the byte cannot be
  // unlocked. SingleAttempt tries the locks file's mutex (needed only when covered
  // locks get their bytes) once instead of retrying with pauses, for a caller that
  // must not sleep and tries again later.
  bool UnlockTable(std::int32_t SessionID, TQDBLockType LockType, TQDBTableLocksFile& TableLocksFile,
                   bool IgnoreIfNoLock, bool IgnoreCount, bool SingleAttempt = false);
  // One record lock per session and table: False at once for a second. Retried
  // TryCount times DelayMS apart within TryCount x DelayMS. 20205 when the byte cannot be
  // taken after the test.
  bool LockRecord(std::int32_t SessionID, TQDBTableLocksFile& TableLocksFile, TQDBPageItemID RecordID,
                  std::int32_t TryCount, std::uint32_t DelayMS);
  // False when the session holds no record lock on the table; 20206 when the byte
  // cannot be unlocked.
  bool UnlockRecord(std::int32_t SessionID, TQDBTableLocksFile& TableLocksFile, TQDBPageItemID RecordID);
  // Whether another session holds a record lock on RecordID.
  bool IsRecordLocked(std::int32_t SessionID, TQDBTableLocksFile& TableLocksFile, TQDBPageItemID RecordID);

  // Before a commit writes: ltRW on every table the session changed in its transaction
  // (ltXIRW). False, with those ltRW released again, when one cannot be had; 20234 when
  // one survives its release.
  bool AddRWLocksBeforeCommit(std::int32_t SessionID);
  // After a commit and at a rollback: ltSIRW on each table where the session still
  // holds a record lock, then every ltXIRW and ltRW released. False, with them kept,
  // when an ltSIRW cannot be had.
  bool ClearTransactionLocks(std::int32_t SessionID);

  // At a disconnect, after its rollback: every lock the session still holds, so that
  // the next connection given its number inherits none. False when one stays.
  bool ReleaseSessionLocks(std::int32_t SessionID);

  void Lock() { FCSect.lock(); }
  void Unlock() { FCSect.unlock(); }
  // Enters the critical section only when no other thread is in it.
  bool TryLock() { return FCSect.try_lock(); }

  // Nil for none; the listener outlives its setting.
  void SetWriteLockListener(TQDBWriteLockListener* Listener) { FWriteLockListener = Listener; }

  // The session's locks: 20200 for a number outside 0 to MaxSessionCount - 1.
  const TQDBTableLockList& SessionLocks(std::int32_t SessionID) const;

private:
  class TSectionHold;

  // Tells the listener that a request of the session was refused.
  void TellRefused(std::int32_t SessionID) const;
  // Kinds granted at once, unrecorded, on an exclusively opened file.
  bool IsGrantedByExclusiveOpen(TQDBLockType LockType) const;

  // The session's list to change: 20200 for a number outside 0 to MaxSessionCount - 1.
  TQDBTableLockList& SessionList(std::int32_t SessionID);
  std::size_t SessionNumber(std::int32_t SessionID) const;
  // The lists of the sessions numbered below FSessionsReached: the others are empty.
  std::span<const TQDBTableLockList> ReachedLists() const;
  // One attempt under the locks file's mutex: test the other sessions' bytes, take
  // the session's own, record it. The mutex stays taken only for a granted ltX.
  bool TryLockTable(std::int32_t SessionID, TQDBLockType LockType, TQDBTableLocksFile& TableLocksFile,
                    bool AllowXIRWAfterSIRW);
  bool TryLockRecord(std::int32_t SessionID, TQDBTableLocksFile& TableLocksFile, TQDBPageItemID RecordID);
  // One count of a held lock; with the last count of a physical lock its byte goes
  // (after the covered weaker locks got theirs). False, the lock recorded again, when
  // that cannot be done.
  bool RemoveLock(std::int32_t SessionID, TQDBLockType LockType, TQDBTableLocksFile& TableLocksFile, bool IgnoreCount,
                  TSectionHold& Hold);
  // The session's entries on the table that the released kind covered and that own no
  // byte get their own; only those whose byte was taken are marked physical. False
  // when one failed or the mutex could not be had.
  bool SetWeakerLocksPhysical(std::int32_t SessionID, TQDBLockType LockType, TQDBTableLocksFile& TableLocksFile,
                              TSectionHold& Hold);
  // Gives back the byte of the released kind (for ltX the mutex).
  bool ReleasePhysicalLock(std::int32_t SessionID, TQDBLockType LockType, TQDBTableLocksFile& TableLocksFile,
                           TSectionHold& Hold);
  // Each ltXIRW table of the session that has nothing as strong as ltRW yet gets ltRW.
  bool LockRWForTransactionTables(std::int32_t SessionID);
  bool LockSIRWForLockedRecords(std::int32_t SessionID);
  // Releases every entry of the kinds with the given count handling, each through its
  // table's locks file.
  void UnlockAllOfKinds(std::int32_t SessionID, std::initializer_list<TQDBLockType> Kinds, bool IgnoreCount);

  std::vector<TQDBTableLockList> FSessionLockList;
  // One past the highest session number whose list was ever handed out: the tests of
  // the other sessions' locks look no further than that, not through every possible
  // session for each record written.
  std::size_t FSessionsReached = 0;
  std::int32_t FMaxSessionCount;
  std::recursive_mutex FCSect;
  TQDBDiskPageManager& LPageManager;
  TQDBWriteLockListener* FWriteLockListener = nullptr;
};

}  // namespace qdb
