#pragma once
// HugePageAllocator: an allocator for large arrays that are filled once and dropped: a
// block of kBlockMinBytes or more (one the heap would map anew from the system, and
// drop again, each time) comes from the process's HugePageBlocks, a smaller one from
// the heap. Elements are default-initialised, so a resize leaves plain numbers and
// pointers unset for the caller to fill, instead of zeroing them first.

#include <cstddef>
#include <new>
#include <utility>

#include "platform/os/HugePageBlocks.h"

namespace plat {

template <class T>
class HugePageAllocator {
public:
  using value_type = T;

  static constexpr std::size_t kBlockMinBytes = std::size_t(128) << 10;

  HugePageAllocator() = default;
  template <class U>
  HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

  T* allocate(std::size_t Count) {
    const std::size_t bytes = Count * sizeof(T);
    if (bytes < kBlockMinBytes) return static_cast<T*>(::operator new(bytes));
    std::byte* block = HugePageBlocks::Process().Take(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return reinterpret_cast<T*>(block);
  }
  void deallocate(T* Block, std::size_t Count) noexcept {
    if (Count * sizeof(T) < kBlockMinBytes)
      ::operator delete(Block);
    else
      HugePageBlocks::Process().Give(reinterpret_cast<std::byte*>(Block));
  }

  template <class U>
  void construct(U* At) noexcept(noexcept(::new (static_cast<void*>(At)) U)) {
    ::new (static_cast<void*>(At)) U;
  }
  template <class U, class... Args>
  void construct(U* At, Args&&... Arguments) {
    ::new (static_cast<void*>(At)) U(std::forward<Args>(Arguments)...);
  }

  template <class U>
  bool operator==(const HugePageAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace plat
