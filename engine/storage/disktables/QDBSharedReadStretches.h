#pragma once
// TQDBSharedReadStretches: the reads of a file shared with other processes that keep a
// table's ltS across consecutive reads of a session (a stretch), so that a run of reads
// takes the lock and checks the table's counters once, and its cached pages, validated
// under the table state of the stretch, need no file access. A read that finds its
// session's stretch on the table open joins it; otherwise it takes ltS as a single read
// does and keeps it as a new stretch. Other processes' commits are seen at the next
// stretch: while one is open, none can be made to the table.
//
// A stretch ends
//  - when a read of it runs off the rows (grrEOF, grrBOF) or fails: the walk is done;
//  - when this process asks for ltRW or ltX on the table: idle stretches end before the
//    attempt, one inside a read at that read's end;
//  - when a writer of any process has announced itself on the table;
//  - when a request of its session for a table or record lock is refused: the session
//    is about to wait, perhaps for a session whose commit waits for this stretch's
//    lock, and its thread may keep the database lock while it waits (a statement
//    changing the table does), which keeps the timer from ending the stretch by the
//    rules below (one inside a read ends at that read's end), and
//  - at the latest before it outlives one retry period of the writers' lock loop, so
//    that a writer that knows nothing of announcements still gets the table within its
//    retries.
// The engine gets no call when its caller stops reading, so a timer thread ends idle
// stretches by the last two rules; a read ends its own by all of them. After a stretch
// ends by its age the session reads that table one lock per read for a rest, so that a
// reader that never pauses still leaves such a writer its gaps; while a writer is
// announced, reads take ltS one read at a time as before.
//
// A writer of this process that is refused ltRW or ltX announces itself by locking the
// table's announcement byte (kWriterAnnouncementByte) until it is granted, its session
// ends, or it has not been refused again for longer than the longest pause of a
// writer's lock loop (it gave up).
//
// Threads: all bookkeeping is done under the database lock, which every reading thread
// holds around it. The timer takes the database lock and then the lock manager's
// section only when they are free (try_lock), so it never waits for a thread that holds
// one and waits for the other (the writers' calls wait out its short look), and gives a
// lock back with single attempts, never pausing; it holds plat::TBackgroundCalls meanwhile, so that a test's clock or file
// calls are not replaced under it. Times come from the replaceable clock; the timer's
// own polling is real time.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/storage/locks/QDBWriteLockListener.h"

namespace qdb {

class TQDBDatabaseTableLockManager;
class TQDBDiskDatabaseData;
class TQDBDiskPageManager;
class TQDBDiskTableData;

// One retry period of the writers' lock loop (milliseconds): a stretch never lasts
// longer.
constexpr std::uint64_t kReadStretchLimitMS = 20;
// How often the timer looks at the open stretches (real milliseconds); a stretch ends
// once it is older than the limit less this, so that it never outlives the limit.
constexpr std::uint64_t kReadStretchPollMS = 2;
// The reads of one lock each after a stretch that ended by its age: a tenth of the
// time a reader that never pauses spends, so that a writer's attempt at a random time
// still finds gaps, at a small cost to the reader.
constexpr std::uint64_t kReadStretchRestMS = 2;
// An announcement not renewed by a refusal for this long is withdrawn: longer than the
// longest pause between a writer's attempts (100 ms).
constexpr std::uint64_t kWriterAnnouncementLingerMS = 200;

class TQDBSharedReadStretches : public TQDBWriteLockListener {
public:
  TQDBSharedReadStretches(TQDBDiskDatabaseData& Database, TQDBDatabaseTableLockManager& Locks,
                          TQDBDiskPageManager& Pages);
  // Stops the timer; the stretches must have ended with their sessions.
  ~TQDBSharedReadStretches() override;
  TQDBSharedReadStretches(const TQDBSharedReadStretches&) = delete;
  TQDBSharedReadStretches& operator=(const TQDBSharedReadStretches&) = delete;

  // The calls below run under the database lock.

  // A read joins the session's open stretch on the table: False when it has none.
  bool JoinStretch(const TQDBDiskTableData& Table, std::int32_t SessionID);
  // A read that took ltS by itself keeps it as a new stretch, which it is then inside:
  // False while a writer is announced on the table (Table: its locks file's first page)
  // or the session rests, and the read gives its lock back as before.
  bool OpenStretch(TQDBDiskTableData& Table, std::int32_t SessionID, std::int32_t LocksFilePage);
  // A read of the stretch is over; Finished: it ran off the rows or failed. The lock
  // goes when the stretch ends now.
  void LeaveStretch(const TQDBDiskTableData& Table, std::int32_t SessionID, bool Finished);
  // Ends the session's stretch on the table (its cursor closes the table).
  void EndStretch(const TQDBDiskTableData& Table, std::int32_t SessionID);
  // Ends the session's stretches and withdraws its announcements (it disconnects).
  void EndSession(std::int32_t SessionID);
  // Drops what refers to a table object that goes.
  void ForgetTable(const TQDBDiskTableData& Table) noexcept;

  void BeforeWriteAttempt(std::int32_t Table) noexcept override;
  void WriteRefused(std::int32_t SessionID, std::int32_t Table) noexcept override;
  void WriteGranted(std::int32_t SessionID, std::int32_t Table) noexcept override;
  void SessionRefused(std::int32_t SessionID) noexcept override;

private:
  enum class TState {
    Open,
    Resting,  // ended by its age: no new stretch of the session on the table until the rest is over
    Gone,
  };
  struct TStretch {
    TQDBDiskTableData* Table;
    std::int32_t SessionID;
    std::int32_t LocksFilePage;
    std::uint64_t Since;       // opened, or for a resting one ended
    std::int32_t ActiveReads;  // reads inside it now
    bool EndWanted;            // ends when its last read ends
    TState State;
  };
  struct TAnnouncement {
    std::int32_t SessionID;
    std::int32_t LocksFilePage;
    std::uint64_t RefusedAt;
  };

  TStretch* Find(const TQDBDiskTableData& Table, std::int32_t SessionID);
  // Whether Now is Since plus at least Period, or the clock was replaced meanwhile.
  static bool HasPassed(std::uint64_t Since, std::uint64_t Now, std::uint64_t Period);
  // Whether a writer of any process has announced itself on the table.
  bool IsWriterAnnounced(std::int32_t LocksFilePage) noexcept;
  // Gives the stretch's lock back: False when it stays (tried again later). The entry
  // then goes, or rests from Now when it ended ByAge.
  bool End(TStretch& Stretch, bool ByAge, bool SingleAttempt, std::uint64_t Now) noexcept;
  // Ends an idle open stretch now, with a single attempt; one inside a read ends at that
  // read's end.
  void EndWhenIdle(TStretch& Stretch, bool ByAge, std::uint64_t Now) noexcept;
  // Ends, as EndWhenIdle does, every open stretch that Matches; nothing when the timer's
  // look holds the database lock.
  template <typename TMatches>
  void EndOpenStretchesWhere(TMatches Matches) noexcept;
  // Removes the ended entries.
  void Compact();
  void Withdraw(const TAnnouncement& Announcement) noexcept;
  // Tells the timer whether there is work for it.
  void UpdatePending();
  void RunTimer();
  // One look of the timer, under both locks.
  void ExpireIdle();

  TQDBDiskDatabaseData& FDatabase;
  TQDBDatabaseTableLockManager& FLocks;
  TQDBDiskPageManager& FPages;
  std::vector<TStretch> FStretches;
  std::vector<TAnnouncement> FAnnouncements;

  std::mutex FTimerMutex;
  std::condition_variable FTimerWake;
  bool FStopping = false;               // under FTimerMutex
  std::atomic<bool> FPending = false;   // stretches or announcements to look at
  // While the timer looks: a writer's call waits for the database lock instead of
  // skipping its work (a stretch left open would refuse it, or outlive its own ltX).
  std::atomic<bool> FTimerLooking = false;
  std::thread FTimer;
};

}  // namespace qdb
