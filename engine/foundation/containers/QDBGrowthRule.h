#pragma once
// TQDBGrowthRule: how a growable engine array chooses its capacity.
//
// Growing, the step doubles up to its cap and the capacity grows by the step, or to
// exactly the new size when the step is not enough. Shrinking releases storage only
// when the slack would exceed a threshold, which itself doubles up to the cap each
// time it is passed. So an array created with step 10 and cap 100 grows by 20, 40, 80,
// then 100 items at a time, and a long run of appends reallocates rarely.

#include <algorithm>
#include <cstdint>

namespace qdb {

class TQDBGrowthRule {
public:
  TQDBGrowthRule(std::int64_t DefaultAllocBy, std::int64_t MaximumAllocBy)
      : FAllocBy(DefaultAllocBy), FDeAllocBy(DefaultAllocBy), FMaxAllocBy(MaximumAllocBy) {}

  // The capacity for NewSize items of an array that holds Count items in Capacity;
  // 0 for a NewSize of 0.
  std::int64_t NewCapacity(std::int64_t Capacity, std::int64_t Count, std::int64_t NewSize) {
    if (NewSize == 0) return 0;
    if (NewSize > Capacity) {
      FAllocBy = Doubled(FAllocBy);
      return std::max(Capacity + FAllocBy, NewSize);
    }
    if (NewSize < Count && Capacity - NewSize > FDeAllocBy) {
      FDeAllocBy = Doubled(FDeAllocBy);
      return NewSize;
    }
    return Capacity;
  }

  std::int64_t AllocBy() const { return FAllocBy; }
  std::int64_t deAllocBy() const { return FDeAllocBy; }
  std::int64_t MaxAllocBy() const { return FMaxAllocBy; }

private:
  std::int64_t Doubled(std::int64_t Step) const { return Step >= FMaxAllocBy - Step ? FMaxAllocBy : Step * 2; }

  std::int64_t FAllocBy;
  std::int64_t FDeAllocBy;
  std::int64_t FMaxAllocBy;
};

}  // namespace qdb
