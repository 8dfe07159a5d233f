#pragma once
// THeapBuffer: owns one block of the general heap of the process (malloc, realloc,
// free), not of the engine memory manager. Buffer compression hands its output out
// in such blocks.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace qdb {

class THeapBuffer {
public:
  THeapBuffer() = default;
  THeapBuffer(THeapBuffer&& Other) noexcept : FData(std::exchange(Other.FData, nullptr)) {}
  THeapBuffer& operator=(THeapBuffer&& Other) noexcept {
    std::swap(FData, Other.FData);
    return *this;
  }
  ~THeapBuffer() { std::free(FData); }

  // A block of Size bytes (1 and up), raising std::bad_alloc when the heap has none.
  static THeapBuffer Allocate(std::size_t Size) { return THeapBuffer(Checked(std::malloc(Size))); }
  static THeapBuffer AllocateZeroed(std::size_t Size) { return THeapBuffer(Checked(std::calloc(Size, 1))); }

  // Moves the content to a block of Size bytes (the bytes added are not cleared); a
  // Size of 0 releases the block. On failure the old block stays.
  void Resize(std::size_t Size) {
    if (Size == 0) return Reset();
    FData = static_cast<std::uint8_t*>(Checked(std::realloc(FData, Size)));
  }
  void Reset() {
    std::free(FData);
    FData = nullptr;
  }

  std::uint8_t* Data() const { return FData; }
  explicit operator bool() const { return FData != nullptr; }

private:
  explicit THeapBuffer(void* Data) : FData(static_cast<std::uint8_t*>(Data)) {}
  static void* Checked(void* Data) {
    if (!Data) throw std::bad_alloc();
    return Data;
  }

  std::uint8_t* FData = nullptr;
};

}  // namespace qdb
