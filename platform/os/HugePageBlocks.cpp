/*
 * Hands out large blocks and recycles them: Take moves a block from the kept list, or a new
 * mapping, to the in-use list, and Give moves it back or unmaps it. Both lists are guarded by one
 * mutex.
 */
#include "platform/os/HugePageBlocks.h"

#include <algorithm>
#include <numeric>

#include "platform/os/HugePageMemory.h"

namespace plat {

HugePageBlocks& HugePageBlocks::Process() {
  // Never destroyed: arrays of static objects give their blocks back during the exit.
  static HugePageBlocks* const blocks = new HugePageBlocks;
  return *blocks;
}

HugePageBlocks::~HugePageBlocks() {
  for (const Block& block : FKept) UnmapHugePageMemory(block.Memory, block.Bytes);
}

std::byte* HugePageBlocks::Take(std::size_t Bytes) {
  const std::lock_guard lock(FMutex);
  // Reserved up front so that push_back cannot throw once a block has left FKept or been mapped,
  // which would lose it.
  FInUse.reserve(FInUse.size() + 1);
  auto best = FKept.end();
  for (auto kept = FKept.begin(); kept != FKept.end(); ++kept) {
    if (kept->Bytes >= Bytes && (best == FKept.end() || kept->Bytes < best->Bytes)) best = kept;
  }
  Block block{nullptr, 0};
  if (best != FKept.end()) {
    // Keeps its full size: a request for 3 MB served by a 4 MB block still counts as 4 MB when
    // given back.
    block = *best;
    FKept.erase(best);
  } else {
    block = {MapHugePageMemory(Bytes), WholeHugePages(Bytes)};
    if (block.Memory == nullptr) return nullptr;
  }
  FInUse.push_back(block);
  return block.Memory;
}

void HugePageBlocks::Give(std::byte* Memory) {
  const std::lock_guard lock(FMutex);
  const auto used = std::find_if(FInUse.begin(), FInUse.end(), [&](const Block& B) { return B.Memory == Memory; });
  // A pointer not in use here is ignored.
  if (used == FInUse.end()) return;
  const Block block = *used;
  FInUse.erase(used);
  if (SumOfKept() + block.Bytes > FKeptLimit) {
    UnmapHugePageMemory(block.Memory, block.Bytes);
    return;
  }
  FKept.push_back(block);
}

std::size_t HugePageBlocks::KeptBytes() const {
  const std::lock_guard lock(FMutex);
  return SumOfKept();
}

std::size_t HugePageBlocks::SumOfKept() const {
  return std::accumulate(FKept.begin(), FKept.end(), std::size_t(0),
                         [](std::size_t Sum, const Block& B) { return Sum + B.Bytes; });
}

}  // namespace plat
