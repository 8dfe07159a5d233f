/*
 * Keeps page numbers and page pointers in two parallel arrays, sorted by number, where one index
 * describes the same page in both. Find, Insert and Delete get their index from one binary search,
 * and the last two then shift the tail of both arrays by one place. The arrays are as long as the
 * allocated capacity, so only their first ItemCount entries are valid.
 */
#include "engine/storage/cache/QDBSortedPageList.h"

#include <algorithm>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/cache/QDBPage.h"

namespace qdb {

TQDBSortedPageList::TQDBSortedPageList(std::int32_t size) { SetSize(size); }

std::int32_t TQDBSortedPageList::Position(std::int32_t PageNo, bool& Found) const {
  const auto end = KeyItems.begin() + ItemCount;
  const auto at = std::lower_bound(KeyItems.begin(), end, PageNo);
  // In 3, 7, 9 a search for 5 gives index 1, not found; 10 gives 3, the end, which must not be
  // read.
  Found = at != end && *at == PageNo;
  return static_cast<std::int32_t>(at - KeyItems.begin());
}

TQDBPage* TQDBSortedPageList::Find(std::int32_t key) const {
  bool found = false;
  const std::int32_t index = Position(key, found);
  return found ? ValueItems[index] : nullptr;
}

void TQDBSortedPageList::Insert(TQDBPage* Page) {
  bool found = false;
  const std::int32_t index = Position(Page->PageNo(), found);
  // Comes after the search: it raises ItemCount, and Position would then take in an entry not yet
  // set.
  Resize(ItemCount + 1);
  // Putting 5 into 3, 7, 9 moves entries 1 and 2 to 2 and 3, the last one first so that none is
  // overwritten.
  std::move_backward(KeyItems.begin() + index, KeyItems.begin() + ItemCount - 1, KeyItems.begin() + ItemCount);
  std::move_backward(ValueItems.begin() + index, ValueItems.begin() + ItemCount - 1, ValueItems.begin() + ItemCount);
  KeyItems[index] = Page->PageNo();
  ValueItems[index] = Page;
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
    Resize(ItemCount - 1);
}

// Entries a growth adds hold no page until they are set.
void TQDBSortedPageList::SetSize(std::int32_t newSize) {
  // Resize overwrites ItemCount, and the added entries may hold leftovers of removed ones.
  const std::int32_t count = ItemCount;
  Resize(newSize);
  if (newSize > count) {
    std::fill(KeyItems.begin() + count, KeyItems.begin() + newSize, 0);
    std::fill(ValueItems.begin() + count, ValueItems.begin() + newSize, nullptr);
  }
}

void TQDBSortedPageList::Resize(std::int32_t newSize) {
  const auto capacity = static_cast<std::int32_t>(FGrowth.NewCapacity(AllocItemCount, ItemCount, newSize));
  if (capacity != AllocItemCount) {
    const bool shrinking = capacity < AllocItemCount;
    AllocItemCount = capacity;
    KeyItems.resize(capacity);
    ValueItems.resize(capacity);
    // A vector made smaller by resize keeps its memory until asked to release it.
    if (shrinking) {
      KeyItems.shrink_to_fit();
      ValueItems.shrink_to_fit();
    }
  }
  ItemCount = newSize;
}

}  // namespace qdb
