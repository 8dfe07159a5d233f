#pragma once
// TQDBRecordCacheBlocks: the memory of a temporary table's record cache, as blocks
// that never move once added. The first block comes from the engine's memory manager;
// the later ones are cut from slabs of the huge-page blocks the process keeps
// (plat::HugePageBlocks). A result table that a query fills and drops again then
// writes into pages that are already faulted in, where blocks of fresh heap memory
// were faulted in and zeroed by the system page by page at each run (and handed back
// to it at each drop).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/foundation/memory/QDBMemoryBlock.h"

namespace qdb {

class TQDBRecordCacheBlocks {
public:
  TQDBRecordCacheBlocks() = default;
  ~TQDBRecordCacheBlocks();
  TQDBRecordCacheBlocks(const TQDBRecordCacheBlocks&) = delete;
  TQDBRecordCacheBlocks& operator=(const TQDBRecordCacheBlocks&) = delete;

  // Appends a block of Bytes, its contents undefined (the caller writes every slot
  // before reading it); std::bad_alloc, with the blocks as they were, when there is
  // no memory. Of the first block only the first bytes are there until Reach asks for
  // more.
  std::uint8_t* Add(std::int64_t Bytes);
  // Makes the first Bytes of the first block usable, keeping what it holds: it grows,
  // and may move, by doubling up to the size it was added with.
  void Reach(std::int64_t Bytes);
  std::uint8_t* operator[](std::size_t BlockNo) const { return FBlocks[BlockNo]; }
  std::size_t Count() const { return FBlocks.size(); }
  // Gives every block back.
  void Clear();

private:
  // A block cut from the current slab, or from a new one when it has no room left.
  std::uint8_t* CutFromSlab(std::size_t Bytes);

  TQDBMemoryBlock FFirst;
  // The bytes of the first block that are there, and the size it was added with.
  std::int64_t FFirstReached = 0;
  std::int64_t FFirstBytes = 0;
  std::vector<std::uint8_t*> FBlocks;
  std::vector<std::byte*> FSlabs;
  std::byte* FSlabFree = nullptr;
  std::size_t FSlabFreeBytes = 0;
};

}  // namespace qdb
