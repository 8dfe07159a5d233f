#include "engine/storage/temporary/QDBRecordCacheBlocks.h"

#include <algorithm>
#include <new>

#include "platform/os/HugePageBlocks.h"
#include "platform/os/HugePageMemory.h"

namespace qdb {

namespace {

// The first block's first allocation: a few records of a typical result row.
constexpr std::int64_t kFirstBlockStartBytes = 1024;

}  // namespace

TQDBRecordCacheBlocks::~TQDBRecordCacheBlocks() { Clear(); }

std::uint8_t* TQDBRecordCacheBlocks::Add(std::int64_t Bytes) {
  FBlocks.reserve(FBlocks.size() + 1);
  if (FBlocks.empty()) {
    // A small table stays on the heap: most temporary tables hold a few rows.
    const std::int64_t start = std::min(Bytes, kFirstBlockStartBytes);
    FFirst = TQDBMemoryBlock::ForOverwrite(start);
    FFirstReached = start;
    FFirstBytes = Bytes;
    FBlocks.push_back(FFirst.Data());
  } else {
    FBlocks.push_back(CutFromSlab(static_cast<std::size_t>(Bytes)));
  }
  return FBlocks.back();
}

void TQDBRecordCacheBlocks::Reach(std::int64_t Bytes) {
  if (Bytes <= FFirstReached) return;
  std::int64_t grown = FFirstReached;
  while (grown < Bytes) grown *= 2;
  grown = std::min(grown, FFirstBytes);
  FFirst.ResizeForOverwrite(grown);
  FBlocks.front() = FFirst.Data();
  FFirstReached = grown;
}

std::uint8_t* TQDBRecordCacheBlocks::CutFromSlab(std::size_t Bytes) {
  // Blocks are cut on 64-byte boundaries, the size of a cache line.
  const std::size_t cut = (Bytes + 63) / 64 * 64;
  if (cut > FSlabFreeBytes) {
    const std::size_t slabBytes = plat::WholeHugePages(std::max(cut, plat::kHugePageBytes));
    FSlabs.reserve(FSlabs.size() + 1);
    std::byte* slab = plat::HugePageBlocks::Process().Take(slabBytes);
    if (slab == nullptr) throw std::bad_alloc();
    FSlabs.push_back(slab);
    FSlabFree = slab;
    FSlabFreeBytes = slabBytes;
  }
  std::byte* block = FSlabFree;
  FSlabFree += cut;
  FSlabFreeBytes -= cut;
  return reinterpret_cast<std::uint8_t*>(block);
}

void TQDBRecordCacheBlocks::Clear() {
  for (std::byte* slab : FSlabs) plat::HugePageBlocks::Process().Give(slab);
  FSlabs.clear();
  FSlabFree = nullptr;
  FSlabFreeBytes = 0;
  FBlocks.clear();
  FFirst = TQDBMemoryBlock();
  FFirstReached = FFirstBytes = 0;
}

}  // namespace qdb
