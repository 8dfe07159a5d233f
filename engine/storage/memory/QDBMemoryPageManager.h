#pragma once
// TQDBMemoryPageManager: the index pages of one in-memory table. Every page number in
// use has a zero-filled block of 4096 bytes, without a page header, kept until the
// manager goes; a page read from the store works on that block itself.
//
// Stream form, little-endian: AllocatedPageCount (4), LastAllocatedPageNo (4),
// AllocateBy (4), PageSize (2), PageHeaderSize (2), PageCount (4), the page map in
// the bit array's stream form, then AllocatedPageCount page images of PageSize bytes
// by page number.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/containers/QDBBitsArray.h"
#include "engine/foundation/memory/QDBMemoryBlock.h"
#include "engine/storage/memory/QDBInPlacePageManager.h"

namespace qdb {

class TQDBMemoryPageManager : public TQDBInPlacePageManager {
public:
  static constexpr std::int32_t kPageSize = 4096;
  static constexpr std::int32_t kAllocateBy = 50;
  // A cached page only points at its block, so reading one again costs little, while
  // every apply (one per change) walks the cached pages.
  static constexpr std::int32_t kCacheCapacity = 16;

  TQDBMemoryPageManager();

  // Saving writes the stream form; loading replaces the pages with the stored ones and
  // forgets every cached page. Loading refuses, leaving the manager as it was, a page
  // size other than 4096, a header size other than 0, and counts that are negative,
  // disagree with the page map or need more bytes than the stream has left.
  void LoadFromStream(TQDBStream& Stream) override;
  void SaveToStream(TQDBStream& Stream) override;

  std::int32_t AllocatedPageCount() const { return FAllocatedPageMap->Size(); }
  std::int32_t LastAllocatedPageNo() const { return FLastAllocatedPageNo; }
  bool IsPageInUse(std::int32_t PageNo) const;

  // The store's operations are open to a page manager that keeps its first pages in
  // one of these (the temporary database's). InternalReadPage raises 10392 and
  // InternalWritePage 10393 for a page not in use; InternalAddPage 20037 when the
  // number it would give is in use.
  void InternalAddPage(TQDBPage& aPage) override;
  void InternalRemovePage(std::int32_t PageNo) override;
  bool InternalReadPage(TQDBPage& aPage) override;
  void InternalWritePage(TQDBPage& aPage) override;

private:
  std::int32_t NextFreePageNo() const;
  // The map and the blocks grow together by AllocateBy until they hold PageNo.
  void GrowTo(std::int32_t PageNo);
  void CheckPageInUse(std::int32_t PageNo, std::int32_t ErrorCode) const;

  std::unique_ptr<TQDBBitsArray> FAllocatedPageMap = std::make_unique<TQDBBitsArray>();
  std::int32_t FAllocateBy = kAllocateBy;
  std::int32_t FLastAllocatedPageNo = 0;
  std::vector<TQDBMemoryBlock> FDataPtrs;
};

}  // namespace qdb
