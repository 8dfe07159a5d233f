#pragma once
// TQDBSortedPageList: pages sorted by page number, at most one per number: a session's
// uncommitted pages, which its commit writes in that order. Lookups are binary
// searches; the arrays grow by steps that double up to 10000 entries. The list does
// not own its pages. A transaction that adds many pages grows the arrays past what the
// heap maps afresh each time: they are held in the process's huge-page blocks
// (HugePageAllocator.h), whose memory the next list that grows takes again, and their
// new entries are not cleared before they are set.

#include <cstdint>
#include <vector>

#include "engine/foundation/containers/QDBGrowthRule.h"
#include "engine/storage/cache/QDBPageList.h"
#include "platform/os/HugePageAllocator.h"

namespace qdb {

class TQDBPage;

class TQDBSortedPageList : public TQDBPageList {
public:
  explicit TQDBSortedPageList(std::int32_t size = 0);

  std::int32_t Count() const override { return ItemCount; }
  // The page at a position, in ascending page number.
  TQDBPage* Items(std::int32_t Index) const { return ValueItems[Index]; }

  // The page with that number, or nil.
  TQDBPage* Find(std::int32_t key) const override;
  // Inserts a page whose number the list does not hold.
  void Insert(TQDBPage* Page);
  // Removes the entry without freeing its page: 20165 on an empty list, 20166 for a
  // number the list does not hold.
  void Delete(std::int32_t PageNo);
  // Removes, in one pass, the entries whose page Remove answers true for.
  template <class Predicate>
  void DeleteIf(Predicate Remove) {
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < ItemCount; ++i) {
      if (Remove(static_cast<const TQDBPage*>(ValueItems[i]))) continue;
      KeyItems[kept] = KeyItems[i];
      ValueItems[kept++] = ValueItems[i];
    }
    ItemCount = kept;  // the allocation stays, as an emptied list keeps it
  }
  // Forgets every entry; the pages are not freed and the allocation stays.
  void Clear() { ItemCount = 0; }

  void SetSize(std::int32_t newSize);

private:
  // The index of PageNo when present, else where it belongs.
  std::int32_t Position(std::int32_t PageNo, bool& Found) const;
  // Sets the count of entries, growing the arrays by the growth rule.
  void Resize(std::int32_t newSize);

  template <class T>
  using TEntries = std::vector<T, plat::HugePageAllocator<T>>;

  TEntries<std::int32_t> KeyItems;
  std::int32_t ItemCount = 0;
  std::int32_t AllocItemCount = 0;
  TQDBGrowthRule FGrowth{1000, 10000};
  TEntries<TQDBPage*> ValueItems;
};

}  // namespace qdb
