#pragma once
// Memory mapped from the system apart from the heap, on a huge page's boundary and
// marked for huge pages. Memory the system has just handed out is faulted in and
// zeroed on first use, by default page by page of 4 KB; a large array that is filled
// once and dropped (the entries of a sort, a cache's slab) pays for that more than for
// its own work. Marked for huge pages, it is faulted in by 2 MB at a time where the
// system allows it, and by its own pages where not; the contents are the same.

#include <cstddef>

namespace plat {

constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// Bytes rounded up to whole huge pages.
std::size_t WholeHugePages(std::size_t Bytes);

// WholeHugePages(Bytes) of zeroed memory; nil when the system has no memory.
std::byte* MapHugePageMemory(std::size_t Bytes);
// A mapping MapHugePageMemory made for Bytes.
void UnmapHugePageMemory(std::byte* Memory, std::size_t Bytes);

}  // namespace plat
