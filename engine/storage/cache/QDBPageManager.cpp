#include "engine/storage/cache/QDBPageManager.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBMemoryManager.h"
#include "engine/storage/file/QDBDiskPageHeader.h"
#include "engine/storage/file/QDBPageType.h"
#include "engine/storage/cache/QDBCommittedPagesReader.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageBatch.h"
#include "engine/storage/cache/QDBPageSlabReserve.h"
#include "platform/os/Random.h"
#include "platform/rtl/ScopeExit.h"

namespace qdb {

namespace {

// The shared pages may take the page frames' memory limit (PageCacheMemoryLimit), counted
// in pages of the store's size (4096 bytes until the store sets it).
constexpr std::int32_t kDefaultPageSize = 4096;
// Evicted pages kept for reuse: a full cache evicts one page for each page it reads.
constexpr std::size_t kMaxSpareFrames = 16;
// Pages read ahead in one step.
constexpr std::size_t kMaxPagesReadAhead = 256;
// Pages the cache holds that a step reads along with the pages around them, and leaves
// out, rather than reading those pages in two steps: a record page or two among a
// table's values.
constexpr std::size_t kMaxHeldPagesReadAlong = 4;
// The streamed pages' share of the capacity: 1/64, 16 MB of a cache of 1 GB, room for
// the values of many rows between their read and their rewrite.
constexpr std::int32_t kStreamedShareDivisor = 64;
// The coldest streamed pages looked at for one out of use, before the cache grows.
constexpr int kStreamedPagesLooked = 8;

std::int32_t CacheCapacityFor(std::int32_t PageSize) {
  const std::int64_t bytes = PageCacheMemoryLimit();
  return static_cast<std::int32_t>(std::max<std::int64_t>(bytes / std::max(PageSize, 1), 1));
}

// The errors by which a commit and a cancel refuse a session's uncommitted pages.
struct TDirtyPageErrors {
  std::int32_t NotDirtyCode;
  const char* NotDirty;
  std::int32_t InUseCode;
  const char* InUse;
};
constexpr TDirtyPageErrors kApplyErrors{20085, "Invalid page", 20086, "Cannot write used page"};
constexpr TDirtyPageErrors kCancelErrors{20087, "Invalid index page", 20088, "Cannot remove used page"};

// Every uncommitted page must be marked dirty and out of use before it is handled.
void CheckDirtyPages(const TQDBSessionPageInfo& Session, const TDirtyPageErrors& Errors) {
  for (std::int32_t i = 0; i < Session.DirtyPages.Count(); ++i) {
    const TQDBPage* page = Session.DirtyPages.Items(i);
    if (!page->IsDirty()) throw EQDBException(Errors.NotDirtyCode, Errors.NotDirty);
    if (page->UseCount() > 0) throw EQDBException(Errors.InUseCode, Errors.InUse);
  }
}

[[noreturn]] void RaiseReadError(std::int32_t PageNo, std::uint16_t PageType) {
  throw EQDBException(20299, "Error reading database file page. Page No: %d, type %d", {PageNo, int(PageType)});
}

}  // namespace

TQDBPageManager::TQDBPageManager() : FCacheCapacity(CacheCapacityFor(kDefaultPageSize)) {}

TQDBPageManager::~TQDBPageManager() { FreeAllPages(); }

void TQDBPageManager::Close() {
  for (const auto& session : FSessions)
    if (session->DirtyPages.Count() > 0) throw EQDBException(20097, "Cannot free non-commited pages");
  FreeAllPages();
}

void TQDBPageManager::FreeAllPages() {
  for (TQDBCommittedPagesReader* reader : std::exchange(FCommittedPagesReaders, {})) reader->CacheClosed();
  for (const auto& session : FSessions) {
    for (std::int32_t i = 0; i < session->DirtyPages.Count(); ++i) delete session->DirtyPages.Items(i);
    session->DirtyPages.Clear();
  }
  FSessions.clear();
  std::vector<TQDBPage*> shared;
  shared.reserve(std::size_t(FSharedPages.Count()));
  for (TQDBPage* page = FSharedPages.LeastRecent(); page != nullptr; page = TQDBSharedPageList::MoreRecent(page))
    shared.push_back(page);
  FSharedPages.Clear();
  for (TQDBPage* page : shared) delete page;
  FSharedPagesInUse = 0;
  FSpareFrames.clear();
  FStreamedOut.clear();
  FAddedByCommits.clear();
}

void TQDBPageManager::SetPageSizes(std::int32_t PageSize, std::int32_t PageHeaderSize) {
  FPageSize = PageSize;
  FPageHeaderSize = PageHeaderSize;
  FPageDataSize = PageSize - PageHeaderSize;
  if (!FCapacitySet) FCacheCapacity = CacheCapacityFor(PageSize);
  // Spare frames carry buffers of the old size.
  FSpareFrames.clear();
}

TQDBPageFramePool& TQDBPageManager::FramePool() {
  if (FFramePool && FFramePool->FrameSize() != FPageSize) {
    if (FFramePool->FramesInUse() > 0) FRetiredFramePools.push_back(std::move(FFramePool));
    FFramePool.reset();
  }
  if (!FFramePool) FFramePool = std::make_unique<TQDBPageFramePool>(FPageSize, FrameSlabGrowth());
  return *FFramePool;
}

bool TQDBPageManager::IsPageValidForSession(std::int32_t, TQDBPage&) { return false; }
void TQDBPageManager::StorePageTableState(std::int32_t, TQDBPage&) {}
std::int32_t TQDBPageManager::InternalReadPageState(std::int32_t) { return kRemovedPageState; }

TQDBSessionPageInfo* TQDBPageManager::FindSessionInfo(std::int32_t SessionID) const {
  const auto it = std::find_if(FSessions.begin(), FSessions.end(),
                               [&](const auto& session) { return session->SessionID == SessionID; });
  return it == FSessions.end() ? nullptr : it->get();
}

const TQDBSessionPageInfo* TQDBPageManager::FindSession(std::int32_t SessionID) const {
  return FindSessionInfo(SessionID);
}

TQDBSessionPageInfo& TQDBPageManager::SessionInfo(std::int32_t SessionID) {
  if (TQDBSessionPageInfo* found = FindSessionInfo(SessionID)) return *found;
  return *FSessions.emplace_back(std::make_unique<TQDBSessionPageInfo>(SessionID));
}

void TQDBPageManager::BeforeGetPage(std::int32_t, std::int32_t) {}

TQDBPage* TQDBPageManager::GetPage(std::int32_t SessionID, std::int32_t PageNo, std::uint16_t PageType,
                                   bool SynchronizeAllowed) {
  if (SessionID == -1) throw EQDBException(20186, "Invalid Session ID");
  BeforeGetPage(SessionID, PageNo);
  TQDBSessionPageInfo& session = SessionInfo(SessionID);
  // The session's own uncommitted page comes first, as it is, with no type check.
  TQDBPage* page = session.DirtyPages.Find(PageNo);
  return UsePage(SessionID, page != nullptr ? *page : SharedPage(SessionID, PageNo, PageType, SynchronizeAllowed));
}

TQDBPage* TQDBPageManager::GetCommittedPage(std::int32_t SessionID, std::int32_t PageNo, std::uint16_t PageType) {
  if (SessionID == -1) throw EQDBException(20186, "Invalid Session ID");
  BeforeGetPage(SessionID, PageNo);
  return UsePage(SessionID, SharedPage(SessionID, PageNo, PageType, true));
}

TQDBPage& TQDBPageManager::SharedPage(std::int32_t SessionID, std::int32_t PageNo, std::uint16_t PageType,
                                      bool SynchronizeAllowed) {
  TQDBPage* page = FSharedPages.Find(PageNo);
  if (page != nullptr)
    RefreshSharedPage(SessionID, *page, PageType, SynchronizeAllowed);
  else
    page = ReadIntoSharedPages(SessionID, PageNo, PageType);
  page->SetParentList(&FSharedPages);
  return *page;
}

TQDBPage* TQDBPageManager::UsePage(std::int32_t SessionID, TQDBPage& Page) {
  if (Page.UseCount() > 0 && Page.SessionID() != SessionID) throw EQDBException(20090, "Page is used by other session");
  Page.SetSessionID(SessionID);
  if (Page.UseCount() == 0 && Page.ParentList() == &FSharedPages) ++FSharedPagesInUse;
  Page.SetUseCount(Page.UseCount() + 1);
  return &Page;
}

void TQDBPageManager::AddCommittedPagesReader(TQDBCommittedPagesReader& Reader) {
  FCommittedPagesReaders.push_back(&Reader);
}

void TQDBPageManager::RemoveCommittedPagesReader(TQDBCommittedPagesReader& Reader) {
  std::erase(FCommittedPagesReaders, &Reader);
}

void TQDBPageManager::RefreshSharedPage(std::int32_t SessionID, TQDBPage& Page, std::uint16_t PageType,
                                        bool SynchronizeAllowed) {
  // Another session's page in use is refused before it is read again under its feet.
  if (Page.UseCount() > 0 && Page.SessionID() != SessionID)
    throw EQDBException(20090, "Page is used by other session");
  if (!SynchronizeAllowed || IsPageValidForSession(SessionID, Page)) return;
  const std::int32_t pageNo = Page.PageNo();
  bool current = false;
  try {
    current = Page.Synchronize();
  } catch (...) {
    if (Page.UseCount() == 0) DropSharedPage(&Page);
    throw;
  }
  // A page that could not be read again is never served.
  if (!current) {
    if (Page.UseCount() == 0) DropSharedPage(&Page);
    RaiseReadError(pageNo, PageType);
  }
  StorePageTableState(SessionID, Page);
}

TQDBPage* TQDBPageManager::ReadIntoSharedPages(std::int32_t SessionID, std::int32_t PageNo, std::uint16_t PageType) {
  std::unique_ptr<TQDBPage> owned = NewSharedFrame();
  owned->SetPageNo(PageNo);
  owned->SetSessionID(SessionID);
  owned->SetParentList(&FSharedPages);
  TQDBPage* page = owned.get();
  FSharedPages.Insert(owned.release());
  // A page that failed to read, or read as another type, leaves the cache at once.
  try {
    if (!InternalReadPage(*page)) RaiseReadError(PageNo, PageType);
    if (!HasPageType(*page, PageType))
      throw EQDBException(20153, "Invalid page type. Possible data corruption. Expecting type %d, but found %d",
                          {int(PageType), int(GetPageType(page->PageHeader()))});
  } catch (...) {
    DropSharedPage(page);
    throw;
  }
  StorePageTableState(SessionID, *page);
  return page;
}

bool TQDBPageManager::HasPageType(const TQDBPage& Page, std::uint16_t PageType) const {
  return FIgnoreCRCErrors || PageType == AnyPageType || FPageHeaderSize == 0 ||
         GetPageType(Page.PageHeader()) == PageType;
}

bool TQDBPageManager::Holds(const TQDBSessionPageInfo* Session, std::int32_t PageNo) const {
  return (Session != nullptr && Session->DirtyPages.Find(PageNo) != nullptr) || FSharedPages.Find(PageNo) != nullptr;
}

// At most half the cache, so that the pages read ahead do not push one another out. A
// run ends at the last page to read before more than kMaxHeldPagesReadAlong held ones.
void TQDBPageManager::ReadAhead(std::int32_t SessionID, const std::vector<std::int32_t>& PageNos,
                                std::uint16_t PageType) {
  if (!ReadsPageRuns()) return;
  const TQDBSessionPageInfo* session = FindSessionInfo(SessionID);
  const std::size_t limit = std::min(kMaxPagesReadAhead, std::size_t(std::max(FCacheCapacity / 2, 1)));
  for (std::size_t from = 0, end = 0; from < PageNos.size(); from = end) {
    end = from + 1;
    if (Holds(session, PageNos[from])) continue;
    std::size_t toRead = 1;
    for (std::size_t next = end; next < PageNos.size() && next - from < limit && PageNos[next] == PageNos[next - 1] + 1;
         ++next) {
      if (!Holds(session, PageNos[next])) {
        end = next + 1;
        ++toRead;
      } else if (next + 1 - end > kMaxHeldPagesReadAlong) {
        break;
      }
    }
    if (toRead > 1) ReadRunAhead(SessionID, PageNos, from, end, PageType);
  }
}

void TQDBPageManager::ReadValuePagesAhead(std::int32_t SessionID, std::int32_t FirstPageNo, std::uint16_t PageType) {
  if (FSharedPages.Find(FirstPageNo) != nullptr) return;
  std::vector<std::int32_t> pageNos(std::size_t(FValueReadWindow.PagesFrom(FirstPageNo)));
  std::iota(pageNos.begin(), pageNos.end(), FirstPageNo);
  ReadAhead(SessionID, pageNos, PageType);
}

void TQDBPageManager::ReadRunAhead(std::int32_t SessionID, const std::vector<std::int32_t>& PageNos,
                                   std::size_t From, std::size_t End, std::uint16_t PageType) {
  std::vector<std::unique_ptr<TQDBPage>> owned;
  std::vector<TQDBPage*> frames;
  owned.reserve(End - From);
  frames.reserve(End - From);
  for (std::size_t i = From; i < End; ++i) {
    TQDBPage* frame = owned.emplace_back(NewSharedFrame()).get();
    frame->SetPageNo(PageNos[i]);
    // Filled whole by the read, or left unused: not cleared first.
    if (frame->PageBuffer() == nullptr) frame->TakeFrameForRead();
    frames.push_back(frame);
  }
  std::vector<bool> read(frames.size());
  try {
    InternalReadPages(frames, read);
  } catch (const EQDBException&) {
    read.assign(frames.size(), false);  // each page's own read reports the failure
  }
  // The pages held already keep their copies: the ones read along with them are left out.
  const TQDBSessionPageInfo* session = FindSessionInfo(SessionID);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    TQDBPage* page = owned[i].release();
    if (!read[i] || !HasPageType(*page, PageType) || Holds(session, page->PageNo())) {
      RecycleFrame(page);
      continue;
    }
    page->SetSessionID(SessionID);
    page->SetParentList(&FSharedPages);
    FSharedPages.Insert(page);
    StorePageTableState(SessionID, *page);
  }
  if (FSharedPages.Count() > FCacheCapacity) TrimSharedPages();
}

void TQDBPageManager::InternalReadPages(const std::vector<TQDBPage*>&, std::vector<bool>& Read) {
  Read.assign(Read.size(), false);
}

TQDBPage* TQDBPageManager::AddPage(std::int32_t SessionID, std::uint16_t PageType) {
  TQDBSessionPageInfo& session = SessionInfo(SessionID);
  // The frame a cold streamed page gives back goes through the pool to the new page.
  EvictColdStreamedPage();
  auto owned = std::make_unique<TQDBPage>(this);
  InternalAddPage(*owned);
  if (owned->PageNo() == -1) throw EQDBException(20064, "Invalid page number");
  DropSharedCopy(owned->PageNo());
  owned->SetUseCount(1);
  owned->SetIsDirty(true);
  owned->SetReloaded(false);
  if (FPageHeaderSize > 0) {
    SetPageType(owned->PageHeader(), PageType);
    SetPageState(owned->PageHeader(), plat::Random(kPageStateRandomRange));
  }
  owned->SetParentList(&session.DirtyPages);
  owned->SetSessionID(SessionID);
  TQDBPage* page = owned.release();
  session.DirtyPages.Insert(page);
  session.AddedPageNumbers.Append(page->PageNo());
  return page;
}

void TQDBPageManager::PutPage(TQDBPage* aPage) {
  aPage->SetUseCount(aPage->UseCount() - 1);
  if (aPage->UseCount() == 0) {
    aPage->SetReloaded(false);
    if (aPage->ParentList() == &FSharedPages) {
      --FSharedPagesInUse;
      if (aPage->IsDirty()) {
        // A changed page becomes the uncommitted page of the session that changed it.
        FSharedPages.Remove(aPage);
        TQDBSessionPageInfo& session = SessionInfo(aPage->SessionID());
        session.DirtyPages.Insert(aPage);
        aPage->SetParentList(&session.DirtyPages);
      } else {
        FSharedPages.Touch(aPage);
      }
    }
  }
  if (aPage->ParentList() == &FSharedPages && FSharedPages.Count() > FCacheCapacity) TrimSharedPages();
}

void TQDBPageManager::TrimSharedPages() {
  TQDBPage* page = FSharedPages.LeastRecent();
  while (page != nullptr && FSharedPages.Count() > FCacheCapacity) {
    TQDBPage* next = TQDBSharedPageList::MoreRecent(page);
    if (page->UseCount() == 0) DropSharedPage(page);
    page = next;
  }
}

void TQDBPageManager::DropUnusedSharedPages() {
  TQDBPage* page = FSharedPages.LeastRecent();
  while (page != nullptr) {
    TQDBPage* next = TQDBSharedPageList::MoreRecent(page);
    if (page->UseCount() == 0) DropSharedPage(page);
    page = next;
  }
}

bool TQDBPageManager::HasOtherSessionsAddedPages(std::int32_t SessionID) const {
  return std::any_of(FSessions.begin(), FSessions.end(), [SessionID](const auto& Session) {
    return Session->SessionID != SessionID && Session->AddedPageNumbers.ItemCount() > 0;
  });
}

void TQDBPageManager::DropSharedPage(TQDBPage* Page) {
  FSharedPages.Remove(Page);
  RecycleFrame(Page);
}

void TQDBPageManager::RecycleFrame(TQDBPage* Page) {
  std::unique_ptr<TQDBPage> owned(Page);
  // Only a buffer of its own is worth keeping; a page of the in-memory store points
  // into the store.
  if (FSpareFrames.size() >= kMaxSpareFrames || !owned->OwnBuffer() || owned->PageBuffer() == nullptr) return;
  owned->ResetForReuse();
  FSpareFrames.push_back(std::move(owned));
}

std::int32_t TQDBPageManager::StreamedShare() const { return std::max(FCacheCapacity / kStreamedShareDivisor, 1); }

void TQDBPageManager::StreamedThrough(const std::vector<std::int32_t>& PageNos) {
  for (const std::int32_t pageNo : PageNos) {
    TQDBPage* page = FSharedPages.Find(pageNo);
    if (page == nullptr || !page->OwnBuffer() || page->PageBuffer() == nullptr) continue;
    const bool streamedBefore = std::size_t(pageNo) < FStreamedOut.size() && FStreamedOut[std::size_t(pageNo)];
    if (!streamedBefore) FSharedPages.MarkStreamed(page);
  }
}

void TQDBPageManager::EvictColdStreamedPage() {
  if (FSharedPages.StreamedCount() < StreamedShare()) return;
  TQDBPage* page = FSharedPages.LeastRecent();
  for (int looked = 0; page != nullptr && page->Streamed() && looked < kStreamedPagesLooked; ++looked) {
    if (page->UseCount() == 0 && !page->IsDirty()) {
      const auto pageNo = std::size_t(page->PageNo());
      if (pageNo >= FStreamedOut.size()) FStreamedOut.resize(std::max(pageNo + 1, FStreamedOut.size() * 2));
      FStreamedOut[pageNo] = true;
      return DropSharedPage(page);
    }
    page = TQDBSharedPageList::MoreRecent(page);
  }
}

std::unique_ptr<TQDBPage> TQDBPageManager::NewSharedFrame() {
  if (FSpareFrames.empty()) EvictColdStreamedPage();
  if (FSpareFrames.empty()) return std::make_unique<TQDBPage>(this);
  std::unique_ptr<TQDBPage> frame = std::move(FSpareFrames.back());
  FSpareFrames.pop_back();
  return frame;
}

TQDBPageFramePool& TQDBPageManager::FramePoolForNewPage() {
  TQDBPageFramePool& pool = FramePool();
  while (!pool.HasFrameWithoutGrowing() && !FAddedByCommits.empty()) {
    TQDBPage* page = FSharedPages.Find(FAddedByCommits.front());
    FAddedByCommits.pop_front();
    if (page == nullptr || !page->AddedByCommit() || page->UseCount() > 0) continue;
    FSharedPages.Remove(page);
    delete page;
  }
  return pool;
}

void TQDBPageManager::CheckSharedCopyUnused(std::int32_t PageNo) const {
  const TQDBPage* shared = FSharedPages.Find(PageNo);
  if (shared != nullptr && shared->UseCount() > 0) throw EQDBException(20090, "Page is used by other session");
}

void TQDBPageManager::DropSharedCopy(std::int32_t PageNo) {
  CheckSharedCopyUnused(PageNo);
  if (TQDBPage* shared = FSharedPages.Find(PageNo)) DropSharedPage(shared);
}

void TQDBPageManager::RemovePage(std::int32_t SessionID, std::int32_t PageNo) {
  SessionInfo(SessionID).RemovedPageNumbers.Append(PageNo);
}

void TQDBPageManager::TakeBackRemoval(std::int32_t SessionID, std::int32_t PageNo) {
  TQDBSessionPageInfo* session = FindSessionInfo(SessionID);
  if (session == nullptr) return;
  TQDBIntegerArray& removed = session->RemovedPageNumbers;
  for (std::int32_t i = removed.ItemCount() - 1; i >= 0; --i)
    if (removed[i] == PageNo) return removed.Delete(i);
}

void TQDBPageManager::ApplyChanges(std::int32_t SessionID) {
  if (TQDBSessionPageInfo* session = CheckApplyChanges(SessionID)) WriteSessionChanges(*session);
}

TQDBSessionPageInfo* TQDBPageManager::CheckApplyChanges(std::int32_t SessionID) {
  for (const TQDBPage* page = FSharedPages.LeastRecent(); FSharedPagesInUse > 0 && page != nullptr;
       page = TQDBSharedPageList::MoreRecent(page)) {
    if (page->SessionID() == SessionID && page->UseCount() > 0)
      throw EQDBException(20152, "Some session pages not released");
  }
  TQDBSessionPageInfo* session = FindSessionInfo(SessionID);
  if (session == nullptr) return nullptr;
  CheckDirtyPages(*session, kApplyErrors);
  for (std::int32_t i = 0; i < session->DirtyPages.Count(); ++i) CheckSharedCopyUnused(session->DirtyPages.Items(i)->PageNo());
  for (std::int32_t i = 0; i < session->RemovedPageNumbers.ItemCount(); ++i)
    CheckSharedCopyUnused(session->RemovedPageNumbers[i]);
  // The readers read what they still need while every committed page is as they found it.
  for (TQDBCommittedPagesReader* reader : std::exchange(FCommittedPagesReaders, {})) reader->BeforeCommit();
  return session;
}

// The removed pages go back to the store only once the dirty pages are written: until
// then the pages as the store holds them still name them (a record its old BLOB value),
// and a commit that fails in between must leave them in use, for the rollback keeps
// those pages and the next change may release them again.
void TQDBPageManager::WriteSessionChanges(TQDBSessionPageInfo& Session) {
  DropRemovedDirtyPages(Session);
  std::size_t added = 0;
  const std::vector<TQDBPage*> order = PagesInWriteOrder(Session, added);
  Session.AddedPageNumbers.SetSize(0);
  WriteDirtyPages(Session, order, added);
  ReleaseRemovedPages(Session);
}

// The pages new to this change go first: a page in use that comes to point at one of
// them (a chain or a tree growing) then never points at a page not yet written, when
// the commit is cut off part way. The pages of BLOB values in use follow, as a record
// that comes to name a value put on one of them must not be written before it; the
// others follow in ascending page number.
std::vector<TQDBPage*> TQDBPageManager::PagesInWriteOrder(const TQDBSessionPageInfo& Session,
                                                          std::size_t& Added) const {
  std::vector<TQDBPage*> order;
  order.reserve(static_cast<std::size_t>(Session.DirtyPages.Count()));
  const TQDBIntegerArray& addedNumbers = Session.AddedPageNumbers;
  std::vector<std::int32_t> added;
  added.reserve(std::size_t(addedNumbers.ItemCount()));
  for (std::int32_t i = 0; i < addedNumbers.ItemCount(); ++i) added.push_back(addedNumbers[i]);
  std::sort(added.begin(), added.end());
  added.erase(std::unique(added.begin(), added.end()), added.end());
  // The added pages in the order they were added, each once.
  std::vector<bool> placed(added.size());
  for (std::int32_t i = 0; i < addedNumbers.ItemCount(); ++i) {
    const auto at = std::size_t(std::lower_bound(added.begin(), added.end(), addedNumbers[i]) - added.begin());
    if (placed[at]) continue;
    placed[at] = true;
    if (TQDBPage* page = Session.DirtyPages.Find(addedNumbers[i])) order.push_back(page);
  }
  Added = order.size();
  const auto isBlobPage = [&](const TQDBPage& Page) {
    return FPageHeaderSize > 0 && GetPageType(Page.PageHeader()) == ptTableBlob;
  };
  for (const bool blobPages : {true, false})
    for (std::int32_t i = 0; i < Session.DirtyPages.Count(); ++i) {
      TQDBPage* page = Session.DirtyPages.Items(i);
      if (isBlobPage(*page) == blobPages && !std::binary_search(added.begin(), added.end(), page->PageNo()))
        order.push_back(page);
    }
  return order;
}

// The released numbers leave the list in one move when the loop ends, also by a
// failure part way, which leaves only the numbers still to release (taken out one by
// one from the front, a release of n pages moved the list n times).
void TQDBPageManager::ReleaseRemovedPages(TQDBSessionPageInfo& Session) {
  TQDBIntegerArray& removed = Session.RemovedPageNumbers;
  std::int32_t released = 0;
  std::int32_t dropped = 0;
  const plat::TScopeExit forgetReleased([&] {
    for (; dropped < released; ++dropped)
      if (TQDBPage* shared = FSharedPages.Find(removed[dropped])) DropSharedPage(shared);
    removed.DeleteFirst(released);
  });
  while (released < removed.ItemCount()) InternalRemovePages(removed, released);
}

void TQDBPageManager::InternalRemovePages(const TQDBIntegerArray& Removed, std::int32_t& Released) {
  InternalRemovePage(Removed[Released]);
  ++Released;
}

// A removed page is never written, whatever the session changed on it before.
void TQDBPageManager::DropRemovedDirtyPages(TQDBSessionPageInfo& Session) {
  const TQDBIntegerArray& removed = Session.RemovedPageNumbers;
  for (std::int32_t i = 0; i < removed.ItemCount(); ++i)
    if (TQDBPage* dirty = Session.DirtyPages.Find(removed[i])) {
      Session.DirtyPages.Delete(removed[i]);
      delete dirty;
    }
}

// The written pages leave the dirty list in one pass when the writing ends, also by a
// failed write, which leaves only the pages still to write (taken out one by one, a
// commit of n pages moved the list n times). A copy another session read from the
// store before this commit is out of date then and is dropped, so the shared pages
// never hold two pages of one number.
void TQDBPageManager::WriteDirtyPages(TQDBSessionPageInfo& Session, const std::vector<TQDBPage*>& Order,
                                      std::size_t Added) {
  std::size_t written = 0;
  try {
    while (written < Order.size()) {
      const std::size_t end = written + InternalWritePages(Order, written);
      for (; written < end; ++written) Order[written]->SetIsDirty(false);
    }
  } catch (...) {
    MoveWrittenPagesToSharedPages(Session, Order, written, Added);
    throw;
  }
  MoveWrittenPagesToSharedPages(Session, Order, written, Added);
}

std::size_t TQDBPageManager::InternalWritePages(const std::vector<TQDBPage*>& Order, std::size_t From) {
  InternalWritePage(*Order[From]);
  return 1;
}

void TQDBPageManager::MoveWrittenPagesToSharedPages(TQDBSessionPageInfo& Session, const std::vector<TQDBPage*>& Order,
                                                    std::size_t Written, std::size_t Added) {
  // The pages written are those no longer dirty: every page of the list was dirty
  // when the commit began (CheckDirtyPages).
  Session.DirtyPages.DeleteIf([](const TQDBPage* Page) { return !Page->IsDirty(); });
  ShareCommittedPages({Order.data(), Written}, std::min(Added, Written));
}

void TQDBPageManager::ShareUnchangedPages(TQDBSessionPageInfo& Session, const std::vector<TQDBPage*>& Unchanged) {
  if (Unchanged.empty()) return;
  for (TQDBPage* page : Unchanged) page->SetIsDirty(false);
  // Every page of the list is dirty but these (CheckDirtyPages).
  Session.DirtyPages.DeleteIf([](const TQDBPage* Page) { return !Page->IsDirty(); });
  ShareCommittedPages(Unchanged, 0);
}

void TQDBPageManager::ShareCommittedPages(std::span<TQDBPage* const> Pages, std::size_t Added) {
  FSharedPages.Reserve(std::int32_t(std::min<std::int64_t>(std::int64_t(FSharedPages.Count()) + std::int64_t(Pages.size()),
                                                           FCacheCapacity)));
  std::vector<std::int32_t> kept;
  for (std::size_t i = 0; i < Pages.size(); ++i) {
    TQDBPage* page = Pages[i];
    DropSharedCopy(page->PageNo());
    if (FSharedPages.Count() >= FCacheCapacity) {
      delete page;
      continue;
    }
    page->SetParentList(&FSharedPages);
    FSharedPages.Insert(page);
    kept.push_back(page->PageNo());
    // A page changed since a commit added it is one the session came back to.
    page->SetAddedByCommit(i < Added && page->OwnBuffer());
    if (page->AddedByCommit()) FAddedByCommits.push_back(page->PageNo());
  }
  ForgetPassedByAddedPages();
  if (!kept.empty() && StreamsWrittenPages()) StreamedThrough(kept);
}

// The numbers to pass by go once they outnumber the shared pages, so that the list
// stays within twice the pages it can name.
void TQDBPageManager::ForgetPassedByAddedPages() {
  if (FAddedByCommits.size() <= 2 * std::size_t(FSharedPages.Count()) + kMaxSpareFrames) return;
  std::erase_if(FAddedByCommits, [&](std::int32_t PageNo) {
    const TQDBPage* page = FSharedPages.Find(PageNo);
    return page == nullptr || !page->AddedByCommit();
  });
}

void TQDBPageManager::CancelChanges(std::int32_t SessionID) {
  TQDBSessionPageInfo* session = FindSessionInfo(SessionID);
  if (session == nullptr) return;
  CheckDirtyPages(*session, kCancelErrors);
  for (std::int32_t i = 0; i < session->DirtyPages.Count(); ++i) delete session->DirtyPages.Items(i);
  session->DirtyPages.Clear();
  // The pages the session released stay, also when giving back an added page fails
  // (a full disk refuses its state word): the next commit must not release them.
  session->RemovedPageNumbers.SetSize(0);
  // The pages the session added go back to the store.
  const TQDBPageBatch batch(*this);
  TQDBIntegerArray& added = session->AddedPageNumbers;
  std::int32_t released = 0;
  const plat::TScopeExit forgetReleased([&] { added.DeleteFirst(released); });
  for (; released < added.ItemCount(); ++released) InternalRemovePage(added[released]);
}

}  // namespace qdb
