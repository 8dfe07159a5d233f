#pragma once
// TQDBDiskPageManager: the page cache of one database file with the file's own
// operations. It creates and opens database files (header, crypto header with the
// password check, lock bytes, object-ID counter), reads and writes whole pages with the
// data part of every page encrypted and checked by a CRC in an encrypted file, reads
// and writes parts of pages directly for the internal files, takes page numbers from
// the free-space manager and gives them back, hands out object IDs, takes the byte
// locks that coordinate processes, and commits a session's pages between two marks in
// the file header:
//
//   mark 1 (WriteChangesState 1), sync, the pages, sync, mark 2 (State + 1,
//   WriteChangesState 2), sync
//
// with the originals of what the commit overwrites synced into the rollback journal
// beside the file before mark 1. The commit, the undo of a failed one and the
// play-back of one cut off are TQDBDiskCommit's (see QDBDiskCommit.h): a commit cut
// off by a crash or a power cut leaves mark 1 on disk and a journal that puts the file
// back at the last returned commit; the next opener plays it back, and so does a
// process sharing the file when it meets the mark before it loads a table's state or
// reads the header. A file with mark 1 and no journal that fits keeps the mark, and
// the journal, for the repair. A commit that fails in this process is played back at
// once; when the play-back fails too, the commit's outcome is unknown (30614), and it
// is played back before this process reads a page again, or by the next opener.
//
// In a file shared between processes, the free-space maps and the header are written
// directly, outside every session, under the header lock. In a file this process holds
// alone, the header in memory is the newest copy: a commit writes it as its marks, with
// the counts of the pages taken and given back since the last commit, and the changed
// map pages between the marks, each at most twice a commit, not once a page. A file that
// grows has its new size and new map pages synced before any header counts them; a
// shared file grows ahead of its pages (see GrowSharedFileAhead), so that most of its
// growths find that size on disk already and sync nothing. The cache's pages reach the
// file only when their session commits.

#include <sys/uio.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/memory/QDBMemoryBlock.h"
#include "engine/storage/file/QDBCryptoHeader.h"
#include "engine/storage/file/QDBDBHeader.h"
#include "engine/storage/file/QDBDatabaseFile.h"
#include "engine/storage/file/QDBLockedBytes.h"
#include "engine/storage/cache/QDBPageManager.h"
#include "engine/storage/disk/QDBDiskTablePagesCacheManager.h"
#include "engine/storage/disk/QDBPassword.h"
#include "engine/storage/disk/QDBDiskCommit.h"

namespace qdb {

class TQDBDatabaseFreeSpaceManager;

class TQDBDiskPageManager : public TQDBPageManager {
public:
  TQDBDiskPageManager();
  // Closes the file when open; nothing is reported.
  ~TQDBDiskPageManager() override;

  // Creates a new database file and keeps it open, read-write and exclusive: 10461
  // while a file is open, 20302 for a page size that leaves no data part or an extent
  // without pages, 30361 when another opener holds a file of that name. The file and
  // its folder are on disk when this returns.
  void CreateAndOpenDatabase(const std::string& DatabaseFileName, const TQDBPassword& Password,
                             std::uint16_t PageSize, std::uint16_t ExtentPageCount);
  // Opens a database file. ReadOnly comes back True when the file is marked read-only
  // (MultiUser then comes back False) or cannot be opened for writing with the asked
  // sharing; Exclusive turns MultiUser off. A single-user open that finds another
  // process on the file comes back read-only and multi-user. RepairNeeded tells whether the last commit
  // was cut off or the format is too old. Errors: 10462 while a file is open, 20230
  // when the header stays locked, 10470 for a file without the signature, 20237 for
  // damaged header records, for a file too short for the pages its header counts and
  // for a page size that does not fit the pages in the file, 30445 for a wrong
  // password, 30615 when the file carries a commit cut off that its journal would undo
  // but the opener may not write the file, 30618 when the file needs a repair (a
  // commit cut off without a journal that fits, or an old format) and the opener may
  // not write it. A failure leaves the file open for
  // CloseDatabase.
  // With TakeCutFile (an open to repair the file) a file too short for its pages is
  // opened all the same: opened for writing, its header then counts only the whole
  // pages the file holds; the pages it lacks are gone. Such an open takes a file
  // whose first EAM page is damaged when the directory's page shows the page size.
  void SetTakeCutFile(bool Value) { FTakeCutFile = Value; }
  void OpenDatabase(const std::string& DatabaseFileName, const TQDBPassword& Password, bool& ReadOnly,
                    bool& RepairNeeded, bool Exclusive, bool& MultiUser);
  // Closes the file, drops every cached page and forgets the free-space manager. A
  // failure of the system's close is not reported: the commits have synced the file.
  // The journal goes when this process held the file alone and left it consistent.
  void CloseDatabase();

  // Cuts the free pages behind the last used page, under the header lock.
  void TruncateDatabase();
  // Grows or shrinks the file by whole pages. The file is sized absolutely (first
  // page offset + TotalPageCount x PageSize), so that a size left wrong by a crash is
  // put right by the next change; a shared file that grows may be left longer (see
  // GrowSharedFileAhead). ExtendFile leaves the header to its caller; TruncateFile
  // writes it and syncs it first, so that it never counts pages the file lacks, also
  // after a power cut.
  void ExtendFile(std::int32_t PageCount);
  void TruncateFile(std::int32_t PageCount);

  // The next object ID: 30399 on a closed file, 30401 when the counter stays locked,
  // 30400 when it cannot be read, 30611 when it holds a negative value or one with no ID
  // after it.
  // On a file opened read-only the counter is not written and the ID is made unlikely
  // to collide with another reader's by a random number below 10000.
  std::int32_t GetNextObjectID();
  // Sets the counter of a file open for writing to 0.
  void InitObjectID();

  // Part of one page, directly on the file: 10476 and 10477 when Offset + Count
  // exceeds the page size.
  void ReadPageRegion(void* Buffer, std::int32_t PageNo, std::uint16_t Offset, std::uint16_t Count);
  // Count whole pages from FirstPageNo, directly on the file; what lies past its end
  // is left as it was in Buffer.
  void ReadPagesDirect(void* Buffer, std::int32_t FirstPageNo, std::int32_t Count);
  void WritePageRegion(const void* Buffer, std::int32_t PageNo, std::uint16_t Offset, std::uint16_t Count);
  // Writes an empty page ("QDB1", ptEmpty) at PageNo.
  void WriteEmptyPage(std::int32_t PageNo);
  // The State word of a page on disk; kRemovedPageState when it cannot be read.
  std::int32_t InternalReadPageState(std::int32_t PageNo) override;
  void InternalWritePageState(std::int32_t PageNo, std::int32_t PageState);

  // Byte locks of the file, each one try.
  bool LockFreeSpaceManager();
  bool UnlockFreeSpaceManager();
  bool LockTables();
  bool UnlockTables();
  // Nests within this object: only the first lock and the last unlock reach the file.
  // In a shared file the last unlock drops the map pages read under the lock.
  bool LockDBHeader();
  bool UnlockDBHeader();
  bool HoldsDBHeaderLock() const { return FLockDBHeaderCount > 0; }
  bool LockLastObjectID();
  bool UnlockLastObjectID();
  bool LockPageByte(std::int32_t PageNo, std::uint16_t Offset);
  bool UnlockPageByte(std::int32_t PageNo, std::uint16_t Offset);
  // Count bytes from Offset of the page as one lock: taken and given back whole, with
  // one system call, and seen byte by byte by every other handle.
  bool LockPageRegion(std::int32_t PageNo, std::uint16_t Offset, std::uint16_t Count);
  bool UnlockPageRegion(std::int32_t PageNo, std::uint16_t Offset, std::uint16_t Count);
  bool IsPageByteLocked(std::int32_t PageNo, std::uint16_t Offset);
  bool IsPageRegionLocked(std::int32_t PageNo, std::uint16_t Offset, std::uint16_t Count);

  void RemovePage(std::int32_t SessionID, std::int32_t PageNo) override;
  // Commits the session's pages between the header marks; a session without pending
  // pages leaves the header alone. 20213 when the header stays locked; a failure of a
  // write or a sync raises its own error once the commit is played back, or 30614
  // when it cannot be; 30616 for a session whose last commit failed and was not
  // cancelled since.
  void ApplyChanges(std::int32_t SessionID) override;
  // Called inside a session's commit before any of its pages is journalled: the pages
  // it changes in the session go into the same commit, each written once.
  void SetCommitCompletion(std::function<void(std::int32_t SessionID)> Completion) {
    FCommitCompletion = std::move(Completion);
  }
  void CancelChanges(std::int32_t SessionID) override;
  // The pages a shared file's allocations took ahead go back inside a commit, before
  // its session's pages are written, and when a cancel starts. A file closed with them
  // leaves them used, as it leaves the pages of changes never committed.
  void ReleaseReservedPages();
  // In a shared file, the header lock that the batch's first page allocation or
  // release takes is held until the batch ends, so that its other pages cost no lock
  // and no read of the header and maps.
  void BeginPageBatch() override { ++FPageBatchDepth; }
  void EndPageBatch() noexcept override;
  // In a file shared between processes: when the header on disk carries mark 1, this
  // waits for the header lock (20213 when it stays held) and, when the mark is still
  // there, the commit was cut off with its process: its journal is played back here
  // (30615 when this process may not write the file).
  void PlayBackDeadCommit();
  // The file's TotalPageCount, read under one try of the header lock (20236).
  std::int32_t GetPageCount() override;

  TQDBDatabaseFile& DatabaseFile() { return FDatabaseFile; }
  const TQDBDBHeader& DBHeader() const { return FDBHeader; }
  const TQDBLockedBytes& LockedBytes() const { return FLockedBytes; }
  const TQDBPassword& Password() const { return FPassword; }
  bool IsOpened() const { return FDatabaseFile.IsOpened(); }
  bool Exclusive() const { return FExclusive; }
  bool Encrypted() const { return FDBHeader.IsEncrypted(); }
  std::int64_t OffsetToFirstPage() const { return FOffsetToFirstPage; }
  std::int64_t OffsetToLockedBytes() const { return FOffsetToLockedBytes; }
  // Nil while no file is open.
  TQDBDatabaseFreeSpaceManager* FreeSpaceManager() const { return FDatabaseFreeSpaceManager.get(); }
  // What the sessions know of the tables' cached pages; forgotten when the file closes.
  TQDBDiskTablePagesCacheManager& TablePagesCacheManager() { return FTablePagesCacheManager; }

protected:
  // Map pages are refused (30434) before the cache is asked; an undo of a failed commit
  // still pending is tried first.
  void BeforeGetPage(std::int32_t SessionID, std::int32_t PageNo) override;
  bool IsPageValidForSession(std::int32_t SessionID, TQDBPage& Page) override;
  void StorePageTableState(std::int32_t SessionID, TQDBPage& Page) override;
  // A file's cache takes its frames in large slabs from the first page: one per
  // database, where a first transaction would otherwise fault in small slabs'
  // memory one system page per new page.
  TQDBSlabGrowth FrameSlabGrowth() const override { return TQDBSlabGrowth::LargeFromStart; }
  // A file not yet in its place is being filled as a copy.
  bool StreamsWrittenPages() const override;
  void InternalAddPage(TQDBPage& aPage) override;
  void InternalRemovePage(std::int32_t PageNo) override;
  bool InternalReadPage(TQDBPage& aPage) override;
  bool ReadsPageRuns() const override { return true; }
  // The pages' stored bytes in one read, each then checked as a read of its own checks it.
  void InternalReadPages(const std::vector<TQDBPage*>& Pages, std::vector<bool>& Read) override;
  void InternalWritePage(TQDBPage& aPage) override;
  // Pages that follow one another both in Order and in the file, each written as it
  // is, go in one vectored write: a commit of many new pages in a row makes one
  // system call for them, in the order given.
  std::size_t InternalWritePages(const std::vector<TQDBPage*>& Order, std::size_t From) override;
  // Pages given back that follow one another in the file have their stored bytes read
  // in one read and written back in one write, with the removed mark in each state
  // word and every other byte as it was (still encrypted): a write cut off differs from
  // the file before only in state words, whose originals the journal keeps.
  void InternalRemovePages(const TQDBIntegerArray& Removed, std::int32_t& Released) override;

private:
  // A page whose bytes go to the file as they are in memory (not encrypted on the way).
  bool WrittenAsItIs(const TQDBPage& Page) const;
  // Moves the page's state on, as each write of the page does.
  static void AdvancePageState(TQDBPage& Page);
  // Reads and writes the maps and the header directly.
  friend class TQDBDatabaseFreeSpaceManager;
  // Commits, undoes and plays back through the file, the header and the page runs.
  friend class TQDBDiskCommit;
  // Pages in one vectored write of a commit, well below the system's limit of buffers.
  static constexpr std::size_t kMaxPagesPerWrite = 256;

  void ResetOffsets(std::int64_t OffsetToDBHeader);
  // The stored records, whole at their offsets: ClosedCode on a closed file,
  // TransferCode when the transfer fails.
  template <std::int64_t Size, class Record>
  void ReadRecord(Record& Into, std::int64_t Offset, std::int32_t ClosedCode, std::int32_t TransferCode);
  template <std::int64_t Size, class Record>
  void WriteRecord(const Record& From, std::int64_t Offset, std::int32_t ClosedCode, std::int32_t TransferCode);
  void ReadDBHeader();
  // Called by the free-space manager with the header lock just taken: inside a page
  // batch, one more hold keeps it until the batch ends.
  void KeepDBHeaderLockForBatch();
  // The file grew and its new map pages, if any, are written: they reach the disk
  // before any header counts them. In a shared file the header is written at once, so
  // they are synced now, unless the growth fell inside a size already synced and wrote
  // no map page; in a file held alone the next header write syncs them first, so that
  // a transaction that grows the file many times syncs once.
  void SyncGrowth(bool MapPagesWritten);
  // A shared file, whose header every growth writes at once, grows ahead of its pages:
  // when it lacks the bytes of TotalPageCount pages, it is made longer by as many
  // pages again (at most 16 MB), and the sync of that size serves the growths after it,
  // which find their pages inside it. The tail past the header's pages holds zeros that
  // no reader is told of, as after a growth whose header a crash kept from the disk.
  void GrowSharedFileAhead(std::int32_t TotalPageCount);
  // Reads the header unless this process holds the file alone: then no other process
  // writes it, and the copy in memory is the newest.
  void RefreshDBHeader();
  // RefreshDBHeader with the file's first PageCount pages in the same read, each handed
  // to Page as stored before the header is taken: a play-back the header calls for
  // comes after them and may drop what Page kept of them.
  using TPageBytes = std::function<void(std::int32_t PageNo, const std::uint8_t* Bytes)>;
  void RefreshDBHeaderWithFirstPages(std::int32_t PageCount, const TPageBytes& Page);
  // The header just read from the file: what a change of another process calls for.
  void TakeRefreshedDBHeader(std::int32_t KnownPageCount);
  void WriteDBHeader();
  void ReadCryptoHeader();
  void WriteCryptoHeader();
  void ReadLockedBytes();
  void WriteLockedBytes();
  // Raises Code with "Error - database file is not opened." on a closed file.
  void CheckOpened(std::int32_t Code) const;
  void CheckHeaderRecords() const;
  void CheckFileHoldsItsPages();
  // Whether the file holds the page, counted by the header, with that type.
  bool StoredPageTypeIs(std::int32_t PageNo, std::uint16_t PageType);
  void CountOnlyHeldPages(std::int64_t FileSize);
  void CheckPassword();
  bool IsFileReadOnly(const std::string& FileName, bool& MultiUser);
  void StartFreeSpaceManagement();
  std::int64_t GetPageOffset(std::int32_t PageNo) const;
  // A PFS or EAM page: never encrypted, never in the cache.
  bool IsMapPage(std::int32_t PageNo) const;
  TQDBDatabaseFreeSpaceManager& FreeSpace(std::int32_t ClosedCode);
  // Map pages and the pages of the directly shared files (by their page type) stay
  // plain.
  bool IsPageEncrypted(const TQDBPage& Page) const;
  void DecryptPageData(TQDBPage& Page);
  // The bytes to write for an encrypted page: a copy with its data part encrypted.
  const std::uint8_t* EncryptPageData(TQDBPage& Page);
  // How many of the pages from Removed[From] on are one run: one after another in the
  // file, at most kMaxPagesPerWrite, no map page and none whose release is unfinished.
  std::int32_t ReleaseRunLength(const TQDBIntegerArray& Removed, std::int32_t From);
  // Reads Count pages from FirstPageNo into FRunBytes, answering how many the file
  // holds whole.
  std::int32_t ReadRun(std::int32_t FirstPageNo, std::int32_t Count, std::int32_t ErrorCode);
  // Writes the removed mark into the state words of the run from FirstPageNo, answering
  // how many pages it marked: none when the file holds fewer than two of them whole.
  std::int32_t MarkRunRemoved(std::int32_t FirstPageNo, std::int32_t Count);
  // After a play-back: the header and the maps are read again, the cache forgotten.
  void ReloadAfterPlayBack();
  // The free-space maps changed in a file this process holds alone (none in a shared
  // file, or while no file is open).
  void WriteMapChanges();
  // Syncs the file. When the sync fails, no later commit of this object may mark the
  // file consistent, and the repair mark is put on the header once more: the failed
  // sync may have dropped the one written before.
  void SyncFile();

  std::unique_ptr<TQDBDatabaseFreeSpaceManager> FDatabaseFreeSpaceManager;
  TQDBDatabaseFile FDatabaseFile;
  TQDBDBHeader FDBHeader;
  TQDBCryptoHeader FCryptoHeader;
  // The CRC of the crypto header as stored, which ties a rollback journal to the file.
  std::uint32_t FStoredCryptoHeaderCRC = 0;
  TQDBPassword FPassword;
  TQDBLockedBytes FLockedBytes;
  std::int32_t FLockDBHeaderCount = 0;
  std::int32_t FPageBatchDepth = 0;
  bool FPageBatchHoldsLock = false;
  // The file grew since its last sync: the next header write syncs first.
  bool FGrowthUnsynced = false;
  // In a shared file: the size this process last synced after a growth, 0 when it has
  // changed the size since without a sync (a cut, a play-back) or another process has
  // changed the header's page count.
  std::int64_t FDurableFileSize = 0;
  bool FExclusive = false;
  // Read-only because another process has the file open, not because of the file.
  bool FSharedReader = false;
  bool FTakeCutFile = false;
  // The file may hold part of a commit that will never be completed, or data that a
  // failed sync dropped: no later commit of this object may mark it consistent.
  bool FDamaged = false;
  std::function<void(std::int32_t)> FCommitCompletion;
  TQDBDiskTablePagesCacheManager FTablePagesCacheManager;
  std::int64_t FOffsetToDBHeader = 0;
  std::int64_t FOffsetToCryptoHeader = 0;
  std::int64_t FOffsetToLockedBytes = 0;
  std::int64_t FOffsetToLastObjectID = 0;
  std::int64_t FOffsetToFirstPage = 0;
  // Declared after the file and the offsets it uses.
  TQDBDiskCommit FCommit{*this};
  // One page, where an encrypted page is put together for writing.
  TQDBMemoryBlock FWriteBuffer;
  // The buffers of one vectored write of pages, kept for the next.
  std::vector<struct iovec> FWriteRun;
  // The stored bytes of a run of pages read or given back, and the state words changed
  // in a run given back.
  std::vector<std::uint8_t> FRunBytes;
  std::vector<std::pair<std::int64_t, std::int64_t>> FRunStateWords;
};

}  // namespace qdb
