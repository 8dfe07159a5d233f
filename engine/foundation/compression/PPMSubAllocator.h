#pragma once
// TPPMSubAllocator: the memory of the PPM model. One zero-filled arena of 12-byte
// units from the general heap. The first 16384 units are a reserve, untouched until
// memory first runs short; above it, symbol tables take blocks from the bottom and
// contexts take single units from the top. Blocks come in 38 sizes from 1 to 128
// units, each size with a last-in first-out free list; free blocks are never merged.
// Where every block comes from decides when the model runs out of memory and starts
// again, and so the coded bytes: the order of reuse is part of the format.
//
// Everything inside the arena refers to everything else by 32-bit byte offsets. Unit
// 0 lies 12 bytes into the arena, so that offset 0 is free to mean "none"; a unit is
// 12 bytes on every platform and the model codes exactly as on a 32-bit machine.

#include <cstdint>
#include <cstring>

namespace qdb {

using TPPMRef = std::uint32_t;

class TPPMSubAllocator {
public:
  static constexpr std::uint32_t kUnitSize = 12;
  static constexpr unsigned kIndexCount = 38;
  static constexpr unsigned kMaxBlockUnits = 128;

  TPPMSubAllocator();
  ~TPPMSubAllocator() { Stop(); }
  TPPMSubAllocator(const TPPMSubAllocator&) = delete;
  TPPMSubAllocator& operator=(const TPPMSubAllocator&) = delete;

  // Takes a zero-filled arena of the whole units in Size bytes; false when the heap
  // has none or it would not hold the reserve and a started model.
  bool Start(std::uint32_t Size);
  void Stop();
  // Forgets every allocation: free lists empty, reserve held back again.
  void Init();

  // Each gives 0 when the memory is exhausted.
  TPPMRef AllocContext();
  TPPMRef AllocUnits(unsigned NU);
  // Room for one unit more than OldNU; the content moves when the block size changes.
  TPPMRef ExpandUnits(TPPMRef OldPtr, unsigned OldNU);
  TPPMRef ShrinkUnits(TPPMRef OldPtr, unsigned OldNU, unsigned NewNU);
  void FreeUnits(TPPMRef Ptr, unsigned NU) { InsertNode(Ptr, FUnits2Indx[NU - 1]); }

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
  static constexpr std::uint32_t kReserveUnits = kMaxBlockUnits * kMaxBlockUnits;

  static TPPMRef UnitRef(std::uint32_t Unit) { return (Unit + 1) * kUnitSize; }
  static std::uint32_t UnitBytes(unsigned NU) { return NU * kUnitSize; }
  void InsertNode(TPPMRef Node, unsigned Index);
  TPPMRef RemoveNode(unsigned Index);
  void SplitBlock(TPPMRef Block, unsigned OldIndex, unsigned NewIndex);
  void ReleaseReserve();

  std::uint8_t FIndx2Units[kIndexCount];
  std::uint8_t FUnits2Indx[kMaxBlockUnits];

  std::uint8_t* FHeap = nullptr;
  std::uint32_t FUnitCount = 0;
  TPPMRef FFreeList[kIndexCount] = {};
  TPPMRef FLoUnit = 0;
  TPPMRef FHiUnit = 0;
  bool FReserveReleased = false;
};

}  // namespace qdb
