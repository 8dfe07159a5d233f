#pragma once
// TPPMSubAllocator: the memory of the PPM model. One arena, zero-filled from the
// general heap, split into a text area at its start (the raw symbols the model has
// seen) and an area of 12-byte units above it, handed out in 38 block sizes from 1 to
// 128 units with a free list per size. Contexts take one unit from the top, symbol
// tables take blocks from the bottom of the unit area; when both meet, free blocks
// are glued together and the text area gives up space.
//
// Everything inside the arena refers to everything else by 32-bit offsets from the
// arena's start (0 is nil), so a unit is 12 bytes on every platform and the model
// behaves, and codes, exactly as it does on a 32-bit machine.

#include <cstdint>
#include <cstring>

namespace qdb {

using TPPMRef = std::uint32_t;

class TPPMSubAllocator {
public:
  static constexpr std::uint32_t kUnitSize = 12;
  static constexpr unsigned kIndexCount = 38;

  TPPMSubAllocator();
  ~TPPMSubAllocator() { Stop(); }
  TPPMSubAllocator(const TPPMSubAllocator&) = delete;
  TPPMSubAllocator& operator=(const TPPMSubAllocator&) = delete;

  // Takes a zero-filled arena of Size bytes; false when the heap has none.
  bool Start(std::uint32_t Size);
  void Stop();
  // Forgets every allocation: the text starts again at the arena's start.
  void Init();

  // Each gives 0 when the arena is exhausted.
  TPPMRef AllocContext();
  TPPMRef AllocUnits(unsigned NU);
  // Room for one unit more than OldNU; the content moves when the block size changes.
  TPPMRef ExpandUnits(TPPMRef OldPtr, unsigned OldNU);
  TPPMRef ShrinkUnits(TPPMRef OldPtr, unsigned OldNU, unsigned NewNU);
  void FreeUnits(TPPMRef Ptr, unsigned NU) { InsertNode(Ptr, FUnits2Indx[NU - 1]); }

  // The text area: the next free byte, and where the units begin.
  TPPMRef Text() const { return FText; }
  TPPMRef UnitsStart() const { return FUnitsStart; }
  void PutText(std::uint8_t Symbol) { FHeap[FText++] = Symbol; }
  void TextBack() { --FText; }

  std::uint8_t Get8(TPPMRef At) const { return FHeap[At]; }
  void Put8(TPPMRef At, std::uint8_t Value) { FHeap[At] = Value; }
  std::uint16_t Get16(TPPMRef At) const {
    std::uint16_t v;
    std::memcpy(&v, FHeap + At, 2);
    return v;
  }
  void Put16(TPPMRef At, unsigned Value) {
    const auto v = static_cast<std::uint16_t>(Value);
    std::memcpy(FHeap + At, &v, 2);
  }
  std::uint32_t Get32(TPPMRef At) const {
    std::uint32_t v;
    std::memcpy(&v, FHeap + At, 4);
    return v;
  }
  void Put32(TPPMRef At, std::uint32_t Value) { std::memcpy(FHeap + At, &Value, 4); }
  void Copy(TPPMRef To, TPPMRef From, std::uint32_t Size) { std::memmove(FHeap + To, FHeap + From, Size); }

private:
  // A free block while blocks are glued: a stamp that marks it free, its size in
  // units, and the links of the list of all free blocks.
  static constexpr std::uint16_t kFreeStamp = 0xFFFF;
  void SetBlock(TPPMRef Block, std::uint16_t Stamp, unsigned NU) {
    Put16(Block, Stamp);
    Put16(Block + 2, NU);
  }
  unsigned BlockNU(TPPMRef Block) const { return Get16(Block + 2); }
  TPPMRef BlockNext(TPPMRef Block) const { return Get32(Block + 4); }
  TPPMRef BlockPrev(TPPMRef Block) const { return Get32(Block + 8); }
  void LinkBlockAfter(TPPMRef Block, TPPMRef Head);
  void UnlinkBlock(TPPMRef Block);

  void InsertNode(TPPMRef Node, unsigned Index);
  TPPMRef RemoveNode(unsigned Index);
  void SplitBlock(TPPMRef Block, unsigned OldIndex, unsigned NewIndex);
  void GlueFreeBlocks();
  TPPMRef AllocUnitsRare(unsigned Index);
  static std::uint32_t UnitBytes(unsigned NU) { return NU * kUnitSize; }

  std::uint8_t FIndx2Units[kIndexCount];
  std::uint8_t FUnits2Indx[128];

  std::uint8_t* FHeap = nullptr;
  std::uint32_t FSize = 0;
  TPPMRef FFreeList[kIndexCount] = {};
  TPPMRef FText = 0;
  TPPMRef FUnitsStart = 0;
  TPPMRef FLoUnit = 0;
  TPPMRef FHiUnit = 0;
  unsigned FGlueCount = 0;
};

}  // namespace qdb
