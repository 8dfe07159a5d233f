#include "engine/foundation/containers/QDBIntegerArray.h"

#include <algorithm>

namespace qdb {

TQDBIntegerArray::TQDBIntegerArray(std::int32_t size, std::int32_t DefaultAllocBy, std::int32_t MaximumAllocBy)
    : FGrowth(DefaultAllocBy, MaximumAllocBy) {
  SetSize(size);
}

void TQDBIntegerArray::SetSize(std::int32_t newSize) {
  const auto capacity = static_cast<std::int32_t>(FGrowth.NewCapacity(FAllocItemCount, FItemCount, newSize));
  if (capacity != FAllocItemCount) {
    Store(capacity);
    FAllocItemCount = capacity;
  }
  if (newSize > FItemCount) std::fill(FItems.get() + FItemCount, FItems.get() + newSize, 0);
  FItemCount = newSize;
}

// The rule grows a large array by a fixed step (at most MaxAllocBy items) at a time;
// moving all its items at each step would make appending quadratic in its length, so
// the storage grows by at least half of what it holds and is reallocated only when the
// capacity leaves it. Items past ItemCount are never read before SetSize zeroes them.
void TQDBIntegerArray::Store(std::int32_t Capacity) {
  if (Capacity > FStoredItemCount || Capacity < FStoredItemCount / 2 || Capacity == 0) {
    const std::int32_t stored = Capacity > FStoredItemCount ? std::max(Capacity, FStoredItemCount + FStoredItemCount / 2) : Capacity;
    std::unique_ptr<std::int32_t[]> items;
    if (stored > 0) {
      items = std::make_unique_for_overwrite<std::int32_t[]>(stored);
      std::copy_n(FItems.get(), std::min(FItemCount, Capacity), items.get());
    }
    FItems = std::move(items);
    FStoredItemCount = stored;
  }
}

void TQDBIntegerArray::Append(std::int32_t value) {
  SetSize(FItemCount + 1);
  FItems[FItemCount - 1] = value;
}

void TQDBIntegerArray::Insert(std::int32_t ItemNo, std::int32_t value) {
  if (ItemNo >= FItemCount) {
    Append(value);
    return;
  }
  SetSize(FItemCount + 1);
  std::copy_backward(FItems.get() + ItemNo, FItems.get() + FItemCount - 1, FItems.get() + FItemCount);
  FItems[ItemNo] = value;
}

void TQDBIntegerArray::Delete(std::int32_t ItemNo) {
  std::copy(FItems.get() + ItemNo + 1, FItems.get() + FItemCount, FItems.get() + ItemNo);
  SetSize(FItemCount - 1);
}

void TQDBIntegerArray::DeleteFirst(std::int32_t Count) noexcept {
  if (Count <= 0) return;
  std::copy(FItems.get() + Count, FItems.get() + FItemCount, FItems.get());
  FItemCount -= Count;
}

void TQDBIntegerArray::MoveTo(std::int32_t itemNo, std::int32_t newItemNo) {
  std::int32_t* items = FItems.get();
  if (itemNo == newItemNo) return;
  if (itemNo - newItemNo == 1 || newItemNo - itemNo == 1)
    std::swap(items[itemNo], items[newItemNo]);
  else if (newItemNo < itemNo)
    std::rotate(items + newItemNo, items + itemNo, items + itemNo + 1);
  else
    std::rotate(items + itemNo, items + itemNo + 1, items + newItemNo);
}

void TQDBIntegerArray::CopyTo(std::int32_t* Dest, std::int32_t start, std::int32_t count) const {
  if (FItemCount == 0) return;
  std::copy_n(FItems.get() + start, count, Dest);
}

std::int32_t TQDBIntegerArray::IndexOf(std::int32_t value) const {
  const std::int32_t* begin = FItems.get();
  const std::int32_t* end = begin + FItemCount;
  const std::int32_t* found = std::find(begin, end, value);
  return found == end ? -1 : static_cast<std::int32_t>(found - begin);
}

void TQDBIntegerArray::Assign(const TQDBIntegerArray& v) {
  if (&v == this) return;
  SetSize(v.FItemCount);
  std::copy_n(v.FItems.get(), v.FItemCount, FItems.get());
}

}  // namespace qdb
