#include "platform/os/HugePageMemory.h"

#include <sys/mman.h>

#include <cstdint>

namespace plat {

std::size_t WholeHugePages(std::size_t Bytes) { return (Bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes; }

// The mapping is made larger by one huge page, and what lies outside the boundaries is
// given back.
std::byte* MapHugePageMemory(std::size_t Bytes) {
  const std::size_t size = WholeHugePages(Bytes);
  const std::size_t mapped = size + kHugePageBytes;
  void* at = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) return nullptr;
  auto* start = static_cast<std::byte*>(at);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  std::byte* memory = start + (kHugePageBytes - address % kHugePageBytes) % kHugePageBytes;
  if (memory > start) munmap(start, std::size_t(memory - start));
  if (start + mapped > memory + size) munmap(memory + size, std::size_t(start + mapped - (memory + size)));
  // Only a hint: a system without huge pages faults the memory in by its own pages.
  (void)madvise(memory, size, MADV_HUGEPAGE);
  return memory;
}

void UnmapHugePageMemory(std::byte* Memory, std::size_t Bytes) { munmap(Memory, WholeHugePages(Bytes)); }

}  // namespace plat
