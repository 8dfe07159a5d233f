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
  for (unsigned nu = 1; nu <= 128; ++nu) {
    if (FIndx2Units[index] < nu) ++index;
    FUnits2Indx[nu - 1] = static_cast<std::uint8_t>(index);
  }
}

// One spare unit past the arena heads the list of free blocks while they are glued;
// its stamp (zero) also stops a block at the arena's end from reaching past it.
bool TPPMSubAllocator::Start(std::uint32_t Size) {
  Stop();
  FHeap = static_cast<std::uint8_t*>(std::calloc(std::size_t(Size) + kUnitSize, 1));
  if (!FHeap) return false;
  FSize = Size;
  return true;
}

void TPPMSubAllocator::Stop() {
  std::free(FHeap);
  FHeap = nullptr;
  FSize = 0;
}

// Seven eighths of the arena, in whole units at its end, hold the units.
void TPPMSubAllocator::Init() {
  for (TPPMRef& head : FFreeList) head = 0;
  FText = 0;
  FHiUnit = FSize;
  FLoUnit = FUnitsStart = FHiUnit - kUnitSize * (FSize / 8 / kUnitSize * 7);
  FGlueCount = 0;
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

void TPPMSubAllocator::LinkBlockAfter(TPPMRef Block, TPPMRef Head) {
  const TPPMRef next = BlockNext(Head);
  Put32(Block + 8, Head);
  Put32(Block + 4, next);
  Put32(next + 8, Block);
  Put32(Head + 4, Block);
}

void TPPMSubAllocator::UnlinkBlock(TPPMRef Block) {
  const TPPMRef prev = BlockPrev(Block), next = BlockNext(Block);
  Put32(prev + 4, next);
  Put32(next + 8, prev);
}

// Moves every free block into one list, merges neighbours (up to 65535 units), and
// sorts the merged blocks back into the free lists by size.
void TPPMSubAllocator::GlueFreeBlocks() {
  const TPPMRef head = FSize;
  SetBlock(head, 0, 0);
  Put32(head + 4, head);
  Put32(head + 8, head);
  if (FLoUnit != FHiUnit) Put8(FLoUnit, 0);  // the unused middle is no free block
  for (unsigned i = 0; i < kIndexCount; ++i)
    while (FFreeList[i]) {
      const TPPMRef block = RemoveNode(i);
      LinkBlockAfter(block, head);
      SetBlock(block, kFreeStamp, FIndx2Units[i]);
    }
  for (TPPMRef block = BlockNext(head); block != head; block = BlockNext(block))
    for (;;) {
      const TPPMRef neighbour = block + UnitBytes(BlockNU(block));
      if (Get16(neighbour) != kFreeStamp || BlockNU(block) + BlockNU(neighbour) >= 0x10000) break;
      UnlinkBlock(neighbour);
      SetBlock(block, kFreeStamp, BlockNU(block) + BlockNU(neighbour));
    }
  for (TPPMRef block = BlockNext(head); block != head; block = BlockNext(head)) {
    UnlinkBlock(block);
    unsigned nu = BlockNU(block);
    for (; nu > 128; nu -= 128, block += UnitBytes(128)) InsertNode(block, kIndexCount - 1);
    unsigned index = FUnits2Indx[nu - 1];
    if (FIndx2Units[index] != nu) {
      const unsigned rest = nu - FIndx2Units[--index];
      InsertNode(block + UnitBytes(nu - rest), rest - 1);
    }
    InsertNode(block, index);
  }
}

// The free lists and the middle are exhausted: glue now and then, split a larger free
// block, or take units from the top of the text area.
TPPMRef TPPMSubAllocator::AllocUnitsRare(unsigned Index) {
  if (FGlueCount == 0) {
    FGlueCount = 255;
    GlueFreeBlocks();
    if (FFreeList[Index]) return RemoveNode(Index);
  }
  unsigned i = Index;
  do {
    if (++i == kIndexCount) {
      --FGlueCount;
      const std::uint32_t bytes = UnitBytes(FIndx2Units[Index]);
      if (FUnitsStart - FText <= bytes) return 0;
      return FUnitsStart -= bytes;
    }
  } while (!FFreeList[i]);
  const TPPMRef block = RemoveNode(i);
  SplitBlock(block, i, Index);
  return block;
}

TPPMRef TPPMSubAllocator::AllocContext() {
  if (FHiUnit != FLoUnit) return FHiUnit -= kUnitSize;
  if (FFreeList[0]) return RemoveNode(0);
  return AllocUnitsRare(0);
}

TPPMRef TPPMSubAllocator::AllocUnits(unsigned NU) {
  const unsigned index = FUnits2Indx[NU - 1];
  if (FFreeList[index]) return RemoveNode(index);
  const std::uint32_t bytes = UnitBytes(FIndx2Units[index]);
  if (FHiUnit - FLoUnit >= bytes) {
    const TPPMRef block = FLoUnit;
    FLoUnit += bytes;
    return block;
  }
  return AllocUnitsRare(index);
}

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
