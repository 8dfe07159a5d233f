/*
 * Grants and releases table and record locks for the sessions of one database file. LockTable and
 * LockRecord first consult the session's own list, then repeat a single attempt (TryLockTable,
 * TryLockRecord) that tests the other sessions and takes the lock. Unlocking passes through
 * RemoveLock, which gives covered weaker locks their own bytes before the stronger lock goes. The
 * transaction methods apply these steps to a copy of the session's list. They share
 * FSessionLockList, guarded by one recursive section, so a caller that passes NoThreadLock must
 * already hold that section.
 */
#include "engine/storage/locks/QDBDatabaseTableLockManager.h"

#include <algorithm>
#include <functional>
#include <span>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/file/RetryCall.h"
#include "engine/storage/locks/QDBWriteLockListener.h"
#include "engine/storage/system/QDBLockType.h"
#include "engine/storage/system/QDBTableLocksFile.h"
#include "platform/os/Clock.h"
#include "platform/os/Random.h"

namespace qdb {

// The manager's critical section for one operation, entered unless the caller holds it
// already (NoThreadLock), and left while the operation sleeps.
class TQDBDatabaseTableLockManager::TSectionHold {
public:
  // With Enter false the section belongs to the caller: this object neither leaves nor re-enters
  // it, and a sleep then passes with the section still held. SingleAttempts affects Retry only.
  TSectionHold(std::recursive_mutex& Section, bool Enter, bool SingleAttempts = false)
      : FSection(Section), FEntered(Enter), FSingleAttempts(SingleAttempts) {
    if (FEntered) FSection.lock();
  }
  ~TSectionHold() {
    if (FEntered) FSection.unlock();
  }
  TSectionHold(const TSectionHold&) = delete;
  TSectionHold& operator=(const TSectionHold&) = delete;

  void SleepOutside(std::uint32_t Milliseconds) {
    if (FEntered) FSection.unlock();
    plat::Clock().Sleep(Milliseconds);
    if (FEntered) FSection.lock();
  }

  // Calls Method up to TryCount times until it answers True, sleeping DelayMS outside
  // the section between calls; once only for a hold of single attempts.
  bool Retry(std::int32_t TryCount, std::uint32_t DelayMS, const std::function<bool()>& Method) {
    // The smaller value is taken rather than a plain 1, so that a TryCount of zero still means no
    // call at all.
    if (FSingleAttempts) TryCount = std::min(TryCount, 1);
    for (std::int32_t attempt = 0; attempt < TryCount; ++attempt) {
      if (Method()) return true;
      // No sleep follows the last failure, unlike in RetryCall: 3 tries sleep twice.
      if (attempt + 1 < TryCount) SleepOutside(DelayMS);
    }
    return false;
  }

private:
  std::recursive_mutex& FSection;
  bool FEntered;
  bool FSingleAttempts;
};

namespace {

// Holds a locks file's mutex taken by the caller until Keep or the end of the scope,
// so that an error never leaves it taken.
class TLocksFileMutex {
public:
  explicit TLocksFileMutex(TQDBTableLocksFile& File) : FFile(File) {}
  ~TLocksFileMutex() {
    if (FHeld) FFile.UnlockFile();
  }
  TLocksFileMutex(const TLocksFileMutex&) = delete;
  TLocksFileMutex& operator=(const TLocksFileMutex&) = delete;

  // The assignment is intended: it records whether the mutex was taken, so that after a failed
  // take the destructor does not unlock a mutex this object does not hold.
  bool Take() { return FHeld = FFile.LockFile(); }
  // The mutex stays taken after the scope (the physical form of ltX).
  void Keep() { FHeld = false; }

private:
  TQDBTableLocksFile& FFile;
  bool FHeld = false;
};

// When no other process can open the file, the lock bytes of the table-locks file would
// only repeat what the sessions' lists hold: an entry that owns a physical lock stands
// for its byte (ltU for the record-lock byte and its slot), and an ltX entry for the
// file's mutex. The tests and takes are then made on the lists alone, with the same
// answers as the bytes would give, and without a system call.
bool IsFileHeldAlone(const TQDBDiskPageManager& PageManager) { return !PageManager.MultiUser(); }

// The kinds that an ltS held by another session refuses.
bool IsKeptOutBySharedReads(TQDBLockType LockType) { return !IsLockCompatible(ltS, LockType); }

// Another session's physical locks on the table keep the request out, as their bytes
// and the mutex under ltX would.
bool IsTableLockAllowedByLists(std::span<const TQDBTableLockList> Lists, std::int32_t SessionID,
                               TQDBLockType LockType, std::int32_t Table, bool AllowXIRWAfterSIRW) {
  // The index in the span is the session number, which is how the requester's own list is
  // recognised and passed over; a session never refuses itself here.
  for (std::size_t session = 0; session < Lists.size(); ++session) {
    if (std::int32_t(session) == SessionID) continue;
    for (const TQDBTableLockItem& held : Lists[session].Items()) {
      // An entry without a physical lock is covered by a stronger lock of the same session on the
      // table, and it is that stronger entry which gets tested.
      if (held.LocksFilePageNo != Table || !held.HasPhysicalLock) continue;
      // A held ltX refuses every kind without asking the compatibility table, just as its kept
      // mutex makes every other attempt on the locks file fail.
      if (held.LockType == ltX) return false;
      // The exception works in one direction only: a requested ltXIRW may pass a held ltSIRW,
      // while a requested ltSIRW against a held ltXIRW is still left to the compatibility table.
      const bool passes = IsLockCompatible(held.LockType, LockType) ||
                          (AllowXIRWAfterSIRW && LockType == ltXIRW && held.LockType == ltSIRW);
      if (!passes) return false;
    }
  }
  return true;
}

bool IsRecordLockedByLists(std::span<const TQDBTableLockList> Lists, std::int32_t SessionID, std::int32_t Table,
                           TQDBPageItemID RecordID) {
  // Only the same record on the same table conflicts, so two sessions can hold ltU on different
  // records of one table.
  for (std::size_t session = 0; session < Lists.size(); ++session) {
    if (std::int32_t(session) == SessionID) continue;
    for (const TQDBTableLockItem& held : Lists[session].Items())
      if (held.LocksFilePageNo == Table && held.LockType == ltU && held.HasPhysicalLock && held.RecordID == RecordID)
        return true;
  }
  return false;
}

// A table's locks file opened at its first page for one step of a transaction.
struct TOpenedLocksFile {
  TOpenedLocksFile(TQDBDiskPageManager& PageManager, std::int32_t StartPageNo) : File(PageManager) {
    File.OpenFile(StartPageNo);
  }
  TQDBTableLocksFile File;
};

}  // namespace

// A negative count gives an empty vector, and SessionNumber then refuses every ID. The vector is
// not resized later, so references to its lists stay valid.
TQDBDatabaseTableLockManager::TQDBDatabaseTableLockManager(std::int32_t MaxSessionCount,
                                                           TQDBDiskPageManager& PageManager)
    : FSessionLockList(std::size_t(MaxSessionCount > 0 ? MaxSessionCount : 0)),
      FMaxSessionCount(MaxSessionCount),
      LPageManager(PageManager) {}

void TQDBDatabaseTableLockManager::Close() const {
  for (const TQDBTableLockList& list : FSessionLockList) list.CheckEmpty();
}

const TQDBTableLockList& TQDBDatabaseTableLockManager::SessionLocks(std::int32_t SessionID) const {
  return FSessionLockList[SessionNumber(SessionID)];
}

TQDBTableLockList& TQDBDatabaseTableLockManager::SessionList(std::int32_t SessionID) {
  const std::size_t number = SessionNumber(SessionID);
  // Raised before the list is handed out, so that no list with entries lies outside ReachedLists.
  // Session 4 raises it to 5, and a later call for session 1 leaves it at 5.
  FSessionsReached = std::max(FSessionsReached, number + 1);
  return FSessionLockList[number];
}

std::size_t TQDBDatabaseTableLockManager::SessionNumber(std::int32_t SessionID) const {
  // The range is tested while the ID is still signed; after the conversion a negative number would
  // be a huge index.
  if (SessionID < 0 || SessionID >= FMaxSessionCount)
    throw EQDBException(20200,
                        "Cannot set table lock. Try to repair database or to increase number of allowed connections");
  return std::size_t(SessionID);
}

std::span<const TQDBTableLockList> TQDBDatabaseTableLockManager::ReachedLists() const {
  return {FSessionLockList.data(), FSessionsReached};
}

void TQDBDatabaseTableLockManager::TellRefused(std::int32_t SessionID) const {
  if (FWriteLockListener) FWriteLockListener->SessionRefused(SessionID);
}

bool TQDBDatabaseTableLockManager::IsGrantedByExclusiveOpen(TQDBLockType LockType) const {
  return LPageManager.Exclusive() && (LockType == ltIS || LockType == ltS);
}

// ---- table locks

bool TQDBDatabaseTableLockManager::LockTable(std::int32_t SessionID, TQDBLockType LockType,
                                             TQDBTableLocksFile& TableLocksFile, std::int32_t TryCount,
                                             std::uint32_t DelayMS, bool NoThreadLock, bool AllowXIRWAfterSIRW) {
  // UnlockTable makes the same test first. The two must stay in step, since a lock granted here
  // has no entry that could be removed.
  if (IsGrantedByExclusiveOpen(LockType)) return true;
  TSectionHold hold(FCSect, !NoThreadLock);
  const std::int32_t table = TableLocksFile.StartPageNo();
  TQDBTableLockList& list = SessionList(SessionID);
  // A repeated request is settled on the list and reaches neither the file nor the retry loop.
  // ltSIRW is the exception, which is why LockSIRWForLockedRecords looks for an existing one
  // before it asks.
  if (list.LockExists(LockType, table)) {
    if (LockType == ltSIRW) return false;
    list.AddLock(LockType, table, false, true);
    return true;
  }
  // The new entry is marked as owning no byte. When the stronger lock goes, SetWeakerLocksPhysical
  // finds it by that mark and takes a byte for it.
  if (list.StrongerLockExists(LockType, table)) {
    list.AddLock(LockType, table, false, true);
    return true;
  }
  // Only kinds that a held ltS would refuse concern the listener, and only when the attempt goes
  // through the file's bytes; otherwise the pointer stays nil and the calls below are skipped.
  TQDBWriteLockListener* listener =
      IsKeptOutBySharedReads(LockType) && !IsFileHeldAlone(LPageManager) ? FWriteLockListener : nullptr;
  // A DelayMS of 25 gives a half of 12 and sleeps of 12 to 23 ms. The random part makes it less
  // likely that two waiting sessions keep retrying at the same moments.
  const std::uint32_t half = DelayMS / 2;
  for (std::int32_t attempt = 0; attempt < TryCount; ++attempt) {
    // Told before the attempt, so that reads which make way do so in time for this try and not
    // only for the next one.
    if (listener) listener->BeforeWriteAttempt(table);
    if (TryLockTable(SessionID, LockType, TableLocksFile, AllowXIRWAfterSIRW)) {
      if (listener) listener->WriteGranted(SessionID, table);
      return true;
    }
    if (listener) listener->WriteRefused(SessionID, table);
    TellRefused(SessionID);
    // The section is left here only if this call entered it. No sleep follows the last refusal.
    if (attempt + 1 < TryCount) hold.SleepOutside(half + std::uint32_t(plat::Random(std::int32_t(half))));
  }
  return false;
}

bool TQDBDatabaseTableLockManager::TryLockTable(std::int32_t SessionID, TQDBLockType LockType,
                                                TQDBTableLocksFile& TableLocksFile, bool AllowXIRWAfterSIRW) {
  if (IsFileHeldAlone(LPageManager)) {
    const std::int32_t table = TableLocksFile.StartPageNo();
    // The caller holds the section, so no other thread can change the lists between this test and
    // the entry added below.
    if (!IsTableLockAllowedByLists(ReachedLists(), SessionID, LockType, table, AllowXIRWAfterSIRW)) return false;
    SessionList(SessionID).AddLock(LockType, table, true, AllowXIRWAfterSIRW);
    return true;
  }
  // The mutex covers both the test and the take. Without it two processes could each find the
  // table free and then both take conflicting bytes.
  TLocksFileMutex mutex(TableLocksFile);
  // A mutex that cannot be had counts as a refusal like any other and uses up one attempt;
  // LockTable does the waiting.
  if (!mutex.Take() || !TableLocksFile.IsTableLockAllowed(SessionID, LockType, AllowXIRWAfterSIRW)) return false;
  // ltX has no byte of its own: the mutex, left taken, is the lock. For the other kinds the mutex
  // is given back at the end of the scope.
  if (LockType == ltX)
    mutex.Keep();
  else if (!TableLocksFile.LockTable(SessionID, LockType))
    throw EQDBException(20203, "Cannot set table lock");
  // Recorded only after the byte or mutex is taken, so that a 20203 leaves no entry for a lock the
  // session does not have.
  SessionList(SessionID).AddLock(LockType, TableLocksFile.StartPageNo(), true, AllowXIRWAfterSIRW);
  return true;
}

bool TQDBDatabaseTableLockManager::UnlockTable(std::int32_t SessionID, TQDBLockType LockType,
                                               TQDBTableLocksFile& TableLocksFile, bool IgnoreIfNoLock,
                                               bool IgnoreCount, bool SingleAttempt) {
  if (IsGrantedByExclusiveOpen(LockType)) return true;
  TSectionHold hold(FCSect, true, SingleAttempt);
  const TQDBTableLockItem* entry = SessionList(SessionID).FindLock(LockType, TableLocksFile.StartPageNo());
  // Without IgnoreIfNoLock a missing entry goes on to RemoveLock, where the list raises the error.
  if (!entry && IgnoreIfNoLock) return true;
  return RemoveLock(SessionID, LockType, TableLocksFile, IgnoreCount, hold);
}

bool TQDBDatabaseTableLockManager::RemoveLock(std::int32_t SessionID, TQDBLockType LockType,
                                              TQDBTableLocksFile& TableLocksFile, bool IgnoreCount,
                                              TSectionHold& Hold) {
  const std::int32_t table = TableLocksFile.StartPageNo();
  TQDBTableLockList& list = SessionList(SessionID);
  const TQDBTableLockItem* entry = list.FindLock(LockType, table);
  // Copied by value because the removal below may destroy the entry, while keepRecorded still
  // needs its record ID and its flag.
  const TQDBTableLockItem removed = entry ? *entry : TQDBTableLockItem{};
  // False from the list means no physical lock has to go, for example because other counts remain;
  // the request is then complete.
  if (!list.RemoveLock(LockType, table, IgnoreCount)) return true;
  // The lock stays recorded, with its byte, when it cannot be given back.
  const auto keepRecorded = [&] {
    list.AddLock(LockType, table, true, removed.IsXIRWAfterSIRWAllowed, removed.RecordID);
  };
  // The weaker locks get their bytes while the stronger one is still in force. In the opposite
  // order another process could take a conflicting lock in the gap between them.
  try {
    // A record lock covers no other lock of the session.
    const bool released = (LockType == ltU || SetWeakerLocksPhysical(SessionID, LockType, TableLocksFile, Hold)) &&
                          ReleasePhysicalLock(SessionID, LockType, TableLocksFile, Hold);
    if (!released) keepRecorded();
    return released;
  } catch (...) {
    // A 20204 or 20206 leaves the entry in place before it travels on, so the list still matches
    // the byte that could not be released.
    keepRecorded();
    throw;
  }
}

bool TQDBDatabaseTableLockManager::SetWeakerLocksPhysical(std::int32_t SessionID, TQDBLockType LockType,
                                                          TQDBTableLocksFile& TableLocksFile, TSectionHold& Hold) {
  TQDBTableLockList& list = SessionList(SessionID);
  const std::int32_t table = TableLocksFile.StartPageNo();
  // Collected first so that the usual release, which covers nothing, returns before it needs the
  // file's mutex and possibly has to wait for it.
  std::vector<std::size_t> covered;
  for (std::size_t item = 0; item < list.Items().size(); ++item)
    if (list.Items()[item].LocksFilePageNo == table && list.IsWeakerNonPhysicalLock(item, LockType))
      covered.push_back(item);
  if (covered.empty()) return true;
  if (IsFileHeldAlone(LPageManager)) {
    for (std::size_t item : covered) list.SetPhysicalLock(item);
    return true;
  }
  // Under ltX this process keeps the mutex already.
  TLocksFileMutex mutex(TableLocksFile);
  // For ltX the local object never takes the mutex, so its destructor leaves it alone and
  // ReleasePhysicalLock gives it back afterwards. For other kinds the wait is up to 4500 tries 20
  // ms apart, about 90 seconds, or one try for a hold of single attempts.
  if (LockType != ltX && !Hold.Retry(kFileLockTryCount, kFileLockDelayMS, [&] { return mutex.Take(); }))
    return false;
  // One failure does not end the loop. Entries that got their byte stay marked physical, and the
  // False makes RemoveLock keep the stronger lock, so a later release has only the remaining ones
  // to deal with.
  bool allTaken = true;
  for (std::size_t item : covered) {
    const TQDBTableLockItem& entry = list.Items()[item];
    const bool taken = entry.LockType == ltU ? TableLocksFile.LockRecord(SessionID, entry.RecordID)
                                             : TableLocksFile.LockTable(SessionID, entry.LockType);
    if (taken)
      list.SetPhysicalLock(item);
    else
      allTaken = false;
  }
  return allTaken;
}

bool TQDBDatabaseTableLockManager::ReleasePhysicalLock(std::int32_t SessionID, TQDBLockType LockType,
                                                       TQDBTableLocksFile& TableLocksFile, TSectionHold& Hold) {
  if (IsFileHeldAlone(LPageManager)) return true;  // the entry, gone, was all there was
  // Giving back the mutex is retried because, while it stays taken, no other session can pass a
  // test on this table.
  if (LockType == ltX)
    return Hold.Retry(kFileLockTryCount, kFileLockDelayMS, [&] { return TableLocksFile.UnlockFile(); });
  // A byte is given back without the file's mutex: a release only lets more requests
  // pass, so a test made under the mutex meanwhile answers either as before the release
  // or as after it, both true states of the file. The release then costs one system
  // call and never waits for another process's test.
  const bool unlocked = LockType == ltU ? TableLocksFile.UnlockRecord(SessionID, {})
                                        : TableLocksFile.UnlockTable(SessionID, LockType);
  // Either error passes through RemoveLock, which records the lock again first.
  if (!unlocked && LockType == ltU) throw EQDBException(20206, "Cannot unlock record");
  if (!unlocked) throw EQDBException(20204, "Cannot unlock table");
  return true;
}

// ---- record locks

bool TQDBDatabaseTableLockManager::LockRecord(std::int32_t SessionID, TQDBTableLocksFile& TableLocksFile,
                                              TQDBPageItemID RecordID, std::int32_t TryCount, std::uint32_t DelayMS) {
  // The clock starts before the section is entered, so time spent waiting for other threads counts
  // too. With 15 tries of 100 ms the limit is 1500 ms.
  const std::uint64_t start = plat::Clock().TickCount();
  const std::uint64_t limit = std::uint64_t(TryCount > 0 ? TryCount : 0) * DelayMS;
  TSectionHold hold(FCSect, true);
  const std::int32_t table = TableLocksFile.StartPageNo();
  TQDBTableLockList& list = SessionList(SessionID);
  if (list.LockExists(ltU, table)) return false;
  // Nobody else can change the table's records: the lock needs no byte.
  if (list.LockExists(ltX, table) || list.LockExists(ltXIRW, table, false)) {
    // The record ID is stored although no byte is taken: if the covering lock goes first,
    // SetWeakerLocksPhysical needs it to lock the record in the file.
    list.AddLock(ltU, table, false, true, RecordID);
    return true;
  }
  for (std::int32_t round = 0; round < TryCount; ++round) {
    if (TryLockRecord(SessionID, TableLocksFile, RecordID)) return true;
    TellRefused(SessionID);
    // Whichever runs out first, the tries or the time, ends the wait, and the test stands before
    // the sleep so that no pause is spent without another attempt. The first attempt is made even
    // if the time has already passed.
    if (round + 1 >= TryCount || plat::Clock().TickCount() - start >= limit) break;
    hold.SleepOutside(DelayMS);
  }
  return false;
}

bool TQDBDatabaseTableLockManager::TryLockRecord(std::int32_t SessionID, TQDBTableLocksFile& TableLocksFile,
                                                 TQDBPageItemID RecordID) {
  if (IsFileHeldAlone(LPageManager)) {
    const std::int32_t table = TableLocksFile.StartPageNo();
    if (IsRecordLockedByLists(ReachedLists(), SessionID, table, RecordID)) return false;
    SessionList(SessionID).AddLock(ltU, table, true, true, RecordID);
    return true;
  }
  TLocksFileMutex mutex(TableLocksFile);
  // As for table locks, test and take share one hold of the mutex, so no other process can lock
  // the same record in between.
  if (!mutex.Take() || TableLocksFile.IsRecordLockedByAnyOtherSession(SessionID, RecordID)) return false;
  if (!TableLocksFile.LockRecord(SessionID, RecordID)) throw EQDBException(20205, "Cannot lock record");
  SessionList(SessionID).AddLock(ltU, TableLocksFile.StartPageNo(), true, true, RecordID);
  return true;
}

// The record ID is not needed: a session has at most one record lock per table, so the table alone
// identifies the entry.
bool TQDBDatabaseTableLockManager::UnlockRecord(std::int32_t SessionID, TQDBTableLocksFile& TableLocksFile,
                                                TQDBPageItemID) {
  TSectionHold hold(FCSect, true);
  // Checked first so that a missing lock is answered with False rather than with the error
  // RemoveLock would raise.
  if (!SessionList(SessionID).LockExists(ltU, TableLocksFile.StartPageNo())) return false;
  return RemoveLock(SessionID, ltU, TableLocksFile, false, hold);
}

bool TQDBDatabaseTableLockManager::IsRecordLocked(std::int32_t SessionID, TQDBTableLocksFile& TableLocksFile,
                                                  TQDBPageItemID RecordID) {
  TSectionHold hold(FCSect, true);
  if (IsFileHeldAlone(LPageManager))
    return IsRecordLockedByLists(ReachedLists(), SessionID, TableLocksFile.StartPageNo(), RecordID);
  // Asked without the file's mutex, so the answer may be outdated on return. A caller that wants
  // the record must still go through LockRecord, which tests again under the mutex.
  return TableLocksFile.IsRecordLockedByAnyOtherSession(SessionID, RecordID);
}

// ---- transactions

bool TQDBDatabaseTableLockManager::AddRWLocksBeforeCommit(std::int32_t SessionID) {
  TSectionHold hold(FCSect, true);
  if (SessionList(SessionID).Empty()) return true;
  if (LockRWForTransactionTables(SessionID)) return true;
  // Drops one count of each ltRW entry. An entry with a further count stays in the list and is
  // caught by the check below.
  UnlockAllOfKinds(SessionID, {ltRW}, false);
  for (const TQDBTableLockItem& item : SessionList(SessionID).Items())
    if (item.LockType == ltRW) throw EQDBException(20234, "Some table locks still exist");
  return false;
}

bool TQDBDatabaseTableLockManager::LockRWForTransactionTables(std::int32_t SessionID) {
  // A copy, because LockTable adds entries to the list during the loop and could invalidate
  // iterators into it.
  const std::vector<TQDBTableLockItem> atStart = SessionList(SessionID).Items();
  for (const TQDBTableLockItem& item : atStart) {
    const TQDBTableLockList& list = SessionList(SessionID);
    // Tables that already have ltRW or something stronger are skipped. Asking again would add a
    // count, and the single count dropped after a failure would then leave ltRW behind.
    if (item.LockType != ltXIRW || list.LockExists(ltRW, item.LocksFilePageNo) ||
        list.StrongerLockExists(ltRW, item.LocksFilePageNo))
      continue;
    TOpenedLocksFile opened(LPageManager, item.LocksFilePageNo);
    // NoThreadLock is True because AddRWLocksBeforeCommit already holds the section. With 900
    // tries and sleeps of 50 to 99 ms, one table can take roughly 45 to 89 seconds before False.
    if (!LockTable(SessionID, ltRW, opened.File, kTransactionLockTryCount, kTransactionLockDelayMS, true, true))
      return false;
  }
  return true;
}

bool TQDBDatabaseTableLockManager::ClearTransactionLocks(std::int32_t SessionID) {
  TSectionHold hold(FCSect, true);
  // Must come before the release: once ltXIRW and ltRW are gone, a table with a locked record
  // would have no ltSIRW from this session until one was granted.
  if (!LockSIRWForLockedRecords(SessionID)) return false;
  // Counts are ignored, so one call removes an entry however often its kind was requested.
  UnlockAllOfKinds(SessionID, {ltXIRW, ltRW}, true);
  return true;
}

bool TQDBDatabaseTableLockManager::LockSIRWForLockedRecords(std::int32_t SessionID) {
  const std::vector<TQDBTableLockItem> atStart = SessionList(SessionID).Items();
  for (const TQDBTableLockItem& item : atStart) {
    // The test for an existing ltSIRW is essential, since LockTable refuses a second one and that
    // would fail the whole call. It also lets a repeated call pass over tables settled by an
    // earlier, failed one.
    if (item.LockType != ltU || SessionList(SessionID).LockExists(ltSIRW, item.LocksFilePageNo)) continue;
    TOpenedLocksFile opened(LPageManager, item.LocksFilePageNo);
    if (!LockTable(SessionID, ltSIRW, opened.File, kTransactionLockTryCount, kTransactionLockDelayMS, true, true))
      return false;
  }
  return true;
}

bool TQDBDatabaseTableLockManager::ReleaseSessionLocks(std::int32_t SessionID) {
  TSectionHold hold(FCSect, true);
  // The copy also lists the weaker locks. If releasing a stronger lock gives one of them its own
  // byte, that byte goes when the loop reaches its entry.
  const std::vector<TQDBTableLockItem> atStart = SessionList(SessionID).Items();
  for (const TQDBTableLockItem& item : atStart) {
    TOpenedLocksFile opened(LPageManager, item.LocksFilePageNo);
    if (item.LockType == ltU)
      UnlockRecord(SessionID, opened.File, item.RecordID);
    else
      UnlockTable(SessionID, item.LockType, opened.File, true, true);
  }
  // The answers of the single releases are not collected; a lock that could not be given back is
  // recorded again, so the list itself shows whether one stayed.
  return SessionList(SessionID).Empty();
}

void TQDBDatabaseTableLockManager::UnlockAllOfKinds(std::int32_t SessionID, std::initializer_list<TQDBLockType> Kinds,
                                                    bool IgnoreCount) {
  // The removals below change the session's list, so the loop runs over a copy.
  const std::vector<TQDBTableLockItem> atStart = SessionList(SessionID).Items();
  for (const TQDBTableLockItem& item : atStart) {
    if (std::find(Kinds.begin(), Kinds.end(), item.LockType) == Kinds.end()) continue;
    TOpenedLocksFile opened(LPageManager, item.LocksFilePageNo);
    // A lock that cannot be given back does not stop the loop; it remains in the list, where
    // AddRWLocksBeforeCommit looks for it.
    UnlockTable(SessionID, item.LockType, opened.File, false, IgnoreCount);
  }
}

}  // namespace qdb
