#pragma once
// A zero-filled scratch buffer for one field value. Values up to 64 bytes stay on the
// stack, so that reading a number or a short text allocates nothing.

#include <array>
#include <cstdint>
#include <memory>

namespace plat {

class TFieldBuffer {
public:
  explicit TFieldBuffer(std::size_t Size) : FSize(Size) {
    // Zeroing the whole inline array is a few fixed stores, cheaper than a sized call.
    if (Size > FInline.size()) FHeap = std::make_unique<std::uint8_t[]>(Size);  // value-initialised: zeros
    else FInline.fill(0);
  }
  TFieldBuffer(const TFieldBuffer&) = delete;
  TFieldBuffer& operator=(const TFieldBuffer&) = delete;

  std::uint8_t* Data() { return FHeap ? FHeap.get() : FInline.data(); }
  std::size_t Size() const { return FSize; }

private:
  std::size_t FSize;
  std::array<std::uint8_t, 64> FInline;
  std::unique_ptr<std::uint8_t[]> FHeap;
};

}  // namespace plat
