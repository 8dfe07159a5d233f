#pragma once
// TQDBPageManager: the page cache of one store (a database file, or a table of the
// in-memory and temporary databases). Its variants supply the physical operations;
// the cache keeps
//   - the shared pages: clean pages as last read from or written to the store, used
//     by every session, bounded by a capacity and trimmed by least recent use;
//   - per session: the pages it changed and has not committed (its dirty pages), and
//     the numbers of the pages it added and released since its last commit or cancel.
// A session sees its own uncommitted pages, every other session the committed page.
// Pages reach the store only when their session applies its changes; eviction never
// writes, and a cancel throws the changes away.
//
// Every GetPage and AddPage is matched by one PutPage, also when an exception passes
// (TQDBPageGuard does it); a caller that changed a page's bytes marks it dirty before
// putting it back. The cache takes no lock: its callers hold the database's lock.

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "engine/foundation/containers/QDBIntegerArray.h"
#include "engine/storage/cache/QDBPageFramePool.h"
#include "engine/storage/cache/QDBSequentialReadWindow.h"
#include "engine/storage/cache/QDBSharedPageList.h"
#include "engine/storage/cache/QDBSortedPageList.h"

namespace qdb {

class TQDBCommittedPagesReader;
class TQDBPage;
class TQDBStream;

struct TQDBSessionPageInfo {
  explicit TQDBSessionPageInfo(std::int32_t ID) : SessionID(ID) {}

  std::int32_t SessionID;
  TQDBSortedPageList DirtyPages;
  TQDBIntegerArray AddedPageNumbers{0, 10, 100};
  TQDBIntegerArray RemovedPageNumbers{0, 10, 100};
};

class TQDBPageManager {
public:
  TQDBPageManager();
  TQDBPageManager(const TQDBPageManager&) = delete;
  TQDBPageManager& operator=(const TQDBPageManager&) = delete;
  // Frees every page, also uncommitted ones; Close reports those.
  virtual ~TQDBPageManager();

  // Frees every page: 20097 while a session still has uncommitted pages.
  void Close();

  // A new page of the session, in use and dirty, with its type and a random state.
  TQDBPage* AddPage(std::int32_t SessionID, std::uint16_t PageType);
  // The page as this session must see it, in use. PageType 255 accepts any type.
  TQDBPage* GetPage(std::int32_t SessionID, std::int32_t PageNo, std::uint16_t PageType, bool SynchronizeAllowed);
  // The page as committed, in use by the session: an uncommitted copy the session made
  // of it is passed by.
  TQDBPage* GetCommittedPage(std::int32_t SessionID, std::int32_t PageNo, std::uint16_t PageType);
  // Readers told before each commit and at the close (TQDBCommittedPagesReader).
  void AddCommittedPagesReader(TQDBCommittedPagesReader& Reader);
  void RemoveCommittedPagesReader(TQDBCommittedPagesReader& Reader);
  // Brings into the cache, ahead of their use, the pages of PageNos (of type PageType)
  // that neither the session's changes nor the cache hold: a run of numbers that follow
  // one another is read in one step where the store can, a few held pages within it
  // read along and left out. Nothing is reported: a page that fails to read or to
  // check is left out, and its own GetPage reads it and says why.
  void ReadAhead(std::int32_t SessionID, const std::vector<std::int32_t>& PageNos, std::uint16_t PageType);
  // Tells that the pages of PageNos were just passed through once: a BLOB read read
  // through them from first to last, or a commit wrote them (StreamsWrittenPages).
  // Each such page of the shared pages, with a frame of the cache's own,
  // becomes a streamed page: it waits at the cold end, and once the streamed pages
  // reach their share (StreamedShare) the coldest one gives its frame to the next page
  // read or added, so that a pass over every value of a large file reuses a bounded memory
  // instead of growing the cache by the file. A page streamed through before and
  // evicted since stays an ordinary page: its value is read once more, as a search
  // that repeats reads it, and is then kept like any other page.
  void StreamedThrough(const std::vector<std::int32_t>& PageNos);
  // How many streamed pages may hold frames before their frames are reused.
  std::int32_t StreamedShare() const;
  // Before a BLOB value's first page is read: when the cache lacks it, that page and
  // the pages after it, where a small value lies whole and the next values follow, are
  // read in one step, as many as the value read window gives; a page there of another
  // type is left out, one of another value is kept for that value's read. A first page
  // found in the cache reads nothing ahead, so that a value read again costs no read
  // for the pages after it that are left out.
  void ReadValuePagesAhead(std::int32_t SessionID, std::int32_t FirstPageNo, std::uint16_t PageType);
  // How far the reads of BLOB values read ahead from a value's first page.
  TQDBSequentialReadWindow& ValueReadWindow() { return FValueReadWindow; }
  // Ends one use of a page.
  void PutPage(TQDBPage* aPage);
  // Marks a page to be released when the session commits; it stays readable until then.
  virtual void RemovePage(std::int32_t SessionID, std::int32_t PageNo);
  // Takes back the session's last mark of the page to be released, if any: the change
  // that marked it was taken back, and the page stays in use.
  void TakeBackRemoval(std::int32_t SessionID, std::int32_t PageNo);
  // Commits the session's pages: writes its dirty ones and releases its removed pages.
  virtual void ApplyChanges(std::int32_t SessionID);
  // Throws the session's changes away and returns its added pages to the store.
  virtual void CancelChanges(std::int32_t SessionID);
  // Bracket one operation that adds or releases several pages (TQDBPageBatch): a store
  // shared between processes may keep what guards its free space for all of them
  // (base: nothing to keep).
  virtual void BeginPageBatch() {}
  virtual void EndPageBatch() noexcept {}

  virtual std::int32_t GetPageCount() { return FPageCount; }
  virtual void LoadFromStream(TQDBStream&) {}
  virtual void SaveToStream(TQDBStream&) {}

  std::int32_t PageSize() const { return FPageSize; }
  std::int32_t PageHeaderSize() const { return FPageHeaderSize; }
  std::int32_t PageDataSize() const { return FPageDataSize; }
  bool MultiUser() const { return FMultiUser; }
  void SetMultiUser(bool MultiUser) { FMultiUser = MultiUser; }
  bool IgnoreCRCErrors() const { return FIgnoreCRCErrors; }
  void SetIgnoreCRCErrors(bool Ignore) { FIgnoreCRCErrors = Ignore; }
  std::int32_t CacheCapacity() const { return FCacheCapacity; }

  const TQDBSharedPageList& SharedPages() const { return FSharedPages; }
  // Whether some session holds a shared page it got and has not put back.
  bool AnySharedPageInUse() const { return FSharedPagesInUse > 0; }
  // The session's lists, or nil when the session never used this manager.
  const TQDBSessionPageInfo* FindSession(std::int32_t SessionID) const;

protected:
  // Called before a page is got: a store may refuse the number or finish its own work
  // first (base: nothing).
  virtual void BeforeGetPage(std::int32_t SessionID, std::int32_t PageNo);
  // Whether a cached shared page is still current for the session, and the stamp that
  // makes it so; a store shared between processes decides (base: never current, and
  // nothing to stamp).
  virtual bool IsPageValidForSession(std::int32_t SessionID, TQDBPage& Page);
  virtual void StorePageTableState(std::int32_t SessionID, TQDBPage& Page);
  // The state word of a page in the store, for Synchronize; kRemovedPageState when
  // the store keeps none or cannot tell.
  virtual std::int32_t InternalReadPageState(std::int32_t PageNo);
  // How the pool of page frames grows (base: from small slabs).
  virtual TQDBSlabGrowth FrameSlabGrowth() const { return TQDBSlabGrowth::FromSmall; }
  // Whether the pages a commit writes are written once and hardly read again, as in a
  // file being filled as a copy: each becomes a streamed page (StreamedThrough), so
  // that the cache stays bounded instead of growing by the file (base: no).
  virtual bool StreamsWrittenPages() const { return false; }

  // The store's own operations. InternalAddPage gives the page a number and a buffer;
  // InternalRemovePage returns a number to the store's free space; InternalReadPage
  // gives the page its stored bytes, False when it cannot; InternalWritePage writes
  // the page's bytes to the store.
  virtual void InternalAddPage(TQDBPage& aPage) = 0;
  virtual void InternalRemovePage(std::int32_t PageNo) = 0;
  virtual bool InternalReadPage(TQDBPage& aPage) = 0;
  virtual void InternalWritePage(TQDBPage& aPage) = 0;
  // Writes Order[From] and may write the pages after it in the same step; answers how
  // many it wrote. A failure leaves all of them to be written again.
  virtual std::size_t InternalWritePages(const std::vector<TQDBPage*>& Order, std::size_t From);
  // Whether the store reads pages that follow one another in one step: without it
  // ReadAhead does nothing, and each page is read when it is asked for.
  virtual bool ReadsPageRuns() const { return false; }
  // Reads Pages, numbered one after another and each with its buffer, from the store:
  // Read tells for each whether it was read and passed the checks a single read makes
  // (base: none is).
  virtual void InternalReadPages(const std::vector<TQDBPage*>& Pages, std::vector<bool>& Read);
  // Gives back Removed[Released] and may give back the pages after it in the same step,
  // moving Released past each page given back, also when a later one fails.
  virtual void InternalRemovePages(const TQDBIntegerArray& Removed, std::int32_t& Released);

  // The two halves of ApplyChanges. CheckApplyChanges raises whatever refuses the
  // commit before anything is changed (20152, 20085, 20086, 20090) and gives the
  // session's lists, nil when the session never used this manager;
  // WriteSessionChanges then writes the dirty pages and releases the removed ones.
  TQDBSessionPageInfo* CheckApplyChanges(std::int32_t SessionID);
  void WriteSessionChanges(TQDBSessionPageInfo& Session);

  // Also sets the capacity from the memory the shared pages may take, unless a
  // capacity of its own was set.
  void SetPageSizes(std::int32_t PageSize, std::int32_t PageHeaderSize);
  void SetCacheCapacity(std::int32_t Capacity) {
    FCacheCapacity = Capacity;
    FCapacitySet = true;
  }
  // Takes Unchanged, uncommitted pages of the session that hold what the store holds
  // already, out of the commit: they become shared pages, unwritten.
  void ShareUnchangedPages(TQDBSessionPageInfo& Session, const std::vector<TQDBPage*>& Unchanged);
  // Frees every page, uncommitted ones too, and forgets every session.
  void FreeAllPages();
  // Forgets the cached pages no session uses: the store changed under them.
  void DropUnusedSharedPages();
  // Whether a session other than SessionID holds pages it took and did not commit.
  bool HasOtherSessionsAddedPages(std::int32_t SessionID) const;

  std::int32_t FPageCount = 0;

private:
  friend class TQDBPage;  // Synchronize reads through the store; buffers come from the pool

  // The pool of frames of the current page size.
  TQDBPageFramePool& FramePool();
  TQDBSessionPageInfo* FindSessionInfo(std::int32_t SessionID) const;
  TQDBSessionPageInfo& SessionInfo(std::int32_t SessionID);
  // The committed page, current for the session, not yet in use.
  TQDBPage& SharedPage(std::int32_t SessionID, std::int32_t PageNo, std::uint16_t PageType, bool SynchronizeAllowed);
  // One more use of the page by the session: 20090 when another session uses it.
  TQDBPage* UsePage(std::int32_t SessionID, TQDBPage& Page);
  TQDBPage* ReadIntoSharedPages(std::int32_t SessionID, std::int32_t PageNo, std::uint16_t PageType);
  // Whether the session's changes or the shared pages hold the page.
  bool Holds(const TQDBSessionPageInfo* Session, std::int32_t PageNo) const;
  // Reads PageNos[From, End), numbers that follow one another, into the shared pages,
  // but for those held already.
  void ReadRunAhead(std::int32_t SessionID, const std::vector<std::int32_t>& PageNos, std::size_t From,
                    std::size_t End, std::uint16_t PageType);
  // Whether a page read reads as PageType.
  bool HasPageType(const TQDBPage& Page, std::uint16_t PageType) const;
  void RefreshSharedPage(std::int32_t SessionID, TQDBPage& Page, std::uint16_t PageType, bool SynchronizeAllowed);
  // Takes a page out of the shared pages and frees it, or keeps it for the next read.
  void DropSharedPage(TQDBPage* Page);
  // A page for a read into the shared pages: an evicted one when there is one, else
  // the frame of the coldest streamed page once the streamed pages fill their share.
  std::unique_ptr<TQDBPage> NewSharedFrame();
  // The pool a new page's zeroed frame comes from: before it grows into new memory,
  // the oldest page a commit added, not in use and not changed since, leaves the cache
  // and gives its frame back to it. A writer that only adds pages so reuses its
  // committed pages' frames from one commit to the next, where fresh memory costs a
  // fault and a zeroing by the system per page: more than the page's whole use. A
  // read does not take such frames: in a pass over the pages a commit added it would
  // give away the page it reads next, and so read every page again.
  TQDBPageFramePool& FramePoolForNewPage();
  void ForgetPassedByAddedPages();
  void EvictColdStreamedPage();
  void RecycleFrame(TQDBPage* Page);
  // Drops the shared copy of a page number that a session is about to replace; 20090
  // when another session is using it.
  void DropSharedCopy(std::int32_t PageNo);
  void CheckSharedCopyUnused(std::int32_t PageNo) const;
  void TrimSharedPages();
  void ReleaseRemovedPages(TQDBSessionPageInfo& Session);
  void DropRemovedDirtyPages(TQDBSessionPageInfo& Session);
  // The session's dirty pages in the order they are written, the Added pages new to
  // this change first.
  std::vector<TQDBPage*> PagesInWriteOrder(const TQDBSessionPageInfo& Session, std::size_t& Added) const;
  // Writes the pages in that order; the written ones leave the session's dirty list for
  // the shared cache.
  void WriteDirtyPages(TQDBSessionPageInfo& Session, const std::vector<TQDBPage*>& Order, std::size_t Added);
  void MoveWrittenPagesToSharedPages(TQDBSessionPageInfo& Session, const std::vector<TQDBPage*>& Order,
                                     std::size_t Written, std::size_t Added);
  // Pages as the store now holds them, out of their session's list, become the shared
  // pages of their numbers, or are freed when the shared pages are full. The first
  // Added of them are new to the store (FramePoolForNewPage).
  void ShareCommittedPages(std::span<TQDBPage* const> Pages, std::size_t Added);

  std::int32_t FCacheCapacity;
  bool FCapacitySet = false;
  // The pools end after every page: they are declared before the lists of pages. A
  // page size that changes starts a new pool; the old one stays while its frames may
  // still be in pages.
  std::unique_ptr<TQDBPageFramePool> FFramePool;
  std::vector<std::unique_ptr<TQDBPageFramePool>> FRetiredFramePools;
  TQDBSharedPageList FSharedPages;
  // Shared pages with a use count above 0: a commit looks for its session's among
  // them only when there are any.
  std::int32_t FSharedPagesInUse = 0;
  // Evicted pages kept with their buffers, so that a full cache reading on does not
  // free one buffer and allocate another for every page.
  std::vector<std::unique_ptr<TQDBPage>> FSpareFrames;
  // By page number: the streamed pages evicted to give their frame to another page.
  std::vector<bool> FStreamedOut;
  // The numbers of the pages commits added, oldest first; a number whose page was
  // changed since, or left the shared pages, is passed by (TQDBPage::AddedByCommit).
  std::deque<std::int32_t> FAddedByCommits;
  std::vector<std::unique_ptr<TQDBSessionPageInfo>> FSessions;
  std::vector<TQDBCommittedPagesReader*> FCommittedPagesReaders;
  TQDBSequentialReadWindow FValueReadWindow;
  std::int32_t FPageSize = 0;
  std::int32_t FPageHeaderSize = 0;
  std::int32_t FPageDataSize = 0;
  bool FMultiUser = false;
  bool FIgnoreCRCErrors = false;
};

}  // namespace qdb
