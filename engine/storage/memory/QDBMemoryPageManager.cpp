/*
 * Hands out page numbers from a bit map and keeps the bytes of page n in FDataPtrs[n]. Adding a
 * page takes a number whose bit is clear and grows the map and the blocks when there is none;
 * removing one clears only the bit, so the block waits for reuse. FPageCount follows the number of
 * set bits, an equality that loading checks before it replaces anything.
 */
#include "engine/storage/memory/QDBMemoryPageManager.h"

#include <cstring>
#include <limits>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/QDBStream.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/catalog/QDBDefStream.h"

namespace qdb {

namespace {

constexpr std::int32_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();

}  // namespace

TQDBMemoryPageManager::TQDBMemoryPageManager() {
  SetPageSizes(kPageSize, 0);
  SetCacheCapacity(kCacheCapacity);
}

bool TQDBMemoryPageManager::IsPageInUse(std::int32_t PageNo) const {
  // The range is tested before the bit, so a negative number or one past the map answers false.
  return PageNo >= 0 && PageNo < FAllocatedPageMap->Size() && FAllocatedPageMap->GetBit(PageNo);
}

void TQDBMemoryPageManager::CheckPageInUse(std::int32_t PageNo, std::int32_t ErrorCode) const {
  if (!IsPageInUse(PageNo)) throw EQDBException(ErrorCode, "Page allocation not released");
}

std::int32_t TQDBMemoryPageManager::NextFreePageNo() const {
  std::int32_t pageNo = 0;
  if (FAllocatedPageMap->FindBit(false, pageNo)) return pageNo;
  // FLastAllocatedPageNo is 0 both for an empty store and when page 0 is the last, so the size
  // decides. With pages 0 to 49 all in use the answer is 50, which lies outside the map and makes
  // InternalAddPage grow it to 100.
  return FAllocatedPageMap->Size() == 0 ? 0 : FLastAllocatedPageNo + 1;
}

void TQDBMemoryPageManager::GrowTo(std::int32_t PageNo) {
  std::int32_t count = FAllocatedPageMap->Size();
  while (PageNo >= count) count += FAllocateBy;
  // Growing may move the block objects while cached pages point at their bytes, so a moved
  // TQDBMemoryBlock must keep its bytes at the same address.
  FDataPtrs.reserve(static_cast<std::size_t>(count));
  while (FDataPtrs.size() < static_cast<std::size_t>(count)) FDataPtrs.emplace_back(kPageSize);
  // The map grows last: if a block cannot be allocated, no number without a block becomes
  // available, and the next call adds only the blocks still lacking.
  FAllocatedPageMap->SetSize(count);
}

void TQDBMemoryPageManager::InternalAddPage(TQDBPage& aPage) {
  const std::int32_t pageNo = NextFreePageNo();
  if (pageNo >= FAllocatedPageMap->Size()) GrowTo(pageNo);
  if (FAllocatedPageMap->GetBit(pageNo)) throw EQDBException(20037, "Page allocation not released");
  FAllocatedPageMap->SetBit(pageNo, true);
  ++FPageCount;
  // A high-water mark: removing a page does not lower it.
  if (pageNo > FLastAllocatedPageNo) FLastAllocatedPageNo = pageNo;
  // A number used before comes back with the bytes of its last page: a new page
  // starts zeroed, as on every other store.
  std::uint8_t* block = FDataPtrs[static_cast<std::size_t>(pageNo)].Data();
  std::memset(block, 0, kPageSize);
  aPage.SetPageNo(pageNo);
  aPage.UseStoreBuffer(block);
}

void TQDBMemoryPageManager::InternalRemovePage(std::int32_t PageNo) {
  // A number released twice is counted once.
  if (!IsPageInUse(PageNo)) return;
  FAllocatedPageMap->SetBit(PageNo, false);
  --FPageCount;
}

bool TQDBMemoryPageManager::InternalReadPage(TQDBPage& aPage) {
  CheckPageInUse(aPage.PageNo(), 10392);
  aPage.UseStoreBuffer(FDataPtrs[static_cast<std::size_t>(aPage.PageNo())].Data());
  return true;
}

void TQDBMemoryPageManager::InternalWritePage(TQDBPage& aPage) {
  CheckPageInUse(aPage.PageNo(), 10393);
  std::uint8_t* block = FDataPtrs[static_cast<std::size_t>(aPage.PageNo())].Data();
  // A page that works on the block itself has nothing to copy.
  if (aPage.OwnBuffer()) std::memcpy(block, aPage.PageBuffer(), kPageSize);
}

void TQDBMemoryPageManager::SaveToStream(TQDBStream& Stream) {
  // The order and widths here must match what LoadFromStream reads.
  WriteElement<std::int32_t>(Stream, FAllocatedPageMap->Size(), 10362);
  WriteElement<std::int32_t>(Stream, FLastAllocatedPageNo, 10363);
  WriteElement<std::int32_t>(Stream, FAllocateBy, 10364);
  WriteElement<std::uint16_t>(Stream, static_cast<std::uint16_t>(PageSize()), 10365);
  WriteElement<std::uint16_t>(Stream, static_cast<std::uint16_t>(PageHeaderSize()), 10366);
  WriteElement<std::int32_t>(Stream, FPageCount, 10367);
  FAllocatedPageMap->SaveToStream(Stream);
  // Pages not in use are written too, so that an image's position gives its page number.
  for (const TQDBMemoryBlock& block : FDataPtrs) WriteStreamExact(block.Data(), kPageSize, Stream, 10368);
}

void TQDBMemoryPageManager::LoadFromStream(TQDBStream& Stream) {
  const auto allocatedPageCount = ReadElement<std::int32_t>(Stream, 10369);
  CheckStoredRange(allocatedPageCount, 0, kMaxInt32, "allocated page count", 10369);
  // Checked before the blocks are reserved, so that a wrong count cannot ask for a huge
  // allocation; 100 pages need 409600 bytes in the stream.
  CheckStoredCountFits(Stream, allocatedPageCount, kPageSize, "allocated page count", 10369);
  const auto lastAllocatedPageNo = ReadElement<std::int32_t>(Stream, 10370);
  // For 50 pages the range is 0 to 49; for none, only 0 passes.
  CheckStoredRange(lastAllocatedPageNo, 0, std::max(allocatedPageCount - 1, 0), "last allocated page number", 10370);
  const auto allocateBy = ReadElement<std::int32_t>(Stream, 10371);
  // A step of 0 would keep the loop in GrowTo from ending.
  CheckStoredRange(allocateBy, 1, kMaxInt32, "allocation step", 10371);
  CheckStoredRange(ReadElement<std::uint16_t>(Stream, 10372), kPageSize, kPageSize, "page size", 10372);
  CheckStoredRange(ReadElement<std::uint16_t>(Stream, 10373), 0, 0, "page header size", 10373);
  const auto pageCount = ReadElement<std::int32_t>(Stream, 10374);
  CheckStoredRange(pageCount, 0, allocatedPageCount, "page count", 10374);

  // The map and the blocks are read into locals, so an error up to here leaves the members
  // untouched.
  auto map = std::make_unique<TQDBBitsArray>();
  map->LoadFromStream(Stream);
  CheckStoredRange(map->Size(), allocatedPageCount, allocatedPageCount, "page map size", 10374);
  CheckStoredRange(map->NonZeroBitCount(), pageCount, pageCount, "count of pages in use", 10374);
  std::vector<TQDBMemoryBlock> blocks;
  blocks.reserve(static_cast<std::size_t>(allocatedPageCount));
  for (std::int32_t i = 0; i < allocatedPageCount; ++i)
    ReadStreamExact(blocks.emplace_back(kPageSize).Data(), kPageSize, Stream, 10375);

  // Cached pages point at the blocks about to go.
  FreeAllPages();
  // Only moves and number assignments follow, none of which can throw, so the new state is taken
  // over whole.
  FAllocatedPageMap = std::move(map);
  FDataPtrs = std::move(blocks);
  FAllocateBy = allocateBy;
  FLastAllocatedPageNo = lastAllocatedPageNo;
  FPageCount = pageCount;
}

}  // namespace qdb
