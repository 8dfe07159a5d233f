#pragma once
// HugePageBlocks: large blocks for arrays that are filled once and dropped (the
// entries of an index build and their sort, the rows an operator has seen), mapped on
// huge pages (HugePageMemory.h). A block given back is kept for the next array that
// fits in it: its pages stay faulted in, so the next array pays neither the faults nor
// the zeroing of fresh memory again. Blocks are kept while they take the limit at most
// together (KeptBytesLimit for the process's); beyond it a block given back is
// unmapped. Kept blocks stay in memory as they are (marked free to the system, they
// would be taken back and faulted in anew), their contents as the last array left them.

#include <cstddef>
#include <mutex>
#include <vector>

namespace plat {

class HugePageBlocks {
public:
  static constexpr std::size_t KeptBytesLimit = std::size_t(64) << 20;

  explicit HugePageBlocks(std::size_t KeptLimit = KeptBytesLimit) : FKeptLimit(KeptLimit) {}
  HugePageBlocks(const HugePageBlocks&) = delete;
  HugePageBlocks& operator=(const HugePageBlocks&) = delete;
  // Unmaps the kept blocks; every block handed out must have come back.
  ~HugePageBlocks();

  // The blocks of the process, which the arrays of HugePageAllocator use.
  static HugePageBlocks& Process();

  // A block of Bytes at least: the smallest kept block that holds them, else a new
  // mapping; nil when the system has no memory.
  std::byte* Take(std::size_t Bytes);
  // A block Take handed out.
  void Give(std::byte* Block);

  std::size_t KeptBytes() const;

private:
  struct Block {
    std::byte* Memory;
    std::size_t Bytes;
  };

  // Under the mutex.
  std::size_t SumOfKept() const;

  const std::size_t FKeptLimit;
  mutable std::mutex FMutex;
  std::vector<Block> FKept;
  std::vector<Block> FInUse;
};

}  // namespace plat
