#include "engine/storage/disk/QDBDiskCommit.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/foundation/memory/QDBSystemError.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/disk/QDBDBHeaderLock.h"
#include "engine/storage/disk/QDBDatabaseFreeSpaceManager.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/disk/QDBFreeSpaceLayout.h"
#include "engine/storage/file/QDBDiskPageHeader.h"
#include "engine/storage/file/QDBUnplacedFile.h"
#include "platform/rtl/ScopeExit.h"

namespace qdb {

namespace {

// The writes one commit may make of a page it changes (one, with a margin for a commit
// that wrote its completion's pages apart, whose journal is still played), and of a
// map page, written at every page the commit takes or gives back in a shared file.
constexpr std::int32_t kMaxWritesOfPage = 4;
constexpr std::int32_t kMaxWritesOfMapPage = 1 << 20;

// Whether a page written from state Original on holds Found after at most MaxWrites
// writes, or was given back, or lies where a play-back cut off grew the file again
// over a part it had cut: zeros until its original is back.
bool StateCouldFollow(std::int32_t Original, std::int32_t Found, std::int32_t MaxWrites) {
  if (Found == Original || Found == kRemovedPageState || Found == 0) return true;
  // A page that could not be read is written from state 0 on.
  if (Original < 0 || Original >= kPageStateWrap) return Found >= 0 && Found < MaxWrites;
  if (Found < 0 || Found >= kPageStateWrap) return false;
  const std::int64_t advance = (std::int64_t(Found) - Original + kPageStateWrap) % kPageStateWrap;
  return advance <= MaxWrites;
}

}  // namespace

TQDBDiskCommit::TQDBDiskCommit(TQDBDiskPageManager& Manager) : M(Manager), FJournal(Manager.FDatabaseFile) {}

void TQDBDiskCommit::Reset() {
  FRolledBackSessions.clear();
  FUndoPending = false;
  FUnsettled.Clear();
  FDamagedBeforeUndo = false;
}

bool TQDBDiskCommit::IsRolledBack(std::int32_t SessionID) const {
  return std::find(FRolledBackSessions.begin(), FRolledBackSessions.end(), SessionID) != FRolledBackSessions.end();
}

void TQDBDiskCommit::Cancel(std::int32_t SessionID) { std::erase(FRolledBackSessions, SessionID); }

void TQDBDiskCommit::Commit(std::int32_t SessionID) {
  // The failed commit's pages are partly in the cache as written, partly gone: only
  // the session's own rollback knows what it changed.
  if (IsRolledBack(SessionID))
    throw EQDBException(OwnErrorCode::CommitAfterFailedCommit,
                        "Cannot commit changes: the last commit of this session failed. "
                        "Cancel the changes and make them again");
  const TQDBSessionPageInfo* pending = M.FindSession(SessionID);
  if (pending == nullptr || (pending->DirtyPages.Count() == 0 && pending->AddedPageNumbers.ItemCount() == 0 &&
                             pending->RemovedPageNumbers.ItemCount() == 0))
    return;
  TQDBSessionPageInfo* session = M.CheckApplyChanges(SessionID);
  TQDBDBHeaderLock lock(M, 20213);
  CommitBetweenMarks(*session);
}

// A file that already carries mark 1 keeps it: a commit of another process may have
// died there without a journal to undo it, and a consistent mark would hide it. The
// State written with mark 2 is counted from the one the commit started at, so that
// no failed attempt counts twice.
void TQDBDiskCommit::CommitBetweenMarks(TQDBSessionPageInfo& Session) {
  TQDBDBHeader& header = M.FDBHeader;
  M.RefreshDBHeader();
  if (header.WriteChangesState != kWriteChangesDone) M.FDamaged = true;
  const bool damagedBefore = M.FDamaged;
  const bool journaled = !TQDBUnplacedFile::IsUnplaced(M.FDatabaseFile.FileName());
  FCommitting = true;
  const plat::TScopeExit endCommit([this] {
    FCommitting = false;
    M.FDatabaseFile.SetWriteGuard(nullptr);
    FJournal.End();
  });
  CompleteCommit(Session);
  // Those that hold what the file holds already leave the list unwritten, as they are.
  std::vector<std::int32_t> sessionPages;
  if (!FUnsettled.Empty())
    for (std::int32_t i = 0; i < Session.DirtyPages.Count(); ++i)
      sessionPages.push_back(Session.DirtyPages.Items(i)->PageNo());
  // A failure until the journal is synced has changed nothing in the file.
  if (journaled) JournalKnownOriginals(Session);
  const std::int32_t startState = header.State;
  try {
    if (journaled) M.FDatabaseFile.SetWriteGuard(&FJournal);
    header.WriteChangesState = kWriteChangesInProgress;
    M.WriteDBHeader();
    M.SyncFile();
    // Under the journal, so that a header that reached the disk counting them no more
    // never stands beside maps that still mark them used.
    M.ReleaseReservedPages();
    // The pages taken since the last commit reach the maps before the session's pages
    // do, and the pages it gives back after them, so that a file cut off in between
    // hands out no page twice while it is repaired; mark 1, synced first, counts them.
    M.WriteMapChanges();
    M.WriteSessionChanges(Session);
    M.WriteMapChanges();
    M.SyncFile();
    header.State = std::int32_t(std::uint32_t(startState) + 1);
    header.WriteChangesState = M.FDamaged ? kWriteChangesInProgress : kWriteChangesDone;
    M.WriteDBHeader();
    M.SyncFile();
    if (!FUnsettled.Empty()) SettleWrittenRanges(sessionPages);
  } catch (const std::exception& Failure) {
    if (!journaled) {
      LeaveMarkAfterFailure(nullptr);
      throw;
    }
    RollBackFailedCommit(Session, damagedBefore, std::current_exception(), Failure.what());
  }
}

void TQDBDiskCommit::SettleWrittenRanges(const std::vector<std::int32_t>& SessionPages) {
  for (const TQDBRollbackJournal::TImage& image : FJournal.Content().Images)
    FUnsettled.Forget(image.Offset, image.Offset + image.Length);
  for (const std::int32_t pageNo : SessionPages)
    FUnsettled.Forget(M.GetPageOffset(pageNo), M.GetPageOffset(pageNo + 1));
}

// The completion changes the session's pages before any original is kept, so that the
// journal holds the originals of all the commit overwrites after one sync, and each
// page is written once. A commit cut off anywhere is played back whole from that
// journal, so the order of its writes keeps nothing the play-back does not. A
// completion that fails has changed the file in nothing, but the session's pages in
// part: the session cancels before it commits again.
void TQDBDiskCommit::CompleteCommit(TQDBSessionPageInfo& Session) {
  if (!M.FCommitCompletion) return;
  try {
    M.FCommitCompletion(Session.SessionID);
  } catch (...) {
    FRolledBackSessions.push_back(Session.SessionID);
    throw;
  }
}

void TQDBDiskCommit::JournalKnownOriginals(TQDBSessionPageInfo& Session) {
  FJournal.Begin(M.FDBHeader.State, M.FOffsetToDBHeader, M.FStoredCryptoHeaderCRC);
  // The tail of a shared file grown ahead of its pages holds no data either.
  const std::int64_t pagesEnd = M.GetPageOffset(M.FDBHeader.TotalPageCount);
  if (FJournal.Content().FileSize > pagesEnd) FJournal.Skip(pagesEnd, FJournal.Content().FileSize - pagesEnd);
  // Pages taken since the last commit held no data; they come mostly in runs of
  // neighbours, skipped a run at a time.
  const TQDBIntegerArray& added = Session.AddedPageNumbers;
  for (std::int32_t i = 0, runEnd = 0; i < added.ItemCount(); i = runEnd) {
    for (runEnd = i + 1; runEnd < added.ItemCount() && added[runEnd] == added[runEnd - 1] + 1;) ++runEnd;
    FJournal.Skip(M.GetPageOffset(added[i]), std::int64_t(M.PageSize()) * (runEnd - i));
  }
  FJournal.Keep(M.FOffsetToDBHeader, kDBHeaderSize);
  FJournal.ExpectPages(std::int64_t(Session.DirtyPages.Count()) - added.ItemCount(), M.PageSize());
  JournalChangedPages(Session);
  // Of a page the commit gives back, only the state word is written (the removed mark);
  // a write of more of it would have its original kept when it comes. One map page
  // covers many pages: each is kept once.
  std::vector<std::int32_t> mapPages;
  JournalReleasedPages(Session.RemovedPageNumbers, mapPages);
  for (std::int32_t i = 0; i < added.ItemCount(); ++i) JournalMapPagesOf(added[i], mapPages);
  for (const std::int32_t reserved : M.FreeSpace(10459).ReservedPages()) JournalMapPagesOf(reserved, mapPages);
  FJournal.Sync();
}

// The dirty pages are sorted by number: neighbours (a BLOB value rewritten in its own
// pages) have their originals read a run at a time, at most kMaxPagesPerWrite. Pages
// taken since the last commit hold nothing to keep and are not read.
void TQDBDiskCommit::JournalChangedPages(TQDBSessionPageInfo& Session) {
  const TQDBSortedPageList& dirty = Session.DirtyPages;
  std::vector<std::int32_t> added(Session.AddedPageNumbers.ItemCount());
  for (std::size_t i = 0; i < added.size(); ++i) added[i] = Session.AddedPageNumbers[std::int32_t(i)];
  std::sort(added.begin(), added.end());
  const auto isAdded = [&](std::int32_t Index) {
    return std::binary_search(added.begin(), added.end(), dirty.Items(Index)->PageNo());
  };
  std::vector<TQDBPage*> unchanged;
  for (std::int32_t i = 0, runEnd = 0; i < dirty.Count(); i = runEnd) {
    runEnd = i + 1;
    if (isAdded(i)) continue;
    const std::int32_t first = dirty.Items(i)->PageNo();
    while (runEnd < dirty.Count() && std::size_t(runEnd - i) < TQDBDiskPageManager::kMaxPagesPerWrite &&
           dirty.Items(runEnd)->PageNo() == first + (runEnd - i) && !isAdded(runEnd))
      ++runEnd;
    JournalChangedRun(dirty, i, runEnd, unchanged);
  }
  M.ShareUnchangedPages(Session, unchanged);
}

// The run's stored bytes are read once: a page that holds them already needs neither
// an original nor a write (a value written again as it was, its state word kept) and
// goes into Unchanged; the originals of the pages between such pages are kept together.
void TQDBDiskCommit::JournalChangedRun(const TQDBSortedPageList& Dirty, std::int32_t From, std::int32_t End,
                                       std::vector<TQDBPage*>& Unchanged) {
  const std::int32_t first = Dirty.Items(From)->PageNo();
  const std::int32_t whole = M.ReadRun(first, End - From, 10468);
  const std::int32_t pageSize = M.PageSize();
  const auto storedBytes = [&](std::int32_t Index) {
    return M.FRunBytes.data() + std::size_t(Index - From) * pageSize;
  };
  const auto keepFrom = [&](std::int32_t Start, std::int32_t Stop) {
    if (Start < Stop)
      FJournal.Keep(M.GetPageOffset(first + (Start - From)), std::int64_t(pageSize) * (Stop - Start),
                    [&] { return storedBytes(Start); });
  };
  std::int32_t changedFrom = From;
  for (std::int32_t i = From; i < From + whole; ++i) {
    TQDBPage& page = *Dirty.Items(i);
    if (!HoldsStoredBytes(page, storedBytes(i))) continue;
    keepFrom(changedFrom, i);
    changedFrom = i + 1;
    Unchanged.push_back(&page);
  }
  keepFrom(changedFrom, From + whole);
  // Of the pages the file does not hold whole, the journal reads what it holds.
  if (From + whole < End)
    FJournal.Keep(M.GetPageOffset(first + whole), std::int64_t(pageSize) * (End - From - whole));
}

bool TQDBDiskCommit::HoldsStoredBytes(const TQDBPage& Page, const std::uint8_t* Stored) const {
  return M.WrittenAsItIs(Page) && GetPageState(Stored) != kRemovedPageState &&
         std::memcmp(Page.PageBuffer(), Stored, std::size_t(M.PageSize())) == 0;
}

// A run's pages are read only when one of its state words needs its original (pages
// taken since the last commit need none).
void TQDBDiskCommit::JournalReleasedPages(const TQDBIntegerArray& Removed, std::vector<std::int32_t>& MapPages) {
  for (std::int32_t from = 0, end = 0; from < Removed.ItemCount(); from = end) {
    end = from + M.ReleaseRunLength(Removed, from);
    const std::int64_t start = M.GetPageOffset(Removed[from]);
    bool read = false;
    const auto runBytes = [&]() -> const std::uint8_t* {
      if (!read) M.ReadRun(Removed[from], end - from, 10468);
      read = true;
      return M.FRunBytes.data();
    };
    for (std::int32_t i = from; i < end; ++i) {
      const std::int64_t stateAt = M.GetPageOffset(Removed[i]) + kPageStateOffset;
      if (end - from == 1) {
        FJournal.Keep(stateAt, sizeof(std::int32_t));
      } else {
        FJournal.Keep(stateAt, sizeof(std::int32_t), [&] { return runBytes() + (stateAt - start); });
      }
      JournalMapPagesOf(Removed[i], MapPages);
    }
  }
}

void TQDBDiskCommit::JournalMapPagesOf(std::int32_t PageNo, std::vector<std::int32_t>& Kept) {
  const TQDBFreeSpaceLayout& layout = M.FreeSpace(10459).Layout();
  for (const std::int32_t mapPage :
       {layout.PFSPageNo(layout.PFSIndexOf(PageNo)), layout.EAMPageNo(layout.EAMIndexOf(PageNo))}) {
    if (std::find(Kept.begin(), Kept.end(), mapPage) != Kept.end()) continue;
    Kept.push_back(mapPage);
    FJournal.Keep(M.GetPageOffset(mapPage), M.PageSize());
  }
}

// Still under the commit's header lock, so no other process has seen the file since.
void TQDBDiskCommit::RollBackFailedCommit(TQDBSessionPageInfo& Session, bool DamagedBefore,
                                          const std::exception_ptr& Failure, const std::string& FailureText) {
  M.FDatabaseFile.SetWriteGuard(nullptr);
  FRolledBackSessions.push_back(Session.SessionID);
  bool undone = false;
  if (CanPlayBackHere(Session.SessionID)) {
    try {
      TQDBRollbackJournal::PlayBack(M.FDatabaseFile, FJournal.Content());
      // The maps are read again from the file: the pages the session took are free there.
      Session.AddedPageNumbers.SetSize(0);
      M.ReloadAfterPlayBack();
      undone = true;
    } catch (const std::exception&) {
      // The outcome stays unknown; the commit's own failure is reported with it.
    }
  }
  if (undone) {
    M.FDamaged = DamagedBefore;
    std::rethrow_exception(Failure);
  }
  LeaveMarkAfterFailure(&FJournal.Content());
  FUndoPending = true;
  TakeFileAsBeforeFailedCommit(Session);
  FDamagedBeforeUndo = DamagedBefore;
  // The system's cause of the failure (a full disk) goes on with it.
  int systemError = 0;
  try {
    std::rethrow_exception(Failure);
  } catch (const EQDBSystemError& Cause) {
    systemError = Cause.SystemError;
  } catch (...) {
  }
  throw EQDBSystemError(systemError, OwnErrorCode::CommitOutcomeUnknown,
                        "The commit to database file '%s' failed and could not be undone; whether it reached the "
                        "file is unknown until the file is opened again: %s",
                        {M.FDatabaseFile.FileName(), FailureText});
}

// The header (its mark kept), the free-space maps and the cached pages are taken again
// as the file held them before the commit: the maps and pages are read through the
// originals the commit may have overwritten.
void TQDBDiskCommit::TakeFileAsBeforeFailedCommit(TQDBSessionPageInfo& Session) {
  // Not in a shared file, which other processes may settle and change under the
  // originals, nor when the maps as they were would forget what another session took
  // since the last commit.
  if (M.MultiUser() || M.HasOtherSessionsAddedPages(Session.SessionID)) return;
  const TQDBRollbackJournal::TContent& journal = FJournal.Content();
  FUnsettled.Add(journal);
  if (const TQDBRollbackJournal::TImage* header = journal.HeaderImage();
      header != nullptr && header->Length == kDBHeaderSize) {
    M.FDBHeader.LoadFrom(journal.BytesOf(*header));
    M.FDBHeader.WriteChangesState = kWriteChangesInProgress;
  }
  // The pages the session took are free there, and its cancel gives back none of them.
  Session.AddedPageNumbers.SetSize(0);
  if (M.FDatabaseFreeSpaceManager) M.FDatabaseFreeSpaceManager->Restart();
  M.DropUnusedSharedPages();
}

// A failed sync may have dropped mark 1: it is written once more, so that the next
// opener meets the journal, or asks for the repair. With a journal, the mark goes on
// the header the commit began from: the commit may have failed after its mark 2 with
// the next State reached the file, which would tie the file to no journal.
void TQDBDiskCommit::LeaveMarkAfterFailure(const TQDBRollbackJournal::TContent* Journal) {
  M.FDamaged = true;
  M.FDBHeader.WriteChangesState = kWriteChangesInProgress;
  try {
    const TQDBRollbackJournal::TImage* original = Journal != nullptr ? Journal->HeaderImage() : nullptr;
    if (original != nullptr && original->Length == kDBHeaderSize) {
      std::uint8_t header[kDBHeaderSize];
      std::memcpy(header, Journal->BytesOf(*original), kDBHeaderSize);
      header[kWriteChangesStateOffset] = kWriteChangesInProgress;
      M.FDatabaseFile.WriteBuffer(header, kDBHeaderSize, M.FOffsetToDBHeader, 10462);
    } else {
      const std::uint8_t mark = kWriteChangesInProgress;
      M.FDatabaseFile.WriteBuffer(&mark, sizeof mark, M.FOffsetToDBHeader + kWriteChangesStateOffset, 10462);
    }
    M.FDatabaseFile.FlushFileBuffers();
  } catch (const EQDBException&) {
    // The commit's failure is the one to report; the mark is in the file's cache.
  }
}

bool TQDBDiskCommit::CanPlayBackHere(std::int32_t SessionID) const {
  if (!M.MultiUser() && M.HasOtherSessionsAddedPages(SessionID)) return false;
  return !M.AnySharedPageInUse();
}

TQDBDiskCommit::TPlayBack TQDBDiskCommit::PlayBackUnfinishedCommit() {
  const std::string& fileName = M.FDatabaseFile.FileName();
  if (TQDBUnplacedFile::IsUnplaced(fileName)) return TPlayBack::NotMarked;
  TQDBDBHeader stored;
  M.ReadRecord<kDBHeaderSize>(stored, M.FOffsetToDBHeader, 10459, 10464);
  const bool writable = M.FDatabaseFile.AccessMode() == amReadWrite;
  TQDBRollbackJournal::TContent journal;
  const TQDBRollbackJournal::TFound found = TQDBRollbackJournal::Read(fileName, journal);
  if (stored.WriteChangesState == kWriteChangesDone) {
    // Left by a commit that returned, or by one cut off before the file was touched.
    if (found != TQDBRollbackJournal::TFound::None && writable) TQDBRollbackJournal::Remove(fileName);
    return TPlayBack::NotMarked;
  }
  if (stored.WriteChangesState != kWriteChangesInProgress || found != TQDBRollbackJournal::TFound::Whole ||
      !JournalFitsFile(journal, stored))
    return TPlayBack::Kept;
  if (!writable)
    throw EQDBException(OwnErrorCode::HotJournalNotWritable,
                        "Database file '%s' holds a commit that was cut off; only a program that may write "
                        "the file can undo it",
                        {fileName});
  TQDBRollbackJournal::PlayBack(M.FDatabaseFile, journal);
  TQDBRollbackJournal::Remove(fileName);
  M.ReloadAfterPlayBack();
  return TPlayBack::PlayedBack;
}

bool TQDBDiskCommit::JournalFitsFile(const TQDBRollbackJournal::TContent& Journal, const TQDBDBHeader& Stored) {
  if (Journal.State != Stored.State || Journal.HeaderOffset != M.FOffsetToDBHeader ||
      Journal.CryptoHeaderCRC != M.FStoredCryptoHeaderCRC || Journal.FileSize < M.FOffsetToFirstPage)
    return false;
  // No file is longer than the most pages a header counts and as many grown ahead of
  // them: the play-back would cut the file to a longer old size, which no file system
  // may take, and fail at every open.
  const std::int64_t largestFile =
      M.FOffsetToFirstPage + 2 * std::int64_t(std::numeric_limits<std::int32_t>::max()) * M.PageSize();
  if (Journal.FileSize > largestFile) return false;
  const TQDBFreeSpaceLayout layout(M.PageSize() - kDiskPageHeaderSize, Stored.PageCountInExtent);
  int headerImages = 0;
  for (const TQDBRollbackJournal::TImage& image : Journal.Images) {
    if (image.Offset == Journal.HeaderOffset) {
      if (++headerImages > 1 || !HeaderImageFits(Journal, image, Stored)) return false;
      continue;
    }
    if (image.Offset < M.FOffsetToFirstPage || image.Offset > Journal.FileSize - std::int64_t(image.Length) ||
        !PageStatesFit(Journal, image, layout))
      return false;
  }
  return headerImages == 1;
}

bool TQDBDiskCommit::HeaderImageFits(const TQDBRollbackJournal::TContent& Journal,
                                     const TQDBRollbackJournal::TImage& Image, const TQDBDBHeader& Stored) const {
  if (Image.Length != kDBHeaderSize) return false;
  TQDBDBHeader original;
  original.LoadFrom(Journal.BytesOf(Image));
  if (!HeaderRecordsSound(original) || !IsSameFileFormat(original, Stored) || original.State != Journal.State ||
      (original.WriteChangesState != kWriteChangesDone && original.WriteChangesState != kWriteChangesInProgress))
    return false;
  return M.FOffsetToFirstPage + std::int64_t(original.TotalPageCount) * original.PageSize <= Journal.FileSize;
}

bool TQDBDiskCommit::PageStatesFit(const TQDBRollbackJournal::TContent& Journal,
                                   const TQDBRollbackJournal::TImage& Image, const TQDBFreeSpaceLayout& Layout) {
  const std::int64_t pageSize = M.PageSize();
  const std::int64_t end = Image.Offset + Image.Length;
  // The first page whose state word starts inside the image.
  std::int64_t pageNo = (Image.Offset - M.FOffsetToFirstPage - kPageStateOffset + pageSize - 1) / pageSize;
  for (;; ++pageNo) {
    const std::int64_t stateAt = M.FOffsetToFirstPage + pageNo * pageSize + kPageStateOffset;
    if (stateAt + std::int64_t(sizeof(std::int32_t)) > end) return true;
    const std::int32_t original =
        GetLittleEndian<std::int32_t>(Journal.BytesOf(Image) + std::size_t(stateAt - Image.Offset));
    std::int32_t found = kRemovedPageState;
    std::uint8_t word[sizeof(std::int32_t)];
    // A page the commit cut off the file was given back first.
    if (M.FDatabaseFile.ReadWholeBuffer(word, sizeof word, stateAt)) found = GetLittleEndian<std::int32_t>(word);
    const bool mapPage = Layout.IsSystemPage(pageNo);
    if (!StateCouldFollow(original, found, mapPage ? kMaxWritesOfMapPage : kMaxWritesOfPage)) return false;
  }
}

void TQDBDiskCommit::RetryUndoIfPending(std::int32_t SessionID) {
  if (!FUndoPending || FCommitting || !CanPlayBackHere(SessionID)) return;
  const TQDBSessionPageInfo* session = M.FindSession(SessionID);
  if (session != nullptr && (session->DirtyPages.Count() > 0 || session->AddedPageNumbers.ItemCount() > 0)) return;
  if (!M.LockDBHeader()) return;
  const plat::TScopeExit unlock([this] {
    try {
      (void)M.UnlockDBHeader();
    } catch (...) {
      // A closed file holds no locks.
    }
  });
  // Cleared first: the play-back reloads the free-space maps through page reads, which
  // must not start another attempt.
  FUndoPending = false;
  TPlayBack outcome = TPlayBack::Kept;
  try {
    // Played back here, or already by another process, which removed the journal.
    outcome = PlayBackUnfinishedCommit();
  } catch (const EQDBException&) {
    FUndoPending = true;  // the disk refuses still; the next read tries again
    return;
  }
  // Kept: the file keeps its mark for the repair, and this process what it meant.
  if (outcome == TPlayBack::Kept) return;
  FUnsettled.Clear();
  // Whoever played it back, the header in memory still carries the failed commit's
  // mark: it is read again, so that the next commit can leave the file consistent.
  if (outcome == TPlayBack::NotMarked) M.ReloadAfterPlayBack();
  M.FDamaged = FDamagedBeforeUndo;
}

}  // namespace qdb
