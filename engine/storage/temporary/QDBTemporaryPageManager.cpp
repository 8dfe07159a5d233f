/*
 * Hands out index pages from memory until the budget of page numbers is used up, then from a
 * temporary file. Later reads, writes and removals are routed by the page number alone, so a page
 * never moves between the two. Adding a page marks its number in a bit map, and reading or writing
 * a number that is not marked raises an error.
 */
#include "engine/storage/temporary/QDBTemporaryPageManager.h"

#include <algorithm>
#include <limits>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/memory/QDBMemoryPageManager.h"

namespace qdb {

namespace {

// Pages are kept in memory up to a tenth of the free memory.
constexpr std::int64_t kPageBudgetShareOfFreeMemory = 10;

}  // namespace

// With 40,960,000 bytes free, a tenth is 4,096,000, which gives 1000 pages. Less than 40,960 bytes
// gives 0, so every page is then a file page unless temporary files are disabled. The cap keeps
// the cast within 32 bits.
TQDBTemporaryPageManager::TQDBTemporaryPageManager(bool DisableTempFiles, std::int64_t FreeMemorySize)
    : FMaxMemoryPageCount(static_cast<std::int32_t>(std::min<std::int64_t>(
          FreeMemorySize / kPageBudgetShareOfFreeMemory / kPageSize, std::numeric_limits<std::int32_t>::max()))),
      FMemoryPageManager(std::make_unique<TQDBMemoryPageManager>()),
      FDisableTempFiles(DisableTempFiles) {
  SetPageSizes(kPageSize, 0);
}

TQDBTemporaryPageManager::~TQDBTemporaryPageManager() {
  // The cached pages may point into the memory pages' blocks.
  FreeAllPages();
}

bool TQDBTemporaryPageManager::IsPageInUse(std::int32_t PageNo) const {
  return PageNo >= 0 && PageNo < FAllocatedPageMap.Size() && FAllocatedPageMap.GetBit(PageNo);
}

void TQDBTemporaryPageManager::InternalAddPage(TQDBPage& aPage) {
  // The test uses the highest number handed out, not the pages in use, so removing memory pages
  // later does not bring new pages back into memory.
  if (!FDisableTempFiles && FAllocatedPageCount >= FMaxMemoryPageCount)
    AddFilePage(aPage);
  else
    AddMemoryPage(aPage);
}

void TQDBTemporaryPageManager::AddFilePage(TQDBPage& aPage) {
  TQDBFileStream& file = OpenPageFile();
  const std::int32_t pageNo = FAllocatedPageCount;
  const std::int64_t needed = std::int64_t{kPageSize} * (pageNo + 1);
  // Page 9 needs 40,960 bytes and grows the file to 61,440, so pages 10 to 14 fit without another
  // resize.
  if (file.Size() < needed) file.SetSize(needed * 3 / 2);
  aPage.AllocPageBuffer();
  aPage.SetPageNo(pageNo);
  // Marking comes last, so a failure to grow the file or to get the buffer leaves the map and the
  // counts unchanged.
  MarkInUse(pageNo);
}

void TQDBTemporaryPageManager::AddMemoryPage(TQDBPage& aPage) {
  FMemoryPageManager->InternalAddPage(aPage);
  MarkInUse(aPage.PageNo());
}

void TQDBTemporaryPageManager::MarkInUse(std::int32_t PageNo) {
  // The map grows only for a new highest number; a lower number that is handed out again just gets
  // its bit set.
  if (PageNo >= FAllocatedPageCount) {
    FAllocatedPageMap.SetSize(PageNo + 1);
    FAllocatedPageCount = PageNo + 1;
  }
  FAllocatedPageMap.SetBit(PageNo, true);
  ++FPageCount;
}

void TQDBTemporaryPageManager::InternalRemovePage(std::int32_t PageNo) {
  // A second removal of the same page ends here, so FPageCount is not lowered twice.
  if (!IsPageInUse(PageNo)) return;
  --FPageCount;
  FAllocatedPageMap.SetBit(PageNo, false);
  // A file page's number is never handed out again.
  if (IsMemoryPage(PageNo)) FMemoryPageManager->InternalRemovePage(PageNo);
}

void TQDBTemporaryPageManager::CheckInUse(std::int32_t PageNo, std::int32_t ErrorCode) const {
  if (!IsPageInUse(PageNo)) throw EQDBException(ErrorCode, "Page allocation not released");
}

bool TQDBTemporaryPageManager::InternalReadPage(TQDBPage& aPage) {
  CheckInUse(aPage.PageNo(), 10396);
  if (IsMemoryPage(aPage.PageNo())) return FMemoryPageManager->InternalReadPage(aPage);
  // AddFilePage opens the file before it marks a page, so a file page in use implies an open file.
  if (!FTempPageFile) throw EQDBException(30482, "Invalid pointer");
  return aPage.ReadWhole([&](std::uint8_t* Buffer) {
    SeekPage(aPage.PageNo());
    FTempPageFile->ReadBuffer(Buffer, kPageSize);
    return true;
  });
}

void TQDBTemporaryPageManager::InternalWritePage(TQDBPage& aPage) {
  CheckInUse(aPage.PageNo(), 10397);
  if (IsMemoryPage(aPage.PageNo())) {
    FMemoryPageManager->InternalWritePage(aPage);
    return;
  }
  OpenPageFile();
  SeekPage(aPage.PageNo());
  FTempPageFile->WriteBuffer(aPage.PageBuffer(), kPageSize);
}

TQDBFileStream& TQDBTemporaryPageManager::OpenPageFile() {
  if (!FTempPageFile) FTempPageFile = std::make_unique<TQDBFileStream>(GetTemporaryFileName());
  return *FTempPageFile;
}

void TQDBTemporaryPageManager::SeekPage(std::int32_t PageNo) {
  // The number is widened before the multiplication: page 600,000 lies at 2,457,600,000, beyond 32
  // signed bits.
  FTempPageFile->SetPosition(std::int64_t{PageNo} * kPageSize);
}

}  // namespace qdb
