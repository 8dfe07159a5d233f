#pragma once
// TQDBSharedPageList: the clean pages a page cache shares between its sessions, found
// by page number through an open-addressing hash table and kept in order of last use
// on a list threaded through the pages themselves, so that a lookup, a use and an
// eviction each cost a constant number of steps whatever the cache holds. At most one
// page per number. The list does not own its pages.
//
// Streamed pages (TQDBPage::Streamed) keep the cold end of the order, before every
// other page, in order of last use among themselves: a use moves a streamed page to
// the newest place of that stretch, never above the other pages.

#include <cstdint>
#include <vector>

#include "engine/storage/cache/QDBPageList.h"

namespace qdb {

class TQDBSharedPageList : public TQDBPageList {
public:
  TQDBSharedPageList();

  std::int32_t Count() const override { return FCount; }
  TQDBPage* Find(std::int32_t PageNo) const override;

  // Adds a page whose number the list does not hold, as the most recently used (of the
  // streamed pages, when it is one).
  void Insert(TQDBPage* Page);
  // Takes a page of the list out of it, without freeing it; a streamed page stays one.
  void Remove(TQDBPage* Page);
  // Makes a page of the list the most recently used (of the streamed pages, when it
  // is one).
  void Touch(TQDBPage* Page);
  // Makes a page of the list a streamed one, the most recently used of them.
  void MarkStreamed(TQDBPage* Page);
  std::int32_t StreamedCount() const { return FStreamedCount; }
  // Sizes the table for Count pages at once, so that a commit that shares many pages
  // does not rehash the table at every doubling on the way.
  void Reserve(std::int32_t Count);
  // Forgets every page; the pages are not freed.
  void Clear();
  // How many times pages left the list (Remove, Clear). While it stays the same, every
  // page found in the list is still in it, at the same address: one who kept pointers
  // to pages may use them without looking each up again.
  std::uint64_t Removals() const { return FRemovals; }

  // The walk in order of last use: the least recently used page, then each more
  // recently used one; nil at the end.
  TQDBPage* LeastRecent() const { return FLeastRecent; }
  static TQDBPage* MoreRecent(const TQDBPage* Page);

private:
  struct TSlot {
    std::int32_t PageNo = 0;
    TQDBPage* Page = nullptr;  // nil: the slot is empty
  };

  std::size_t HomeSlot(std::int32_t PageNo) const;
  std::size_t NextSlot(std::size_t Slot) const { return (Slot + 1) & FMask; }
  // The slot holding PageNo, or the empty slot where it belongs.
  std::size_t SlotOf(std::int32_t PageNo) const;
  // Places every page again in a table of 2^Bits slots.
  void ResizeTable(int Bits);
  void PlaceInTable(std::int32_t PageNo, TQDBPage* Page);
  void RemoveFromTable(std::size_t Slot);
  void LinkMostRecent(TQDBPage* Page);
  // Links a streamed page as the newest of the streamed stretch.
  void LinkNewestStreamed(TQDBPage* Page);
  void Unlink(TQDBPage* Page);

  std::vector<TSlot> FSlots;
  std::size_t FMask = 0;
  int FBits = 0;
  std::int32_t FCount = 0;
  TQDBPage* FLeastRecent = nullptr;
  TQDBPage* FMostRecent = nullptr;
  // The most recently used streamed page, nil when there is none; the streamed pages
  // are it and every page less recent than it.
  TQDBPage* FNewestStreamed = nullptr;
  std::int32_t FStreamedCount = 0;
  std::uint64_t FRemovals = 0;
};

}  // namespace qdb
