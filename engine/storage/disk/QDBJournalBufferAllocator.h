#pragma once
// TQDBJournalBufferAllocator: the allocator of a rollback journal's stored bytes. A
// commit that overwrites thousands of pages keeps megabytes of originals, copied once
// into memory the system has just handed out: faulted in page by page of 4 KB, that
// costs more than the copy. A buffer of a huge page or more is mapped apart from the
// heap and marked for huge pages (plat::MapHugePageMemory), which faults it in by 2 MB
// at a time; a smaller one comes from the heap. New bytes are left as allocated, as
// TDefaultInitAllocator leaves them.

#include <cstddef>
#include <new>

#include "engine/foundation/memory/DefaultInitAllocator.h"
#include "platform/os/HugePageMemory.h"

namespace qdb {

template <class T>
class TQDBJournalBufferAllocator : public TDefaultInitAllocator<T> {
public:
  using value_type = T;
  template <class U>
  struct rebind {
    using other = TQDBJournalBufferAllocator<U>;
  };

  TQDBJournalBufferAllocator() = default;
  template <class U>
  TQDBJournalBufferAllocator(const TQDBJournalBufferAllocator<U>&) noexcept {}

  T* allocate(std::size_t Count) {
    if (!Mapped(Count)) return TDefaultInitAllocator<T>::allocate(Count);
    std::byte* memory = plat::MapHugePageMemory(Count * sizeof(T));
    if (memory == nullptr) throw std::bad_alloc();
    return reinterpret_cast<T*>(memory);
  }
  void deallocate(T* Memory, std::size_t Count) noexcept {
    if (!Mapped(Count)) return TDefaultInitAllocator<T>::deallocate(Memory, Count);
    plat::UnmapHugePageMemory(reinterpret_cast<std::byte*>(Memory), Count * sizeof(T));
  }

  template <class U>
  bool operator==(const TQDBJournalBufferAllocator<U>&) const noexcept {
    return true;
  }

private:
  static bool Mapped(std::size_t Count) { return Count * sizeof(T) >= plat::kHugePageBytes; }
};

}  // namespace qdb
