#pragma once
// TQDBMemoryBlock: owns one block of the engine memory manager, or none, and releases
// it when it goes.

#include <cstdint>
#include <utility>

#include "engine/foundation/memory/QDBMemoryManager.h"

namespace qdb {

class TQDBMemoryBlock {
public:
  TQDBMemoryBlock() = default;
  // A zeroed block of Size bytes; none for a Size of 0.
  explicit TQDBMemoryBlock(std::int64_t Size) : FData(Size == 0 ? nullptr : MemoryManager.AllocMem(Size)) {}
  // A block of Size bytes left as allocated, for a caller that writes every byte of it
  // before anything reads it; none for a Size of 0.
  static TQDBMemoryBlock ForOverwrite(std::int64_t Size) {
    TQDBMemoryBlock block;
    if (Size != 0) block.FData = MemoryManager.GetMem(Size);
    return block;
  }
  // Takes over Data, a block of the memory manager (or nil).
  static TQDBMemoryBlock Adopt(void* Data) {
    TQDBMemoryBlock block;
    block.FData = Data;
    return block;
  }
  TQDBMemoryBlock(TQDBMemoryBlock&& Other) noexcept : FData(std::exchange(Other.FData, nullptr)) {}
  TQDBMemoryBlock& operator=(TQDBMemoryBlock&& Other) noexcept {
    std::swap(FData, Other.FData);
    return *this;
  }
  ~TQDBMemoryBlock() { ReleaseQuietly(); }

  std::uint8_t* Data() const { return static_cast<std::uint8_t*>(FData); }

  // Hands the block to the caller, who releases it through the memory manager.
  void* Detach() { return std::exchange(FData, nullptr); }

  // Moves the contents to a block of Size bytes, the added bytes zeroed; a Size of 0
  // releases the block.
  void Resize(std::int64_t Size) {
    if (Size == 0)
      Release();
    else if (FData == nullptr)
      FData = MemoryManager.AllocMem(Size);
    else
      MemoryManager.ReallocMemAndClearTail(FData, Size);
  }

  // Moves the contents to a block of Size bytes (Size above 0), the added bytes left
  // as allocated, for a caller that writes them before anything reads them.
  void ResizeForOverwrite(std::int64_t Size) {
    if (FData == nullptr)
      FData = MemoryManager.GetMem(Size);
    else
      MemoryManager.ReallocMem(FData, Size, false);
  }

  // Releases the block, raising when it was written past its end.
  void Release() {
    if (FData != nullptr) MemoryManager.FreeAndNillMem(FData);
  }

private:
  // The block is released even when damaged; a destructor has no way to report that.
  void ReleaseQuietly() noexcept {
    try {
      Release();
    } catch (...) {
    }
  }

  void* FData = nullptr;
};

}  // namespace qdb
