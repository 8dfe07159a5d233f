/*
 * Answers by linear search over the held ranges: overlap needs one shared byte, while finding and
 * removing need the same offset and count.
 */
#include "platform/os/ByteLockTable.h"

#include <algorithm>

namespace plat {

bool TByteLockTable::Overlaps(std::int64_t Offset, std::int64_t Count) const {
  return std::any_of(FRanges.begin(), FRanges.end(), [&](const TByteRange& r) { return r.Overlaps(Offset, Count); });
}

bool TByteLockTable::Holds(std::int64_t Offset, std::int64_t Count) const {
  return std::find(FRanges.begin(), FRanges.end(), TByteRange{Offset, Count}) != FRanges.end();
}

void TByteLockTable::Remove(std::int64_t Offset, std::int64_t Count) {
  const auto it = std::find(FRanges.begin(), FRanges.end(), TByteRange{Offset, Count});
  // A range that is not held leaves the table unchanged.
  if (it != FRanges.end()) FRanges.erase(it);
}

}  // namespace plat
