#include "engine/storage/cache/QDBSortedPageList.h"

#include <algorithm>
#include <limits>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/cache/QDBPage.h"

namespace qdb {

TQDBSortedPageList::TQDBSortedPageList(std::int32_t size) { SetSize(size); }

std::int32_t TQDBSortedPageList::Position(std::int32_t PageNo, bool& Found) const {
  const auto end = KeyItems.begin() + ItemCount;
  const auto at = std::lower_bound(KeyItems.begin(), end, PageNo);
  Found = at != end && *at == PageNo;
  return static_cast<std::int32_t>(at - KeyItems.begin());
}

TQDBPage* TQDBSortedPageList::Find(std::int32_t key) const {
  bool found = false;
  const std::int32_t index = Position(key, found);
  return found ? ValueItems[index].Page : nullptr;
}

void TQDBSortedPageList::Insert(TQDBPage* Page) {
  bool found = false;
  const std::int32_t index = Position(Page->PageNo(), found);
  SetSize(ItemCount + 1);
  std::move_backward(KeyItems.begin() + index, KeyItems.begin() + ItemCount - 1, KeyItems.begin() + ItemCount);
  std::move_backward(ValueItems.begin() + index, ValueItems.begin() + ItemCount - 1, ValueItems.begin() + ItemCount);
  KeyItems[index] = Page->PageNo();
  ValueItems[index] = {Page, ++LRUCount};
}

void TQDBSortedPageList::Delete(std::int32_t PageNo) {
  if (ItemCount == 0) throw EQDBException(20165, "TSortedPageList.Delete - no elements in array!");
  bool found = false;
  const std::int32_t index = Position(PageNo, found);
  if (!found)
    throw EQDBException(20166, "TSortedPageList.Delete - element not found, key = %d, itemCount = %d",
                        {PageNo, ItemCount});
  std::move(KeyItems.begin() + index + 1, KeyItems.begin() + ItemCount, KeyItems.begin() + index);
  std::move(ValueItems.begin() + index + 1, ValueItems.begin() + ItemCount, ValueItems.begin() + index);
  // An emptied list keeps its allocation, as Clear does: a session's dirty list
  // empties at every commit, and freeing it there made the next change allocate and
  // zero the whole grown array again.
  if (ItemCount == 1)
    ItemCount = 0;
  else
    SetSize(ItemCount - 1);
}

void TQDBSortedPageList::UpdateLRU(const TQDBPage* Page) {
  bool found = false;
  const std::int32_t index = Position(Page->PageNo(), found);
  if (!found || ValueItems[index].Page != Page) throw EQDBException(20167, "Page not found");
  ValueItems[index].LRUCount = ++LRUCount;
}

TQDBPage* TQDBSortedPageList::SmallestStampAbove(std::int64_t Above) {
  const TQDBPageElement* best = nullptr;
  for (std::int32_t i = 0; i < ItemCount; ++i) {
    const TQDBPageElement& e = ValueItems[i];
    if (e.LRUCount > Above && (best == nullptr || e.LRUCount < best->LRUCount)) best = &e;
  }
  if (best == nullptr) return nullptr;
  LRULastFound = best->LRUCount;
  return best->Page;
}

TQDBPage* TQDBSortedPageList::FirstByLRU() { return SmallestStampAbove(std::numeric_limits<std::int64_t>::min()); }

TQDBPage* TQDBSortedPageList::NextByLRU() { return SmallestStampAbove(LRULastFound); }

void TQDBSortedPageList::SetSize(std::int32_t newSize) {
  const auto capacity = static_cast<std::int32_t>(FGrowth.NewCapacity(AllocItemCount, ItemCount, newSize));
  if (capacity != AllocItemCount) {
    const bool shrinking = capacity < AllocItemCount;
    AllocItemCount = capacity;
    KeyItems.resize(capacity);
    ValueItems.resize(capacity);
    if (shrinking) {
      KeyItems.shrink_to_fit();
      ValueItems.shrink_to_fit();
    }
  }
  ItemCount = newSize;
}

}  // namespace qdb
