#include "engine/foundation/compression/PPMSubAllocator.h"

#include <cstdlib>

namespace qdb {

// Block sizes: 1 to 4 units in steps of 1, then steps of 2, 3 and finally 4 up to 128.
TPPMSubAllocator::TPPMSubAllocator() {
  unsigned index = 0, units = 1;
  for (; index < 4; ++index, units += 1) FIndx2Units[index] = static_cast<std::uint8_t>(units);
  for (++units; index < 8; ++index, units += 2) FIndx2Units[index] = static_cast<std::uint8_t>(units);
  for (++units; index < 12; ++index, units += 3) FIndx2Units[index] = static_cast<std::uint8_t>(units);
  for (++units; index < kIndexCount; ++index, units += 4) FIndx2Units[index] = static_cast<std::uint8_t>(units);
  index = 0;
  for (unsigned nu = 1; nu <= kMaxBlockUnits; ++nu) {
    if (FIndx2Units[index] < nu) ++index;
    FUnits2Indx[nu - 1] = static_cast<std::uint8_t>(index);
  }
}

// The arena starts with one spare unit, so that no unit lies at offset 0. Besides the
// reserve, a started model needs the order-0 symbol table and a chain of contexts.
bool TPPMSubAllocator::Start(std::uint32_t Size) {
  Stop();
  const std::uint32_t units = Size / kUnitSize;
  if (units < kReserveUnits + 2 * kMaxBlockUnits) return false;
  FHeap = static_cast<std::uint8_t*>(std::calloc(UnitRef(units), 1));
  if (!FHeap) return false;
  FUnitCount = units;
  return true;
}

void TPPMSubAllocator::Stop() {
  std::free(FHeap);
  FHeap = nullptr;
  FUnitCount = 0;
}

void TPPMSubAllocator::Init() {
  for (TPPMRef& head : FFreeList) head = 0;
  FLoUnit = UnitRef(kReserveUnits);
  FHiUnit = UnitRef(FUnitCount);
  FReserveReleased = false;
}

void TPPMSubAllocator::InsertNode(TPPMRef Node, unsigned Index) {
  Put32(Node, FFreeList[Index]);
  FFreeList[Index] = Node;
}

TPPMRef TPPMSubAllocator::RemoveNode(unsigned Index) {
  const TPPMRef node = FFreeList[Index];
  FFreeList[Index] = Get32(node);
  return node;
}

// Keeps the first block size of NewIndex and frees the rest, in at most two blocks.
void TPPMSubAllocator::SplitBlock(TPPMRef Block, unsigned OldIndex, unsigned NewIndex) {
  unsigned rest = FIndx2Units[OldIndex] - FIndx2Units[NewIndex];
  TPPMRef p = Block + UnitBytes(FIndx2Units[NewIndex]);
  unsigned index = FUnits2Indx[rest - 1];
  if (FIndx2Units[index] != rest) {
    InsertNode(p, --index);
    p += UnitBytes(FIndx2Units[index]);
    rest -= FIndx2Units[index];
  }
  InsertNode(p, FUnits2Indx[rest - 1]);
}

// The reserve becomes 128 free blocks of the largest size, the last one on top.
void TPPMSubAllocator::ReleaseReserve() {
  for (std::uint32_t unit = 0; unit < kReserveUnits; unit += kMaxBlockUnits) InsertNode(UnitRef(unit), kIndexCount - 1);
  FReserveReleased = true;
}

// From the free list of the size, else from the untouched middle, else (once the
// reserve is given up) by splitting the first free block of a larger size.
TPPMRef TPPMSubAllocator::AllocUnits(unsigned NU) {
  const unsigned index = FUnits2Indx[NU - 1];
  if (FFreeList[index]) return RemoveNode(index);
  const std::uint32_t bytes = UnitBytes(FIndx2Units[index]);
  if (FHiUnit - FLoUnit >= bytes) {
    const TPPMRef block = FLoUnit;
    FLoUnit += bytes;
    return block;
  }
  if (!FReserveReleased) ReleaseReserve();
  for (unsigned larger = index + 1; larger < kIndexCount; ++larger)
    if (FFreeList[larger]) {
      const TPPMRef block = RemoveNode(larger);
      SplitBlock(block, larger, index);
      return block;
    }
  return 0;
}

TPPMRef TPPMSubAllocator::AllocContext() {
  if (FHiUnit != FLoUnit) return FHiUnit -= kUnitSize;
  return AllocUnits(1);
}

// The old block goes to its free list only after the new one is taken, so that the
// new one is never the old one.
TPPMRef TPPMSubAllocator::ExpandUnits(TPPMRef OldPtr, unsigned OldNU) {
  const unsigned oldIndex = FUnits2Indx[OldNU - 1];
  if (oldIndex == FUnits2Indx[OldNU]) return OldPtr;
  const TPPMRef block = AllocUnits(OldNU + 1);
  if (block) {
    Copy(block, OldPtr, UnitBytes(OldNU));
    InsertNode(OldPtr, oldIndex);
  }
  return block;
}

TPPMRef TPPMSubAllocator::ShrinkUnits(TPPMRef OldPtr, unsigned OldNU, unsigned NewNU) {
  const unsigned oldIndex = FUnits2Indx[OldNU - 1], newIndex = FUnits2Indx[NewNU - 1];
  if (oldIndex == newIndex) return OldPtr;
  if (FFreeList[newIndex]) {
    const TPPMRef block = RemoveNode(newIndex);
    Copy(block, OldPtr, UnitBytes(NewNU));
    InsertNode(OldPtr, oldIndex);
    return block;
  }
  SplitBlock(OldPtr, oldIndex, newIndex);
  return OldPtr;
}

}  // namespace qdb
