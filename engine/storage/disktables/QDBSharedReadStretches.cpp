/*
 * Keeps a table's shared lock with a session from one read to the next. The first read takes the
 * lock itself and calls OpenStretch, later ones call JoinStretch, and each read let in is matched
 * by a LeaveStretch, which may end the stretch. The lock manager's listener calls end idle
 * stretches ahead of a write attempt and record refused writers, while the timer thread ends what
 * no read comes back to. The database lock guards both lists, and code that adds or drops entries
 * calls UpdatePending, so that the timer knows whether to look.
 */
#include "engine/storage/disktables/QDBSharedReadStretches.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/disktables/QDBDiskDatabaseData.h"
#include "engine/storage/disktables/QDBDiskTableData.h"
#include "engine/storage/locks/QDBDatabaseTableLockManager.h"
#include "engine/storage/system/QDBTableLocksFile.h"
#include "platform/os/BackgroundCalls.h"
#include "platform/os/Clock.h"

namespace qdb {

namespace {

// The database lock for a scope when no other thread holds it; this thread may. Given
// the timer's flag, it waits out a look of the timer, which is short and never waits for
// anything; any other holder may be waiting for what this thread holds.
class TDatabaseTryLock {
public:
  // Without a flag one failed try is final, so callers test Held() before they touch the lists.
  explicit TDatabaseTryLock(TQDBDatabaseData& Database, const std::atomic<bool>* TimerLooking = nullptr)
      : FDatabase(Database) {
    while (!(FHeld = Database.TryLock()) && TimerLooking && TimerLooking->load()) std::this_thread::yield();
  }
  ~TDatabaseTryLock() {
    if (FHeld) FDatabase.Unlock();
  }
  TDatabaseTryLock(const TDatabaseTryLock&) = delete;
  TDatabaseTryLock& operator=(const TDatabaseTryLock&) = delete;
  bool Held() const { return FHeld; }

private:
  TQDBDatabaseData& FDatabase;
  bool FHeld;
};

// A stretch ends once it is this old, so that the timer's next look never finds it past
// the limit.
constexpr std::uint64_t kStretchAgeToEndMS = kReadStretchLimitMS - kReadStretchPollMS;

}  // namespace

// The thread starts in the body, when every member it uses is initialised; with FPending still
// false it goes straight to sleep.
TQDBSharedReadStretches::TQDBSharedReadStretches(TQDBDiskDatabaseData& Database, TQDBDatabaseTableLockManager& Locks,
                                                 TQDBDiskPageManager& Pages)
    : FDatabase(Database), FLocks(Locks), FPages(Pages) {
  FTimer = std::thread([this] { RunTimer(); });
  FLocks.SetWriteLockListener(this);
}

TQDBSharedReadStretches::~TQDBSharedReadStretches() {
  FLocks.SetWriteLockListener(nullptr);
  {
    // Set under the mutex, so that the timer cannot test the flag, miss the change and then sleep
    // through the notification.
    std::lock_guard<std::mutex> lock(FTimerMutex);
    FStopping = true;
  }
  FTimerWake.notify_one();
  FTimer.join();
  // Taken after the join, when the timer can no longer change the announcements walked here.
  TQDBDatabaseLock lock(FDatabase);
  for (const TAnnouncement& announcement : FAnnouncements) Withdraw(announcement);
}

// ---- reads

TQDBSharedReadStretches::TStretch* TQDBSharedReadStretches::Find(const TQDBDiskTableData& Table,
                                                                 std::int32_t SessionID) {
  // A table and session have at most one entry that is not Gone, as OpenStretch reuses a resting
  // one. The result points into the vector, so it must not be used after a push_back or Compact.
  for (TStretch& stretch : FStretches)
    if (stretch.Table == &Table && stretch.SessionID == SessionID && stretch.State != TState::Gone) return &stretch;
  return nullptr;
}

bool TQDBSharedReadStretches::HasPassed(std::uint64_t Since, std::uint64_t Now, std::uint64_t Period) {
  // With Since 100 and Period 18, Now 117 gives false and 118 true. Now 99 gives true as well, so
  // that no entry waits for a time the new clock may be far from.
  return Now < Since || Now - Since >= Period;
}

bool TQDBSharedReadStretches::JoinStretch(const TQDBDiskTableData& Table, std::int32_t SessionID) {
  TStretch* stretch = Find(Table, SessionID);
  // A stretch marked EndWanted takes no more reads; otherwise overlapping reads could keep
  // ActiveReads above zero and its lock would stay.
  if (!stretch || stretch->State != TState::Open || stretch->EndWanted) return false;
  ++stretch->ActiveReads;
  return true;
}

bool TQDBSharedReadStretches::OpenStretch(TQDBDiskTableData& Table, std::int32_t SessionID,
                                          std::int32_t LocksFilePage) {
  const std::uint64_t now = plat::Clock().TickCount();
  TStretch* stretch = Find(Table, SessionID);
  // An Open entry refuses too, for instance one marked EndWanted that a read is still inside: a
  // second entry for the same pair would leave Find with two to choose from.
  if (stretch && (stretch->State == TState::Open || !HasPassed(stretch->Since, now, kReadStretchRestMS)))
    return false;
  if (IsWriterAnnounced(LocksFilePage)) return false;
  // ActiveReads starts at 1 for the read that opens it, which therefore has to call LeaveStretch
  // like one that joined.
  const TStretch opened{&Table, SessionID, LocksFilePage, now, 1, false, TState::Open};
  if (stretch)
    *stretch = opened;
  else
    FStretches.push_back(opened);
  UpdatePending();
  return true;
}

void TQDBSharedReadStretches::LeaveStretch(const TQDBDiskTableData& Table, std::int32_t SessionID, bool Finished) {
  TStretch* stretch = Find(Table, SessionID);
  if (!stretch || stretch->State != TState::Open) return;
  --stretch->ActiveReads;
  if (Finished) stretch->EndWanted = true;
  if (stretch->ActiveReads > 0) return;
  const std::uint64_t now = plat::Clock().TickCount();
  const bool aged = HasPassed(stretch->Since, now, kStretchAgeToEndMS);
  // The limit of 20 ms less the poll of 2 ms gives 18, so a stretch opened at 1000 is aged from
  // 1018. It then rests and OpenStretch refuses until 2 ms after now, even when EndWanted was set
  // as well.
  if (aged || stretch->EndWanted) End(*stretch, aged, false, now);
  Compact();
}

void TQDBSharedReadStretches::EndStretch(const TQDBDiskTableData& Table, std::int32_t SessionID) {
  if (TStretch* stretch = Find(Table, SessionID)) {
    // The time 0 has no effect, as Since is not read once an entry is Gone.
    if (stretch->State == TState::Open) End(*stretch, false, false, 0);
    stretch->State = TState::Gone;
  }
  Compact();
}

void TQDBSharedReadStretches::EndSession(std::int32_t SessionID) {
  for (TStretch& stretch : FStretches) {
    if (stretch.SessionID != SessionID) continue;
    if (stretch.State == TState::Open) End(stretch, false, false, 0);
    stretch.State = TState::Gone;
  }
  // The predicate also unlocks; std::erase_if applies it once to each entry, so each byte is given
  // back once.
  std::erase_if(FAnnouncements, [&](const TAnnouncement& announcement) {
    if (announcement.SessionID != SessionID) return false;
    Withdraw(announcement);
    return true;
  });
  Compact();
}

void TQDBSharedReadStretches::ForgetTable(const TQDBDiskTableData& Table) noexcept {
  TQDBDatabaseLock lock(FDatabase);
  // Entries of all sessions go, since each holds a pointer to the table object.
  for (TStretch& stretch : FStretches) {
    if (stretch.Table != &Table) continue;
    if (stretch.State == TState::Open) End(stretch, false, true, 0);
    stretch.State = TState::Gone;
  }
  Compact();
}

bool TQDBSharedReadStretches::End(TStretch& Stretch, bool ByAge, bool SingleAttempt, std::uint64_t Now) noexcept {
  try {
    // A refusal leaves the entry Open, so that a later look of the timer can try again.
    if (!Stretch.Table->UnlockTable(Stretch.SessionID, ltS, true, SingleAttempt)) return false;
  } catch (...) {
    // The lock stays recorded with the session, as a single read's would, and goes
    // with the session at the latest.
  }
  Stretch.State = ByAge ? TState::Resting : TState::Gone;
  Stretch.Since = Now;
  return true;
}

void TQDBSharedReadStretches::EndWhenIdle(TStretch& Stretch, bool ByAge, std::uint64_t Now) noexcept {
  // ByAge is not kept for a busy stretch: LeaveStretch measures the age anew when the last read
  // goes.
  if (Stretch.ActiveReads > 0)
    Stretch.EndWanted = true;
  else
    End(Stretch, ByAge, true, Now);
}

// Called after the loops over FStretches and not inside them, because erasing would invalidate
// their references.
void TQDBSharedReadStretches::Compact() {
  std::erase_if(FStretches, [](const TStretch& stretch) { return stretch.State == TState::Gone; });
  UpdatePending();
}

// ---- writers

bool TQDBSharedReadStretches::IsWriterAnnounced(std::int32_t LocksFilePage) noexcept {
  try {
    return FPages.IsPageByteLocked(LocksFilePage, kWriterAnnouncementByte);
  } catch (...) {
    return true;  // unknown: the stretch makes way
  }
}

void TQDBSharedReadStretches::Withdraw(const TAnnouncement& Announcement) noexcept {
  try {
    FPages.UnlockPageByte(Announcement.LocksFilePage, kWriterAnnouncementByte);
  } catch (...) {
    // The byte goes with the file's handle at the latest; until then reads take ltS
    // one read at a time.
  }
}

template <typename TMatches>
void TQDBSharedReadStretches::EndOpenStretchesWhere(TMatches Matches) noexcept {
  TDatabaseTryLock lock(FDatabase, &FTimerLooking);
  // With the lock held elsewhere, the stretches are left to the timer and to their own reads.
  if (!lock.Held()) return;
  for (TStretch& stretch : FStretches)
    if (stretch.State == TState::Open && Matches(stretch)) EndWhenIdle(stretch, false, 0);
  Compact();
}

void TQDBSharedReadStretches::BeforeWriteAttempt(std::int32_t Table) noexcept {
  // Stretches of all sessions match, the asking session's own included, since its ltS is one of
  // those on the table.
  EndOpenStretchesWhere([Table](const TStretch& Stretch) { return Stretch.LocksFilePage == Table; });
}

void TQDBSharedReadStretches::WriteRefused(std::int32_t SessionID, std::int32_t Table) noexcept {
  TDatabaseTryLock lock(FDatabase, &FTimerLooking);
  if (!lock.Held()) return;
  const std::uint64_t now = plat::Clock().TickCount();
  // A repeated refusal only moves the time on: refused at 1000 and again at 1100, the announcement
  // lasts until a look at 1300 or later, not 1200.
  for (TAnnouncement& announcement : FAnnouncements)
    if (announcement.SessionID == SessionID && announcement.LocksFilePage == Table) {
      announcement.RefusedAt = now;
      return;
    }
  try {
    // Held already by another session of this process, it announces this one too.
    if (!FPages.LockPageByte(Table, kWriterAnnouncementByte)) return;
    // Only the session whose call locked the byte gets an entry, so that the byte has one owner to
    // withdraw it.
    FAnnouncements.push_back({SessionID, Table, now});
  } catch (...) {
    return;  // not announced: the stretches still end by their age
  }
  UpdatePending();
}

void TQDBSharedReadStretches::WriteGranted(std::int32_t SessionID, std::int32_t Table) noexcept {
  TDatabaseTryLock lock(FDatabase, &FTimerLooking);
  if (!lock.Held()) return;
  std::erase_if(FAnnouncements, [&](const TAnnouncement& announcement) {
    if (announcement.SessionID != SessionID || announcement.LocksFilePage != Table) return false;
    Withdraw(announcement);
    return true;
  });
  UpdatePending();
}

void TQDBSharedReadStretches::SessionRefused(std::int32_t SessionID) noexcept {
  EndOpenStretchesWhere([SessionID](const TStretch& Stretch) { return Stretch.SessionID == SessionID; });
}

// ---- timer

void TQDBSharedReadStretches::UpdatePending() {
  const bool pending = !FStretches.empty() || !FAnnouncements.empty();
  // Only the step from no work to work wakes the timer. When the work runs out, it finds the flag
  // false after its look and sleeps without a time limit.
  if (FPending.exchange(pending) == pending || !pending) return;
  // Taken and given back, so that the timer is either waiting already or sees the flag.
  { std::lock_guard<std::mutex> lock(FTimerMutex); }
  FTimerWake.notify_one();
}

void TQDBSharedReadStretches::RunTimer() {
  std::unique_lock<std::mutex> lock(FTimerMutex);
  while (!FStopping) {
    // With work this is a plain timed sleep, as an early wake merely brings the next look forward.
    if (FPending)
      FTimerWake.wait_for(lock, std::chrono::milliseconds(kReadStretchPollMS));
    else
      FTimerWake.wait(lock, [this] { return FStopping || FPending; });
    if (FStopping) break;
    // Released for the look, so that UpdatePending and the destructor, which take this mutex, need
    // not wait for file calls.
    lock.unlock();
    // Raised before the database lock is tried and cleared after the inner scope has released it,
    // so that it covers the whole time the timer can hold that lock.
    FTimerLooking = true;
    {
      const plat::TBackgroundCalls background;
      TDatabaseTryLock database(FDatabase);
      if (database.Held() && FLocks.TryLock()) {
        // The catch lets control reach FLocks.Unlock, and an exception leaving the thread's
        // function would end the process.
        try {
          ExpireIdle();
        } catch (...) {
          // Nothing is lost: the next look tries again.
        }
        FLocks.Unlock();
      }
    }
    FTimerLooking = false;
    lock.lock();
  }
}

void TQDBSharedReadStretches::ExpireIdle() {
  const std::uint64_t now = plat::Clock().TickCount();
  for (TStretch& stretch : FStretches) {
    if (stretch.State == TState::Resting) {
      if (HasPassed(stretch.Since, now, kReadStretchRestMS)) stretch.State = TState::Gone;
      continue;
    }
    if (stretch.State != TState::Open) continue;
    const bool aged = HasPassed(stretch.Since, now, kStretchAgeToEndMS);
    // Age comes first, so that an aged stretch needs no query of the file's locks. One ended for a
    // writer alone gets no rest, as OpenStretch refuses anyway while the byte is locked.
    if (aged || IsWriterAnnounced(stretch.LocksFilePage)) EndWhenIdle(stretch, aged, now);
  }
  std::erase_if(FAnnouncements, [&](const TAnnouncement& announcement) {
    if (!HasPassed(announcement.RefusedAt, now, kWriterAnnouncementLingerMS)) return false;
    Withdraw(announcement);
    return true;
  });
  Compact();
}

}  // namespace qdb
