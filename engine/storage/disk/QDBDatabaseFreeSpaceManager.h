#pragma once
// TQDBDatabaseFreeSpaceManager: decides which page of a database file a new page gets,
// takes pages back, and grows and shrinks the file. Its maps (see
// QDBFreeSpaceLayout.h) are pages of the file that it reads and writes directly under
// the header lock, outside every session. In a file that other processes share, an
// allocation is on disk and visible to them at once, and a call that takes the lock
// starts from the header on disk, as another process may have changed it (while the
// file lies in its first map group, the first PFS and EAM pages come in the same read);
// while an outer scope of this process holds the lock (a commit, or a batch of pages
// that one operation takes), the header and maps read once stay current and are not
// read again.
// In a file this process holds alone, no lock is taken at all: the maps stay in
// memory once read, and a changed map page and the header's counts wait for the next
// commit, which writes them once between its marks (the owner's CommitBetweenMarks):
// what is on disk before then is the state of the last commit, so a process that dies
// in between leaves a consistent file; a cut of the file writes the header, and takes
// the lock for it.
//
// Each map page remembers how far its leading bytes are known to be full, so that a
// search starts where the last one ended rather than at the page's first byte; a
// release below that point moves it back, so the page found is the same.
//
// In a shared file, a run of a session's allocations (those that may take ahead)
// without a commit between them takes pages ahead, twice as many at each turn up to a
// limit: a transaction that adds many pages then takes the header lock once per run of
// them, not once per page. The pages taken ahead are marked used on disk like any
// allocation, so no other process hands them out, and go back when the commit or
// cancel comes; they never grow the file, so the header and maps end as they would have
// without them.
//
// The file grows by a tenth of its pages (at least one extent; 6 pages when empty)
// and shrinks only by whole such steps, so that it neither grows nor shrinks page by
// page; it never ends with a map page, so the map page that covers the file's last
// page is always in the file.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/storage/disk/QDBFreeSpaceLayout.h"

namespace qdb {

class TQDBDiskPageManager;
class TQDBPage;

class TQDBDatabaseFreeSpaceManager {
public:
  // Takes its sizes from the owner's header: the owner has a file open.
  explicit TQDBDatabaseFreeSpaceManager(TQDBDiskPageManager& aPageManager);
  TQDBDatabaseFreeSpaceManager(const TQDBDatabaseFreeSpaceManager&) = delete;
  TQDBDatabaseFreeSpaceManager& operator=(const TQDBDatabaseFreeSpaceManager&) = delete;
  ~TQDBDatabaseFreeSpaceManager();

  // Allocates a page and returns its number; the file grows when no page is free.
  // 20231 when the header stays locked. With MayTakeAhead, a shared file's allocation
  // takes pages ahead for the next such calls (see above), which are handed out first.
  std::int32_t GetPage(bool MayTakeAhead = false);
  // Returns a page to free space, cutting whole steps of free pages off the file's
  // end. 30434 for a map page, 30427 for a free page, 20232 when the header stays
  // locked. A release that fails after the page's PFS bit was cleared on disk is
  // completed by the next FreePage of that page, which leaves the bit alone.
  void FreePage(std::int32_t PageNo);
  // Gives back the pages taken ahead and not handed out (a shared file's), without a
  // cut of the file: they were free before. The owner calls it inside a commit, where
  // the journal holds the originals of their maps (see ReservedPages), and when a
  // cancel starts. 20232 when the header stays locked; a page whose PFS bit could not
  // be cleared stays kept for the next call, a page already free on disk is not handed
  // out again.
  void ReleaseReservedPages();
  // The pages taken ahead and not handed out yet.
  std::vector<std::int32_t> ReservedPages() const;
  // Gives back every page the maps mark used whose stored header shows no page a
  // commit left: never written (no signature) or marked removed by the commit that
  // gave it back. A session that died before its commit leaves such pages used: those
  // of its changes and those it took ahead. The owner calls it only while no other
  // connection works on the file, as a live session's pages look the same. The file
  // is not cut. 20232 when the header stays locked.
  void ReleaseUnwrittenPages();
  // For a repair of a file held alone: when a map page the header counts does not read
  // as one of its type, every map is written anew from the pages' headers: a page is
  // free when its header carries the removed mark a commit gives a page it gives back,
  // or is an empty page, and used otherwise (a damaged page too, which a list may still
  // name); the header names the last used page. A page freed without the mark would
  // then count as used: what a scan finds on such maps is uncertain. Whether the maps
  // were rebuilt.
  bool RebuildUnreadableMaps();
  // A release of the page failed after its PFS bit was cleared on disk.
  bool IsReleaseUnfinished(std::int32_t PageNo) const;
  // 30434 "Cannot delete PFS or EAM page" for a map page.
  void CheckPageNoForSystemPages(std::int32_t PageNo) const;
  bool IsSystemPage(std::int32_t PageNo) const { return FLayout.IsSystemPage(PageNo); }
  // The page's bit in its PFS page.
  bool GetPageUsageFromPFS(std::int32_t PageNo);

  std::int32_t AddPagesStep() const;
  std::int32_t DelPagesStep() const { return AddPagesStep(); }

  // Set while a damaged database is repaired: the record pages are then accepted
  // without a check of their page header.
  bool SuppressDBHeaderErrors() const { return FSuppressDBHeaderErrors; }
  void SetSuppressDBHeaderErrors(bool Suppress) { FSuppressDBHeaderErrors = Suppress; }

  const TQDBFreeSpaceLayout& Layout() const { return FLayout; }

  // Writes the map pages changed since they were last written; the owner's commit calls
  // it in a file this process holds alone.
  void WriteChangedMapPages();
  // Drops the kept map pages from PageNo on: the file was cut there.
  void ForgetMapPagesFrom(std::int32_t PageNo);
  // Drops every kept map page: another process may change them from now on. The first
  // ones are set aside unproved, for the next read of the header to prove current.
  void DropMapPages();
  // Forgets all it knew of the maps and takes the counts from the owner's header: the
  // file was put back under it (a journal played back). Safe to call from within one
  // of its own operations, which goes on from the file as it is now.
  void Restart();

private:
  // Runs Work under the header lock between loading the counts from the header and
  // saving them back, which happens also when Work fails.
  template <class Work>
  void UnderHeaderLock(std::int32_t LockedCode, Work work);
  // No other process can open the file: the maps and the header change only here.
  bool HoldsFileAlone() const;
  // Whether another process may change the header and maps now: the file is shared
  // and this process does not hold the header lock.
  bool OthersMayChangeMaps() const;
  // The working counts from the owner's header, read again from the file first when
  // another process may have changed it.
  void LoadFromDBHeader(bool ReadFromFile);
  void RefreshDBHeaderAndFirstMaps();
  void SaveToDBHeader();
  void SaveToDBHeaderOrGiveBack(std::int32_t PageNo, std::int32_t LastUsedBefore);

  std::int32_t FindFreePage();
  // Takes up to Count free pages of the file as it is, for the next allocations.
  void ReservePages(std::int32_t Count);
  void UncountReservedPages(std::int32_t LastUsedBefore);
  std::int32_t FindFreePageInEAM(std::int32_t EAMIndex);
  std::int32_t ExtendAndAllocatePage();
  bool FormatNewMapPages(std::int32_t OldLastPFSIndex, std::int32_t OldLastEAMIndex);
  void SetPageUsage(std::int32_t PageNo, bool Used);
  void SetPageUsageInPFS(std::int32_t PageNo, bool Used);
  void UpdateExtentUsageInEAM(std::int32_t PageNo);
  bool PageUsage(std::int32_t PageNo);
  // Whether every map page the header counts reads as one of its type.
  bool MapPagesReadable();
  // Whether the page's stored header shows a page in use, for the rebuild of the maps.
  bool HeaderShowsUsedPage(std::int32_t PageNo);
  // The page's bit in its PFS page, which must lie in the file.
  bool MarkedUsed(std::int32_t PageNo);
  std::int32_t FindLastUsedPage();
  // The pages ReleaseUnwrittenPages gives back, lowest first.
  std::vector<std::int32_t> UnwrittenUsedPages();
  void TruncateFreeTail();

  std::int32_t NextNonSystemPage(std::int32_t PageNo) const;
  std::int32_t LastPFSIndex() const;
  std::int32_t LastEAMIndex() const;
  void CheckAddressable(std::int32_t PageNo, std::int32_t ErrorCode) const;

  // Map pages of the current operation: a fresh one of the type, or the page as read
  // from the file, checked to be of the type (ErrorCode otherwise). A changed map page
  // is written at once, or marked to be written by the next commit when this process
  // holds the file alone; new map pages are written at once, before any header counts
  // them.
  struct TMapPage {
    std::unique_ptr<TQDBPage> Page;
    // The data bytes below this one hold no free page (PFS) or extent with room (EAM).
    std::int32_t FullBytesBelow = 0;
  };
  // A map page of zeros, not kept yet.
  std::unique_ptr<TQDBPage> NewMapPage(std::int32_t PageNo);
  // A map page not kept yet whose buffer its read takes.
  std::unique_ptr<TQDBPage> MapPageWithoutBuffer(std::int32_t PageNo);
  // Kept in place of any page of its number kept before.
  TMapPage& KeepMapPage(std::unique_ptr<TQDBPage> Page);
  TMapPage& CreatePage(std::int32_t PageNo, std::uint16_t PageType);
  void TakeStoredBytes(TMapPage& Map, const std::uint8_t* Bytes);
  TMapPage& ReadPage(std::int32_t PageNo, std::uint16_t PageType, std::int32_t ErrorCode);
  TMapPage* FindMapPage(std::int32_t PageNo);
  void WritePage(TQDBPage& Page);
  void WritePageNow(TQDBPage& Page);

  TQDBDiskPageManager& LPageManager;
  TQDBFreeSpaceLayout FLayout;
  std::int32_t FLastUsedPageNo;
  std::int32_t FTotalPageCount;
  bool FSuppressDBHeaderErrors = false;
  // By page number: a commit of many rows looks its map pages up for every page it
  // takes or gives back.
  std::map<std::int32_t, TMapPage> FMapPages;
  // The first map pages as this process last knew them, set aside when it gave the
  // header lock up: the next read of the header brings their stored bytes, and a page
  // that still holds them keeps where its searches ended.
  std::map<std::int32_t, TMapPage> FUnprovedMapPages;
  // The EAM pages below this index had no extent with room when last searched. Lowered
  // by every release here, and forgotten when another process may have released pages
  // (the header's commit counter moved), it spares a growing file a pass over all its
  // EAM pages for each page it adds.
  std::int32_t FFullEAMsBelow = 0;
  std::int32_t FFullEAMsState = 0;  // the header's commit counter the hint was made at
  // An operation failed in a shared file: the next one reads the header again, also
  // under a lock held since.
  bool FFailedInSharedFile = false;
  // Pages whose release failed after their PFS bit was cleared on disk.
  std::vector<std::int32_t> FUnfinishedReleases;
  // Pages taken ahead in a shared file, lowest first, handed out from the front so that
  // the pages come in the order single allocations would give them.
  std::vector<std::int32_t> FReservedPages;
  std::size_t FNextReserved = 0;
  // How many pages the next allocation under the lock takes, the one asked for included.
  std::int32_t FReserveRun = 1;
  // Set while pages are taken ahead: their map changes are written once at the end.
  bool FDeferMapWrites = false;
};

}  // namespace qdb
