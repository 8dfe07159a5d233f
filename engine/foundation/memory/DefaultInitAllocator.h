#pragma once
// TDefaultInitAllocator: the standard allocator, except that elements a container adds
// without a value (resize) are left as allocated instead of zeroed. For byte buffers
// whose new bytes are always written before they are read: the zeroing would be a
// pass over the memory for nothing.

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace qdb {

template <class T>
class TDefaultInitAllocator : public std::allocator<T> {
public:
  template <class U>
  struct rebind {
    using other = TDefaultInitAllocator<U>;
  };

  using std::allocator<T>::allocator;

  template <class U>
  void construct(U* Where) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(Where)) U;
  }
  template <class U, class... TArgs>
  void construct(U* Where, TArgs&&... Args) {
    std::allocator_traits<std::allocator<T>>::construct(static_cast<std::allocator<T>&>(*this), Where,
                                                        std::forward<TArgs>(Args)...);
  }
};

}  // namespace qdb
