/*
 * Finds the head of a page chain in one pass over the headers of all non-system pages. It collects
 * the matching pages and the pages they link to, then looks for the single matching page that no
 * link names.
 */
#include "engine/storage/system/QDBChainStartScan.h"

#include <set>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/disk/QDBDatabaseFreeSpaceManager.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/file/QDBDiskPageHeader.h"

namespace qdb {

namespace {

bool MayBeInUse(TQDBDatabaseFreeSpaceManager& FreeSpace, std::int32_t PageNo) {
  try {
    return FreeSpace.GetPageUsageFromPFS(PageNo);
  } catch (const EQDBException&) {
    return true;
  }
}

}  // namespace

std::int32_t FindOnlyChainStart(TQDBDiskPageManager& Pages, std::uint16_t PageType) {
  TQDBDatabaseFreeSpaceManager* freeSpace = Pages.FreeSpaceManager();
  if (freeSpace == nullptr) return -1;
  std::set<std::int32_t> pages, followers;
  const std::int32_t pageCount = Pages.GetPageCount();
  for (std::int32_t pageNo = 0; pageNo < pageCount; ++pageNo) {
    if (freeSpace->IsSystemPage(pageNo)) continue;
    std::uint8_t header[kDiskPageHeaderSize] = {};
    try {
      Pages.ReadPageRegion(header, pageNo, 0, kDiskPageHeaderSize);
    } catch (const EQDBException&) {
      continue;  // beyond what the file still holds
    }
    // A removed or freed page of this type could pose as a second head, or hide the true one
    // through its stale link.
    if (GetPageType(header) != PageType || GetPageState(header) == kRemovedPageState ||
        !MayBeInUse(*freeSpace, pageNo))
      continue;
    pages.insert(pageNo);
    followers.insert(GetNextPageNo(header));
  }
  std::int32_t start = -1;
  for (std::int32_t pageNo : pages) {
    // For a chain 5, 9, 12 the followers include 9 and 12, so 5 remains. In a closed loop every
    // page is followed and the answer is -1.
    if (followers.count(pageNo) > 0) continue;
    if (start >= 0) return -1;
    start = pageNo;
  }
  return start;
}

}  // namespace qdb
