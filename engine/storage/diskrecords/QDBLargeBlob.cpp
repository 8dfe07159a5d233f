#include "engine/storage/diskrecords/QDBLargeBlob.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageBatch.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/cache/QDBPageManager.h"
#include "engine/storage/cache/QDBSortedPageList.h"
#include "engine/storage/diskrecords/QDBDiskBLOBCache.h"
#include "engine/storage/diskrecords/QDBBlobPagesUndo.h"
#include "engine/storage/file/QDBDiskPageHeader.h"
#include "engine/storage/system/QDBInternalFileHeader.h"

namespace qdb {

namespace {

constexpr std::int32_t kNumBlocksOffset = 2;
constexpr std::int32_t kStoredSizeOffset = 6;
constexpr std::int32_t kUncompressedSizeOffset = 14;
constexpr std::int32_t kListPageNoOffset = 22;
constexpr std::int32_t kListOffsetOffset = 26;
constexpr std::int32_t kListCountOffset = 28;

// The pages after a head read with it on the guess that they are its value's: a value
// of up to 128 KB in pages of 512 bytes.
constexpr std::int64_t kMaxFollowingPagesAhead = 256;

[[noreturn]] void RaiseUnreadable() { throw EQDBException(20162, "Cannot read BLOB field value"); }

// The data pages a stored form of StoredSize bytes takes, the head included.
std::int64_t DataPageCount(std::int64_t StoredSize, std::int32_t DataSize) {
  const std::int64_t rest = StoredSize - (DataSize - kLargeBlobHeadSize);
  return rest <= 0 ? 1 : 1 + (rest + DataSize - 1) / DataSize;
}

}  // namespace

std::int32_t TQDBLargeBlob::DataSize() const { return LPageManager.PageDataSize(); }

// The last data page ends the data at offset End, counted in its data part; the
// list starts there when a number fits, and each further list page holds
// DataSize / 4 numbers.
std::int64_t TQDBLargeBlob::PageCountFor(std::int64_t StoredSize) const {
  const std::int32_t dataSize = DataSize();
  const std::int64_t dataPages = DataPageCount(StoredSize, dataSize);
  const std::int64_t inHead = dataSize - kLargeBlobHeadSize;
  const std::int64_t end =
      dataPages == 1 ? kLargeBlobHeadSize + StoredSize : StoredSize - inHead - (dataPages - 2) * dataSize;
  const std::int64_t inLastDataPage = (dataSize - end) / 4;
  const std::int64_t perListPage = dataSize / 4;
  const std::int64_t rest = std::max<std::int64_t>(dataPages - inLastDataPage, 0);
  return dataPages + (rest + perListPage - 1) / perListPage;
}

std::int32_t TQDBLargeBlob::Write(const TQDBDiskBLOBCache& BlobCache) { return WriteInto(BlobCache, nullptr); }

bool TQDBLargeBlob::Rewrite(std::int32_t HeadPageNo, const TQDBDiskBLOBCache& BlobCache,
                            TQDBBlobPagesUndo& Undo) {
  const std::vector<std::int32_t> own = OwnPages(ReadPageList(HeadPageNo));
  std::vector<std::int32_t> sorted = own;
  std::sort(sorted.begin(), sorted.end());
  if (PageCountFor(BlobCache.StoredSize) > std::int64_t(own.size()) ||
      std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
    return false;
  TReusedPages reused{own, Undo};
  WriteInto(BlobCache, &reused);
  for (std::size_t i = reused.Taken; i < own.size(); ++i) Undo.ReleasePage(LPageManager, FSessionID, own[i]);
  return true;
}

// A reused page gets a new page's bytes, its state word aside: the state a page had
// in the file goes on advancing with every write of it, as other processes' caches
// tell a changed page by it.
TQDBPage* TQDBLargeBlob::NextPage(TQDBPageGuard& Pages, TReusedPages* Reused) {
  if (Reused == nullptr || Reused->Taken == Reused->PageNos.size()) return Pages.AddPage(FSessionID, ptTableBlob);
  TQDBPage* page = Pages.GetPage(FSessionID, Reused->PageNos[Reused->Taken++], ptTableBlob, true);
  Reused->Undo.SaveOriginal(*page);
  std::uint8_t* header = page->PageHeader();
  const bool hasHeader = page->PageHeaderSize() > 0;
  const std::int32_t state = hasHeader ? GetPageState(header) : 0;
  std::memset(page->PageBuffer(), 0, std::size_t(page->PageSize()));
  page->InitHeader();
  if (hasHeader) {
    SetPageType(header, ptTableBlob);
    SetPageState(header, state);
  }
  page->SetIsDirty(true);
  return page;
}

std::int32_t TQDBLargeBlob::WriteInto(const TQDBDiskBLOBCache& BlobCache, TReusedPages* Reused) {
  const TQDBPageBatch batch(LPageManager);
  const std::int32_t dataSize = DataSize();
  const std::uint8_t* from = BlobCache.BlobData.Data();
  std::vector<std::int32_t> dataPages;
  std::int32_t endOffset = 0;
  for (std::int64_t written = 0; dataPages.empty() || written < BlobCache.StoredSize;) {
    TQDBPageGuard pages(LPageManager);
    TQDBPage* page = NextPage(pages, Reused);
    const std::int32_t start = dataPages.empty() ? kLargeBlobHeadSize : 0;
    const std::int32_t part = std::int32_t(std::min<std::int64_t>(dataSize - start, BlobCache.StoredSize - written));
    if (part > 0) std::memcpy(page->PageData() + start, from + written, std::size_t(part));
    page->SetIsDirty(true);
    dataPages.push_back(page->PageNo());
    written += part;
    endOffset = start + part;
  }

  // The list follows the data in the last data page, or starts a page of its own
  // when the data fills that page; every list page with a successor names it.
  std::int32_t listPageNo = endOffset < dataSize ? dataPages.back() : -1;
  std::int32_t offset = endOffset;
  const std::int32_t firstOffset = listPageNo == -1 ? 0 : endOffset;
  std::int32_t firstListPageNo = listPageNo;
  for (const std::int32_t dataPageNo : dataPages) {
    TQDBPageGuard pages(LPageManager);
    TQDBPage* page = listPageNo == -1 ? nullptr : pages.GetPage(FSessionID, listPageNo, ptTableBlob, false);
    if (page == nullptr || offset + 4 > dataSize) {
      TQDBPage* next = NextPage(pages, Reused);
      if (page != nullptr) {
        SetNextPageNo(page->PageHeader(), next->PageNo());
        page->SetIsDirty(true);
      }
      page = next;
      listPageNo = next->PageNo();
      if (firstListPageNo == -1) firstListPageNo = listPageNo;
      offset = 0;
    }
    PutLittleEndian(page->PageData() + offset, dataPageNo);
    page->SetIsDirty(true);
    offset += 4;
  }

  TQDBPageGuard pages(LPageManager);
  TQDBPage* head = pages.GetPage(FSessionID, dataPages.front(), ptTableBlob, false);
  std::uint8_t* data = head->PageData();
  PutLittleEndian(data + kNumBlocksOffset, BlobCache.NumBlocks);
  PutLittleEndian(data + kStoredSizeOffset, BlobCache.StoredSize);
  PutLittleEndian(data + kUncompressedSizeOffset, BlobCache.UncompressedSize);
  PutLittleEndian(data + kListPageNoOffset, firstListPageNo);
  PutLittleEndian(data + kListOffsetOffset, std::uint16_t(firstOffset));
  PutLittleEndian(data + kListCountOffset, std::int32_t(dataPages.size()));
  head->SetIsDirty(true);
  return dataPages.front();
}

bool TQDBLargeBlob::LooksLarge(std::int32_t HeadPageNo) {
  TQDBPageGuard pages(LPageManager);
  const std::uint8_t* data = pages.GetPage(FSessionID, HeadPageNo, ptTableBlob, true)->PageData();
  const std::int64_t storedSize = GetLittleEndian<std::int64_t>(data + kStoredSizeOffset);
  const std::int64_t listCount = GetLittleEndian<std::int32_t>(data + kListCountOffset);
  return (listCount - 2) * DataSize() < storedSize && storedSize < listCount * DataSize();
}

// The head page is the caller's, held while the list is read: a value of one page is
// its own list, and is then read through one page lookup, not one per step.
TQDBLargeBlob::TPageList TQDBLargeBlob::ReadPageList(const TQDBPage& Head, TQDBDiskBLOBCache* BlobCache) {
  const std::int32_t dataSize = DataSize();
  const std::uint8_t* data = Head.PageData();
  TPageList list;
  list.StoredSize = GetLittleEndian<std::int64_t>(data + kStoredSizeOffset);
  const std::int32_t listPageNo = GetLittleEndian<std::int32_t>(data + kListPageNoOffset);
  std::int32_t offset = GetLittleEndian<std::uint16_t>(data + kListOffsetOffset);
  const std::int32_t listCount = GetLittleEndian<std::int32_t>(data + kListCountOffset);
  if (BlobCache != nullptr) {
    BlobCache->NumBlocks = GetLittleEndian<std::int32_t>(data + kNumBlocksOffset);
    BlobCache->UncompressedSize = GetLittleEndian<std::int64_t>(data + kUncompressedSizeOffset);
    BlobCache->Modified = false;
  }
  if (list.StoredSize < 0 || listCount != DataPageCount(list.StoredSize, dataSize) || offset > dataSize ||
      listPageNo < 0)
    RaiseUnreadable();

  // Room for what one list page names: a damaged count must not size memory.
  list.DataPages.reserve(std::size_t(std::min(listCount, dataSize / 4 + 1)));
  TQDBChainWalk walk(listPageNo);
  try {
    while (std::int32_t(list.DataPages.size()) < listCount) {
      TQDBPageGuard pages(LPageManager);
      const TQDBPage* page = walk.CurrentPageNo() == Head.PageNo()
                                 ? &Head
                                 : pages.GetPage(FSessionID, walk.CurrentPageNo(), ptTableBlob, true);
      for (; offset + 4 <= dataSize && std::int32_t(list.DataPages.size()) < listCount; offset += 4)
        list.DataPages.push_back(GetLittleEndian<std::int32_t>(page->PageData() + offset));
      if (std::int32_t(list.DataPages.size()) < listCount) {
        if (!walk.Follow(GetNextPageNo(page->PageHeader()))) RaiseUnreadable();
        offset = 0;
      }
    }
  } catch (const EQDBException& error) {
    if (error.NativeError == 20300) RaiseUnreadable();  // a list that loops
    throw;
  }
  list.ListPages = walk.Pages();
  if (list.DataPages.front() != Head.PageNo()) RaiseUnreadable();
  return list;
}

void TQDBLargeBlob::Read(std::int32_t HeadPageNo, TQDBDiskBLOBCache& BlobCache) {
  const TLayout layout = Locate(HeadPageNo, BlobCache);
  // The listed pages fill the block whole: their count was checked against the size.
  TQDBMemoryBlock data = TQDBMemoryBlock::ForOverwrite(layout.StoredSize);
  CopyStored(layout, 0, layout.StoredSize, data.Data(), TPagesSeen::BySession);
  BlobCache.BlobData = std::move(data);
  BlobCache.StoredSize = layout.StoredSize;
  LPageManager.StreamedThrough(layout.OwnPages);
}

TQDBLargeBlob::TLayout TQDBLargeBlob::Locate(std::int32_t HeadPageNo, TQDBDiskBLOBCache& Counts) {
  // Before the head says where the value lies.
  LPageManager.ReadValuePagesAhead(FSessionID, HeadPageNo, ptTableBlob);
  TQDBPageGuard headPage(LPageManager);
  const TQDBPage* head = headPage.GetPage(FSessionID, HeadPageNo, ptTableBlob, true);
  ReadFollowingPagesAhead(*head);
  TPageList list = ReadPageList(*head, &Counts);
  LPageManager.ReadAhead(FSessionID, list.DataPages, ptTableBlob);
  TLayout layout;
  layout.StoredSize = list.StoredSize;
  layout.OwnPages = OwnPages(list);
  layout.DataPages = std::move(list.DataPages);
  LPageManager.ValueReadWindow().Ended(*std::max_element(layout.OwnPages.begin(), layout.OwnPages.end()) + 1);
  return layout;
}

TQDBLargeBlob::TCommittedPages TQDBLargeBlob::GetCommittedPages(const TLayout& Layout) {
  const TQDBSharedPageList& shared = LPageManager.SharedPages();
  TCommittedPages committed;
  committed.SharedRemovals = shared.Removals();
  committed.Pages.reserve(Layout.DataPages.size());
  for (const std::int32_t pageNo : Layout.DataPages) {
    // Put back at once, its room in the list made before: nothing raises while it is in use.
    TQDBPage* page = LPageManager.GetCommittedPage(FSessionID, pageNo, ptTableBlob);
    committed.Pages.push_back(page);
    LPageManager.PutPage(page);
  }
  // A page read for a later one may have taken the frame of an earlier one.
  if (shared.Removals() != committed.SharedRemovals) committed.Pages.clear();
  return committed;
}

bool TQDBLargeBlob::ChangedBySession(const TLayout& Layout) const {
  const TQDBSessionPageInfo* session = LPageManager.FindSession(FSessionID);
  return session != nullptr && session->DirtyPages.Count() > 0 &&
         std::any_of(Layout.OwnPages.begin(), Layout.OwnPages.end(), [&](std::int32_t PageNo) {
           return session->DirtyPages.Find(PageNo) != nullptr;
         });
}

// Stored byte N lies on the head page at 32 + N while N is below the head's share,
// and on data page 1 + (N - share) / DataSize past it.
template <class TCopyPart>
void TQDBLargeBlob::ForEachPart(std::int64_t Offset, std::int64_t Count, TCopyPart CopyPart) const {
  const std::int64_t dataSize = DataSize();
  const std::int64_t inHead = dataSize - kLargeBlobHeadSize;
  const bool onHead = Offset < inHead;
  std::size_t index = onHead ? 0 : std::size_t(1 + (Offset - inHead) / dataSize);
  std::int64_t start = onHead ? kLargeBlobHeadSize + Offset : (Offset - inHead) % dataSize;
  // Past the first part, each part starts a page's data.
  for (; Count > 0; ++index, start = 0) {
    const std::int64_t part = std::min(dataSize - start, Count);
    CopyPart(index, start, part);
    Count -= part;
  }
}

void TQDBLargeBlob::CopyStored(const TLayout& Layout, std::int64_t Offset, std::int64_t Count, std::uint8_t* To,
                               TPagesSeen Seen) {
  TQDBPageGuard pages(LPageManager);
  ForEachPart(Offset, Count, [&](std::size_t Index, std::int64_t Start, std::int64_t Part) {
    const std::int32_t pageNo = Layout.DataPages[Index];
    TQDBPage* page = Seen == TPagesSeen::Committed ? pages.GetCommittedPage(FSessionID, pageNo, ptTableBlob)
                                                   : pages.GetPage(FSessionID, pageNo, ptTableBlob, true);
    std::memcpy(To, page->PageData() + Start, std::size_t(Part));
    pages.PutPage(page);
    To += Part;
  });
}

bool TQDBLargeBlob::CopyCommitted(const TCommittedPages& Pages, std::int64_t Offset, std::int64_t Count,
                                  std::uint8_t* To) const {
  if (Pages.Pages.empty() || LPageManager.SharedPages().Removals() != Pages.SharedRemovals) return false;
  ForEachPart(Offset, Count, [&](std::size_t Index, std::int64_t Start, std::int64_t Part) {
    std::memcpy(To, Pages.Pages[Index]->PageData() + Start, std::size_t(Part));
    To += Part;
  });
  return true;
}

// A value written in one go lies on the pages that follow its head, its list in the
// last of them or on the page after: when the head names a list page there, the pages
// up to it are read in one step, instead of the list page alone and then the data
// pages between. The head's numbers are not checked yet: a wrong guess reads a few
// pages ahead for nothing, and the list is still read and checked as always. A list
// page the cache holds costs no read: the data pages are then read ahead as the list
// names them, those between in one step too.
void TQDBLargeBlob::ReadFollowingPagesAhead(const TQDBPage& Head) {
  const std::int32_t listPageNo = GetLittleEndian<std::int32_t>(Head.PageData() + kListPageNoOffset);
  const std::int32_t listCount = GetLittleEndian<std::int32_t>(Head.PageData() + kListCountOffset);
  const std::int64_t following = std::int64_t(listPageNo) - Head.PageNo();
  if (following < 1 || following > listCount || following > kMaxFollowingPagesAhead ||
      LPageManager.SharedPages().Find(listPageNo) != nullptr)
    return;
  std::vector<std::int32_t> pageNos(static_cast<std::size_t>(following));
  std::iota(pageNos.begin(), pageNos.end(), Head.PageNo() + 1);
  LPageManager.ReadAhead(FSessionID, pageNos, ptTableBlob);
}

TQDBLargeBlob::TPageList TQDBLargeBlob::ReadPageList(std::int32_t HeadPageNo) {
  TQDBPageGuard headPage(LPageManager);
  return ReadPageList(*headPage.GetPage(FSessionID, HeadPageNo, ptTableBlob, true), nullptr);
}

std::vector<std::int32_t> TQDBLargeBlob::OwnPages(const TPageList& List) {
  std::vector<std::int32_t> own = List.DataPages;
  for (const std::int32_t pageNo : List.ListPages)
    if (std::find(List.DataPages.begin(), List.DataPages.end(), pageNo) == List.DataPages.end())
      own.push_back(pageNo);
  return own;
}

void TQDBLargeBlob::Delete(std::int32_t HeadPageNo, TQDBBlobPagesUndo& Undo) {
  for (const std::int32_t pageNo : OwnPages(ReadPageList(HeadPageNo))) Undo.ReleasePage(LPageManager, FSessionID, pageNo);
}

}  // namespace qdb
