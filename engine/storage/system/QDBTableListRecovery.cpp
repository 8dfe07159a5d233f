/*
 * Rebuilds what it can of a table list in three steps, all run by the constructor. ChainPages
 * works out the order of the pages, ReadChain copies their data into FBytes and marks in FRead
 * which bytes are real, and TakeItems cuts the items out at their fixed offsets. An unreadable
 * page still takes its place in the chain, since the offset of each later item depends on it.
 * Nothing is written here; the caller gets Items and Summary.
 */
#include "engine/storage/system/QDBTableListRecovery.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/disk/QDBDatabaseFreeSpaceManager.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/file/QDBDiskPageHeader.h"
#include "engine/storage/file/QDBPageType.h"
#include "platform/rtl/Format.h"

namespace qdb {

TQDBTableListRecovery::TQDBTableListRecovery(TQDBDiskPageManager& Pages, std::int32_t StartPageNo) : LPages(Pages) {
  ReadChain(ChainPages(StartPageNo));
  TakeItems();
}

std::vector<std::int32_t> TQDBTableListRecovery::ChainPages(std::int32_t StartPageNo) {
  TQDBDatabaseFreeSpaceManager* freeSpace = LPages.FreeSpaceManager();
  const std::int32_t pageCount = LPages.GetPageCount();
  // Every page of the list in use, with the page its header leads to.
  std::map<std::int32_t, std::int32_t> next;
  std::set<std::int32_t> followers;
  // Without a free-space manager no page is gathered, and the chain is the start page alone.
  for (std::int32_t pageNo = 0; freeSpace != nullptr && pageNo < pageCount; ++pageNo) {
    if (freeSpace->IsSystemPage(pageNo)) continue;
    std::uint8_t header[kDiskPageHeaderSize] = {};
    try {
      LPages.ReadPageRegion(header, pageNo, 0, kDiskPageHeaderSize);
      if (GetPageType(header) != ptTableList || GetPageState(header) == kRemovedPageState ||
          !freeSpace->GetPageUsageFromPFS(pageNo))
        continue;
    } catch (const EQDBException&) {
      // A page left out of the map is what the walk below takes as a break in the chain.
      continue;
    }
    next[pageNo] = GetNextPageNo(header);
    followers.insert(GetNextPageNo(header));
  }
  std::vector<std::int32_t> heads;
  // A head is a list page that no gathered page leads to. The start page is left out, as it
  // normally has no page before it and would count as a second candidate.
  for (const auto& [pageNo, following] : next)
    if (followers.count(pageNo) == 0 && pageNo != StartPageNo) heads.push_back(pageNo);
  std::vector<std::int32_t> chain;
  std::set<std::int32_t> passed;
  std::int32_t pageNo = StartPageNo;
  // Stops at a negative page number or at a page already passed, so links that form a ring cannot
  // loop forever. With page 10 unreadable and 14 leading to 15, the last page, the only head is 14
  // and the chain is 10, 14, 15.
  while (pageNo >= 0 && passed.insert(pageNo).second) {
    chain.push_back(pageNo);
    const auto link = next.find(pageNo);
    if (link != next.end()) {
      pageNo = link->second;
      continue;
    }
    // The page does not read as one of the list: the chain goes on at the one head
    // left, when there is exactly one.
    pageNo = heads.size() == 1 ? heads.front() : -1;
    // The head serves one break only; at a second one the list is empty and the chain ends.
    heads.clear();
  }
  return chain;
}

void TQDBTableListRecovery::ReadChain(const std::vector<std::int32_t>& Pages) {
  const std::size_t dataSize = std::size_t(LPages.PageDataSize());
  FBytes.assign(Pages.size() * dataSize, 0);
  // Unread bytes are zero in FBytes, just like real zeros, so only these flags tell them apart.
  FRead.assign(FBytes.size(), false);
  for (std::size_t i = 0; i < Pages.size(); ++i) {
    try {
      TQDBPageGuard guard(LPages);
      const TQDBPage* page = guard.GetPage(kSystemSessionID, Pages[i], ptTableList, true);
      std::memcpy(FBytes.data() + i * dataSize, page->PageData(), dataSize);
      std::fill_n(FRead.begin() + std::ptrdiff_t(i * dataSize), dataSize, true);
    } catch (const EQDBException&) {
      // An unreadable page: its bytes stay unread.
    }
  }
}

void TQDBTableListRecovery::TakeItems() {
  const auto allRead = [this](std::size_t From, std::size_t Count) {
    return From + Count <= FRead.size() &&
           std::all_of(FRead.begin() + std::ptrdiff_t(From), FRead.begin() + std::ptrdiff_t(From + Count),
                       [](bool Read) { return Read; });
  };
  std::size_t end = FBytes.size();
  if (allRead(0, kInternalFileHeaderSize)) {
    TQDBInternalFileHeader header;
    header.LoadFrom(FBytes.data());
    // Save writes the items with acaNone, so under another algorithm the size would not count
    // plain items and is not used.
    if (header.StoredSize >= 0 && header.CompressionAlgorithm == acaNone) {
      FStoredCount = header.StoredSize / kTableListItemSize;
      // Cuts off what lies after the content in the last page. When the header is unreadable, end
      // stays at the end of the chain and only the item tests below decide.
      end = std::min(end, std::size_t(kInternalFileHeaderSize) + std::size_t(header.StoredSize));
    }
  }
  const std::int32_t pageCount = LPages.GetPageCount();
  const auto inFile = [pageCount](std::int32_t PageNo) { return PageNo >= 0 && PageNo < pageCount; };
  for (std::size_t at = kInternalFileHeaderSize; at + kTableListItemSize <= end; at += kTableListItemSize) {
    // An item may cross from one page to the next; one unread byte is enough to skip it, and the
    // next is still tried at its own offset.
    if (!allRead(at, kTableListItemSize)) continue;
    const TQDBTableListItem item = LoadTableListItem(FBytes.data() + at);
    // Zero filled space fails here on its empty name.
    if (item.TableName.empty() || item.TableID <= 0 || !inFile(item.MetaDataFilePageNo) ||
        !inFile(item.MostUpdatedFilePageNo) || !inFile(item.LocksFilePageNo))
      continue;
    FItems.push_back(item);
  }
}

std::string TQDBTableListRecovery::Summary() const {
  std::string names;
  for (const TQDBTableListItem& item : FItems) names += (names.empty() ? "'" : ", '") + item.TableName + "'";
  // The total is named only when the header gave one: a stored size of 816 bytes is 3 items, so
  // two found read as "2 of its 3".
  if (FStoredCount < 0)
    return plat::Format("The table list could not be read and is rebuilt from its readable pages: %d tables found (%s)",
                        {std::int32_t(FItems.size()), names});
  return plat::Format(
      "The table list could not be read and is rebuilt from its readable pages: %d of its %d tables found (%s)",
      {std::int32_t(FItems.size()), FStoredCount, names});
}

}  // namespace qdb
