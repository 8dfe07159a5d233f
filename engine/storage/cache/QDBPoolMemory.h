#pragma once
// What the pools of page memory (frames, page objects) share: the alignment of what they
// hand out, and what they tell AddressSanitizer: memory a pool holds, not handed out,
// is poisoned, so that a write into a given-back frame or object is caught as with a
// heap block (nothing without the sanitizer).

#include <cstddef>

#include "engine/foundation/memory/AddressSanitizer.h"

namespace qdb {

// What a pool hands out is aligned for any field.
inline constexpr std::size_t kPoolAlignment = alignof(std::max_align_t);

inline constexpr std::size_t RoundUpTo(std::size_t Size, std::size_t Unit) { return (Size + Unit - 1) / Unit * Unit; }

#ifdef QDB_ASAN
inline constexpr bool kPoolPoisoning = true;
#else
inline constexpr bool kPoolPoisoning = false;
#endif

inline void PoisonPoolMemory(void* At, std::size_t Count) {
#ifdef QDB_ASAN
  ASAN_POISON_MEMORY_REGION(At, Count);
#else
  (void)At, (void)Count;
#endif
}

inline void UnpoisonPoolMemory(void* At, std::size_t Count) {
#ifdef QDB_ASAN
  ASAN_UNPOISON_MEMORY_REGION(At, Count);
#else
  (void)At, (void)Count;
#endif
}

}  // namespace qdb
