#pragma once
// TQDBSortedPageList: pages sorted by page number, at most one per number, each with
// a use stamp for least-recently-used trimming. Lookups are binary searches; the
// arrays grow by steps that double up to 10000 entries. The pages are also kept in
// stamp order, so that the walk by stamps takes one step per page rather than a pass
// over the list. The list does not own its pages.

#include <cstdint>
#include <map>
#include <vector>

#include "engine/foundation/containers/QDBGrowthRule.h"

namespace qdb {

class TQDBPage;

struct TQDBPageElement {
  TQDBPage* Page = nullptr;
  std::int64_t LRUCount = 0;  // the page's use stamp
};

class TQDBSortedPageList {
public:
  explicit TQDBSortedPageList(std::int32_t size = 0);

  std::int32_t Count() const { return ItemCount; }
  // The page at a position, in ascending page number.
  TQDBPage* Items(std::int32_t Index) const { return ValueItems[Index].Page; }

  // The page with that number, or nil.
  TQDBPage* Find(std::int32_t key) const;
  // Inserts a page whose number the list does not hold, with the next stamp.
  void Insert(TQDBPage* Page);
  // Removes the entry without freeing its page: 20165 on an empty list, 20166 for a
  // number the list does not hold.
  void Delete(std::int32_t PageNo);
  // Removes, in one pass, the entries whose page Remove answers true for.
  template <class Predicate>
  void DeleteIf(Predicate Remove) {
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < ItemCount; ++i) {
      if (Remove(static_cast<const TQDBPage*>(ValueItems[i].Page))) {
        ByStamp.erase(ValueItems[i].LRUCount);
        continue;
      }
      KeyItems[kept] = KeyItems[i];
      ValueItems[kept++] = ValueItems[i];
    }
    ItemCount = kept;  // the allocation stays, as an emptied list keeps it
  }
  // Forgets every entry; the pages are not freed and the allocation stays.
  void Clear() {
    ItemCount = 0;
    ByStamp.clear();
  }
  // Gives the page's entry the next stamp; 20167 for a page not in the list.
  void UpdateLRU(const TQDBPage* Page);

  // The walk in stamp order: the page with the smallest stamp, then each next one;
  // nil at the end.
  TQDBPage* FirstByLRU();
  TQDBPage* NextByLRU();

  void SetSize(std::int32_t newSize);

private:
  // The index of PageNo when present, else where it belongs.
  std::int32_t Position(std::int32_t PageNo, bool& Found) const;
  // Sets the count of entries, growing the arrays by the growth rule.
  void Resize(std::int32_t newSize);
  // The page with the smallest stamp above Above.
  TQDBPage* SmallestStampAbove(std::int64_t Above);
  void Stamp(TQDBPageElement& Element, TQDBPage* Page);

  std::vector<std::int32_t> KeyItems;
  std::int32_t ItemCount = 0;
  std::int32_t AllocItemCount = 0;
  TQDBGrowthRule FGrowth{1000, 10000};
  std::int64_t LRUCount = 0;
  std::int64_t LRULastFound = 0;
  std::vector<TQDBPageElement> ValueItems;
  // The pages by their stamps, which are unique.
  std::map<std::int64_t, TQDBPage*> ByStamp;
};

}  // namespace qdb
