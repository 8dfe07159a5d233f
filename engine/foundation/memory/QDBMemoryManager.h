#pragma once
// TQDBMemoryManager: the one allocator of engine buffers.
//
// Every block carries a header with its size and a head guard right before the data,
// and a tail guard right after it, so that a foreign pointer, a second release and a
// write past the end are caught when the block is released, resized or measured. The
// manager keeps a running total of the bytes handed out and can refuse allocations
// beyond an optional limit.

#include <atomic>
#include <cstdint>

namespace qdb {

class TQDBMemoryManager {
public:
  TQDBMemoryManager() = default;
  explicit TQDBMemoryManager(std::int64_t MaxMemorySize) : FMaxMemorySize(MaxMemorySize) {}
  TQDBMemoryManager(const TQDBMemoryManager&) = delete;
  TQDBMemoryManager& operator=(const TQDBMemoryManager&) = delete;

  // A new block of BufferSize bytes (1 and up), its data not initialised; the data is
  // aligned for any field.
  void* GetMem(std::int64_t BufferSize);
  // GetMem with the data set to zero.
  void* AllocMem(std::int64_t BufferSize);

  // Releases the block and sets Buffer to nil, also when the block was damaged past its
  // end (30137 follows the release).
  void FreeAndNillMem(void*& Buffer);
  template <class T>
  void FreeAndNillMem(T*& Buffer) {
    void* p = Buffer;
    WriteBack<T> back{Buffer, p};
    FreeAndNillMem(p);
  }
  void FreeMem(void* Buffer) { FreeAndNillMem(Buffer); }

  // Moves the data to a new block of BufferSize bytes; with ClearTail the bytes past
  // the old size are zero. On failure Buffer is nil only if its old block was damaged
  // past its end (and has been released).
  void ReallocMem(void*& Buffer, std::int64_t BufferSize, bool ClearTail);
  template <class T>
  void ReallocMem(T*& Buffer, std::int64_t BufferSize, bool ClearTail) {
    void* p = Buffer;
    WriteBack<T> back{Buffer, p};
    ReallocMem(p, BufferSize, ClearTail);
  }
  template <class T>
  void ReallocMemAndClearTail(T*& Buffer, std::int64_t BufferSize) {
    ReallocMem(Buffer, BufferSize, true);
  }

  // The data size of a block; 0 for nil.
  std::int64_t GetMemoryBufferSize(const void* Buffer) const;

  // Free physical memory of the machine, capped by the limit when there is one.
  std::int64_t GetFreeMemorySize();

  std::int64_t MaxMemorySize() const { return FMaxMemorySize; }
  std::int64_t TotalMemAllocated() const;

private:
  // Copies the working pointer back to a typed caller variable on every path.
  template <class T>
  struct WriteBack {
    T*& Target;
    void*& Source;
    ~WriteBack() { Target = static_cast<T*>(Source); }
  };

  void ReserveBytes(std::int64_t BufferSize);
  void ReleaseBytes(std::int64_t BufferSize);

  // The running total. Without a limit it is kept in per-thread slots, each written
  // by one thread only, so that allocating costs no locked instruction; the total is
  // their sum. With a limit, every change goes through slot 0 with one atomic step.
  static constexpr int kTotalSlots = 64;
  struct alignas(64) TotalSlot {
    std::atomic<std::int64_t> Bytes{0};
  };
  void AddToTotal(std::int64_t Delta);

  const std::int64_t FMaxMemorySize = 0;
  TotalSlot FTotalMemAllocated[kTotalSlots];
  std::atomic<std::int64_t> FFreeSystemMemorySize{0};
};

// The process-wide manager through which the engine allocates its buffers.
extern TQDBMemoryManager MemoryManager;

// Copies Count bytes; the areas may overlap. Nothing is copied for Count <= 0.
void SafeMove(const void* Source, void* Dest, std::int64_t Count);

}  // namespace qdb
