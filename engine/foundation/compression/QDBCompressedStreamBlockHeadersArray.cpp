/*
 * Resizes the array of block headers and their positions, asking the growth rule for a capacity
 * and moving the entries when it changes; an append is a resize by one followed by a store.
 */
#include "engine/foundation/compression/QDBCompressedStreamBlockHeadersArray.h"

#include <algorithm>

namespace qdb {

void TQDBCompressedStreamBlockHeadersArray::SetSize(std::int64_t NewSize) {
  const std::int64_t capacity = FGrowth.NewCapacity(FAllocItemCount, FItemCount, NewSize);
  if (capacity != FAllocItemCount) {
    std::unique_ptr<TEntry[]> entries;
    if (capacity > 0) {
      entries = std::make_unique<TEntry[]>(capacity);
      std::copy_n(FEntries.get(), std::min(FItemCount, capacity), entries.get());
    }
    FEntries = std::move(entries);
    FAllocItemCount = capacity;
  }
  // Slots within the capacity may still hold headers from before a cut, so those between the old
  // and the new count are reset; on a shrink the range is empty.
  std::fill(FEntries.get() + std::min(FItemCount, NewSize), FEntries.get() + NewSize, TEntry{});
  FItemCount = NewSize;
}

void TQDBCompressedStreamBlockHeadersArray::AppendItem(const TQDBCompressedStreamBlockHeader& Value, std::int64_t Pos) {
  SetSize(FItemCount + 1);
  SetItem(FItemCount - 1, Value, Pos);
}

void TQDBCompressedStreamBlockHeadersArray::SetItem(std::int64_t Index, const TQDBCompressedStreamBlockHeader& Value,
                                                     std::int64_t Pos) {
  FEntries[Index] = {Value, Pos};
}

}  // namespace qdb
