#pragma once
// TQDBPageFramePool: the buffers of one page size that a page cache gives its pages.
// The rule: a frame is taken from the pool and given back to it, never to the general
// heap; the pool takes memory in slabs of many frames and returns it only when it ends
// (with its page cache). A cache that reads on evicts one page for each it reads, and
// the frame of the one serves the other; a cache that grows takes a slab every so many
// pages instead of a heap block per page, in a heap that would otherwise be filled
// with thousands of 4 KB blocks among which every other allocation is searched for.
//
// Slabs are mapped from the system, apart from the heap; the large ones come from and go
// back to the process's reserve (QDBPageSlabReserve.h). A pool grows from small slabs,
// so that the many small caches of temporary tables stay small, or takes large ones from
// the first frame: a database file's cache, whose first transaction would otherwise
// fault in the small slabs' memory one system page per frame, each fault costing more
// than the page's whole use. Frames are aligned for any field. Under AddressSanitizer a frame is poisoned while
// the pool holds it, and so is a guard after every frame, so that a write past a
// page's end or into a given-back frame is caught as with a heap block.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace qdb {

enum class TQDBSlabGrowth { FromSmall, LargeFromStart };

class TQDBPageFramePool {
public:
  explicit TQDBPageFramePool(std::int32_t FrameSize, TQDBSlabGrowth Growth = TQDBSlabGrowth::FromSmall);
  TQDBPageFramePool(const TQDBPageFramePool&) = delete;
  TQDBPageFramePool& operator=(const TQDBPageFramePool&) = delete;

  std::int32_t FrameSize() const { return FFrameSize; }
  // A frame of FrameSize bytes, its contents undefined; 30015 when the system has no
  // memory for another slab.
  std::uint8_t* Take();
  // A frame of FrameSize zero bytes: cleared, unless it is handed out for the first
  // time from memory the system has just mapped, which comes zeroed.
  std::uint8_t* TakeZeroed();
  // Gives back a frame this pool handed out.
  void Give(std::uint8_t* Frame);
  // Whether a frame can be handed out without a new slab.
  bool HasFrameWithoutGrowing() const { return !FFree.empty() || !FFresh.empty(); }
  // The frames handed out and not given back.
  std::size_t FramesInUse() const { return FFrameCount - FFree.size() - FFresh.size(); }

private:
  void AddSlab();
  // Given-back frames first, the fresh ones when there are none; Zeroed tells which.
  std::uint8_t* Next(bool& Zeroed);

  const std::int32_t FFrameSize;
  // FrameSize rounded up for alignment, plus the guard.
  const std::size_t FStride;
  const TQDBSlabGrowth FGrowth;
  // Memory for frames, given back when the pool ends.
  struct TSlab {
    explicit TSlab(std::size_t Bytes);
    TSlab(const TSlab&) = delete;
    TSlab& operator=(const TSlab&) = delete;
    ~TSlab();
    std::byte* At = nullptr;
    std::size_t Size;
    bool Large;
    // Newly mapped: all its bytes are zero.
    bool Fresh = true;
  };
  std::deque<TSlab> FSlabs;
  // Frames given back, and those of slabs the reserve kept: their contents undefined.
  std::vector<std::uint8_t*> FFree;
  // Frames never handed out of newly mapped slabs: zero.
  std::vector<std::uint8_t*> FFresh;
  // The frames of all slabs.
  std::size_t FFrameCount = 0;
};

}  // namespace qdb
