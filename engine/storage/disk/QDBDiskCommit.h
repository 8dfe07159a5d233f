#pragma once
// TQDBDiskCommit: the commit of one session's pages into a database file, with the
// rollback journal that makes it undoable (see QDBRollbackJournal.h), the undo of a
// commit that fails in this process, and the play-back of one cut off by a crash.
//
// A commit: the completion (the disk tables' deletion of the BLOB values the session
// released) changes the session's pages first; the originals of what the commit will
// overwrite go into the journal, in one sync; then mark 1 (WriteChangesState 1), sync,
// the pages, sync, mark 2 with State + 1, sync.
// A play-back writes the originals back, cuts the file to its old size and syncs, and
// only then writes the header's original and syncs; the journal goes after that. Cut
// off at any point, the play-back leaves mark 1 and the journal, and is made again by
// whoever meets the file next.
//
// A journal is played only when it is whole and it is this file's: its State and
// header offset are those of the marked header, the crypto header is the one it was
// made beside, the header it would put back is one an open would take (signature,
// sizes, counts inside the old size), the old size is one a file can have, and every
// image lies inside it, in the pages or exactly on the header; and each page state
// word it would restore holds, in the file, the original, a state the commit could
// have written after it, or the removed mark (another file's pages hold states drawn
// at random). A journal that fails any of it is kept beside the file, which keeps its
// mark for the repair.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/storage/disk/QDBRollbackJournal.h"
#include "engine/storage/disk/QDBUnsettledOriginals.h"
#include "engine/storage/file/QDBDBHeader.h"

namespace qdb {

class TQDBDiskPageManager;
class TQDBFreeSpaceLayout;
class TQDBPage;
class TQDBSortedPageList;
struct TQDBSessionPageInfo;
class TQDBIntegerArray;

class TQDBDiskCommit {
public:
  explicit TQDBDiskCommit(TQDBDiskPageManager& Manager);
  TQDBDiskCommit(const TQDBDiskCommit&) = delete;
  TQDBDiskCommit& operator=(const TQDBDiskCommit&) = delete;

  // A file was opened or created: no commit of this object has failed on it.
  void Reset();
  // Commits the session's pages between the header marks (see
  // TQDBDiskPageManager::ApplyChanges for what it raises).
  void Commit(std::int32_t SessionID);
  // The session cancelled its changes: it may commit again.
  void Cancel(std::int32_t SessionID);
  // A commit of this object runs: the mark 1 on disk is its own.
  bool Committing() const { return FCommitting; }

  enum class TPlayBack { NotMarked, PlayedBack, Kept };
  // Under the header lock: plays back the journal of the commit cut off in the file,
  // when the header on disk carries mark 1 and the journal fits it. NotMarked for a
  // file without mark 1 (a journal beside a consistent file is stale and goes when
  // the file can be written); Kept when the file stays marked, its journal, if any,
  // beside it. 30615 when the journal would be played but the file may not be written.
  TPlayBack PlayBackUnfinishedCommit();
  // Before a page is read: a failed commit that could not be played back at once is
  // played back as soon as the session that asks has no changes of its own and no
  // cached page is in use.
  void RetryUndoIfPending(std::int32_t SessionID);
  // Puts over Bytes, the file's Count bytes from Offset as read for a page (Whole: all
  // of them were there), the originals that failed commits still to be undone may have
  // overwritten or cut off there. Whether Bytes now hold the range whole.
  bool ShowLastReturnedCommit(std::int64_t Offset, std::uint8_t* Bytes, std::int64_t Count, bool Whole) const {
    if (FUnsettled.Empty()) return Whole;
    FUnsettled.ShowIn(Offset, Bytes, Count);
    return Whole || FUnsettled.Covers(Offset, Offset + Count);
  }

private:
  bool IsRolledBack(std::int32_t SessionID) const;
  void CommitBetweenMarks(TQDBSessionPageInfo& Session);
  // The ranges a returned commit wrote are the file's own again: its journal's images,
  // and the pages of the session, those taken since the last commit included.
  void SettleWrittenRanges(const std::vector<std::int32_t>& SessionPages);
  void CompleteCommit(TQDBSessionPageInfo& Session);
  // Journals the originals the commit is known to overwrite, in one sync. The
  // session's pages that hold what the file holds leave the commit unwritten.
  void JournalKnownOriginals(TQDBSessionPageInfo& Session);
  void JournalChangedPages(TQDBSessionPageInfo& Session);
  // Keeps the originals of Dirty's pages [From, End), which follow one another in the
  // file; adds those that hold what the file holds to Unchanged.
  void JournalChangedRun(const TQDBSortedPageList& Dirty, std::int32_t From, std::int32_t End,
                         std::vector<TQDBPage*>& Unchanged);
  // Whether the page, written as it is, holds the Stored bytes of a page in use, its
  // state word too: a write would advance that word, which other processes' caches
  // read as a change.
  bool HoldsStoredBytes(const TQDBPage& Page, const std::uint8_t* Stored) const;
  // Keeps the state words of the pages a commit gives back, of the pages of one run
  // from one read, and the map pages that count them.
  void JournalReleasedPages(const TQDBIntegerArray& Removed, std::vector<std::int32_t>& MapPages);
  // Keeps the map pages that count PageNo, those not in Kept yet, and adds them there.
  void JournalMapPagesOf(std::int32_t PageNo, std::vector<std::int32_t>& Kept);
  // Puts the file back as it was before the session's failed commit and raises
  // Failure, or 30614 with its text when that cannot be done.
  [[noreturn]] void RollBackFailedCommit(TQDBSessionPageInfo& Session, bool DamagedBefore,
                                         const std::exception_ptr& Failure, const std::string& FailureText);
  // Whether this process may write the commit's originals back at once: no other of
  // its sessions has taken pages the maps reloaded from disk would not know, and no
  // cached page is in use, so none is left with what the play-back undid.
  bool CanPlayBackHere(std::int32_t SessionID) const;
  void LeaveMarkAfterFailure(const TQDBRollbackJournal::TContent* Journal);
  // A failed commit whose undo waits: this process goes on from the file as the commit
  // found it (see QDBUnsettledOriginals.h).
  void TakeFileAsBeforeFailedCommit(TQDBSessionPageInfo& Session);
  // Whether the journal is the one of the commit cut off in the file whose stored
  // header is Stored, and holds only what an open would take back.
  bool JournalFitsFile(const TQDBRollbackJournal::TContent& Journal, const TQDBDBHeader& Stored);
  bool HeaderImageFits(const TQDBRollbackJournal::TContent& Journal, const TQDBRollbackJournal::TImage& Image,
                       const TQDBDBHeader& Stored) const;
  // Each page state word inside the image holds in the file what this commit could
  // have left there.
  bool PageStatesFit(const TQDBRollbackJournal::TContent& Journal, const TQDBRollbackJournal::TImage& Image,
                     const TQDBFreeSpaceLayout& Layout);

  TQDBDiskPageManager& M;
  TQDBRollbackJournal FJournal;
  // The sessions whose commit failed once it could change the file: they cancel their
  // changes before they commit again.
  std::vector<std::int32_t> FRolledBackSessions;
  // The journal of a failed commit is still to be played back; the file was sound
  // before it unless this says otherwise.
  bool FUndoPending = false;
  // The originals of what the failed commits still to be undone overwrote.
  TQDBUnsettledOriginals FUnsettled;
  bool FDamagedBeforeUndo = false;
  bool FCommitting = false;
};

}  // namespace qdb
