#include "engine/storage/cache/QDBSharedPageList.h"

#include <algorithm>

#include "engine/storage/cache/QDBPage.h"

namespace qdb {

namespace {

constexpr int kInitialTableBits = 6;
constexpr int kRunBits = 3;
constexpr std::uint32_t kRunPages = 1u << kRunBits;

}  // namespace

TQDBSharedPageList::TQDBSharedPageList() { ResizeTable(kInitialTableBits); }

// Page numbers come in runs that are used together (a table's records, a value's
// pages): the numbers of a run of kRunPages keep neighbouring slots, so that a scan
// finds them in the same cache lines. Fibonacci hashing spreads the runs over the
// whole table, where the low bits alone would pile runs a table's size apart onto
// the same slots.
std::size_t TQDBSharedPageList::HomeSlot(std::int32_t PageNo) const {
  const std::uint64_t run = std::uint32_t(PageNo) >> kRunBits;
  const std::size_t runSlot = std::size_t((run * 0x9E3779B97F4A7C15ull) >> (64 - FBits + kRunBits)) << kRunBits;
  return runSlot | (std::uint32_t(PageNo) & (kRunPages - 1));
}

std::size_t TQDBSharedPageList::SlotOf(std::int32_t PageNo) const {
  std::size_t slot = HomeSlot(PageNo);
  while (FSlots[slot].Page != nullptr && FSlots[slot].PageNo != PageNo) slot = NextSlot(slot);
  return slot;
}

TQDBPage* TQDBSharedPageList::Find(std::int32_t PageNo) const { return FSlots[SlotOf(PageNo)].Page; }

void TQDBSharedPageList::Insert(TQDBPage* Page) {
  if (std::size_t(FCount + 1) * 2 > FSlots.size()) ResizeTable(FBits + 1);
  PlaceInTable(Page->PageNo(), Page);
  ++FCount;
  if (Page->Streamed()) {
    ++FStreamedCount;
    LinkNewestStreamed(Page);
  } else {
    LinkMostRecent(Page);
  }
}

void TQDBSharedPageList::PlaceInTable(std::int32_t PageNo, TQDBPage* Page) {
  FSlots[SlotOf(PageNo)] = {PageNo, Page};
}

// The table is kept at most half full, so that probe runs stay short.
void TQDBSharedPageList::Reserve(std::int32_t Count) {
  int bits = FBits;
  while ((std::size_t(1) << bits) < std::size_t(std::max(Count, 0)) * 2) ++bits;
  if (bits > FBits) ResizeTable(bits);
}

void TQDBSharedPageList::ResizeTable(int Bits) {
  std::vector<TSlot> old(std::size_t(1) << Bits);
  old.swap(FSlots);
  FMask = FSlots.size() - 1;
  FBits = Bits;
  for (const TSlot& slot : old)
    if (slot.Page != nullptr) PlaceInTable(slot.PageNo, slot.Page);
}

void TQDBSharedPageList::Remove(TQDBPage* Page) {
  RemoveFromTable(SlotOf(Page->PageNo()));
  --FCount;
  ++FRemovals;
  if (Page->Streamed()) --FStreamedCount;
  Unlink(Page);
}

// Deletion by backward shift: each later entry of the probe run that may move into
// the emptied slot moves there, so that no lookup stops early at a hole and no
// tombstones pile up.
void TQDBSharedPageList::RemoveFromTable(std::size_t Slot) {
  std::size_t hole = Slot;
  for (std::size_t next = NextSlot(hole); FSlots[next].Page != nullptr; next = NextSlot(next)) {
    const std::size_t home = HomeSlot(FSlots[next].PageNo);
    // The entry may move back only when its home does not lie in (hole, next].
    const bool homeInRun = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
    if (homeInRun) continue;
    FSlots[hole] = FSlots[next];
    hole = next;
  }
  FSlots[hole] = {};
}

void TQDBSharedPageList::Touch(TQDBPage* Page) {
  if (Page == (Page->Streamed() ? FNewestStreamed : FMostRecent)) return;
  Unlink(Page);
  if (Page->Streamed())
    LinkNewestStreamed(Page);
  else
    LinkMostRecent(Page);
}

void TQDBSharedPageList::MarkStreamed(TQDBPage* Page) {
  if (!Page->Streamed()) {
    Unlink(Page);
    Page->FStreamed = true;
    ++FStreamedCount;
    LinkNewestStreamed(Page);
  } else {
    Touch(Page);
  }
}

void TQDBSharedPageList::Clear() {
  for (TQDBPage* page = FLeastRecent; page != nullptr;) {
    TQDBPage* next = page->FMoreRecent;
    page->FLessRecent = page->FMoreRecent = nullptr;
    page = next;
  }
  FSlots.assign(FSlots.size(), TSlot{});
  FCount = 0;
  ++FRemovals;
  FStreamedCount = 0;
  FLeastRecent = FMostRecent = FNewestStreamed = nullptr;
}

TQDBPage* TQDBSharedPageList::MoreRecent(const TQDBPage* Page) { return Page->FMoreRecent; }

void TQDBSharedPageList::LinkMostRecent(TQDBPage* Page) {
  Page->FLessRecent = FMostRecent;
  Page->FMoreRecent = nullptr;
  (FMostRecent != nullptr ? FMostRecent->FMoreRecent : FLeastRecent) = Page;
  FMostRecent = Page;
}

void TQDBSharedPageList::LinkNewestStreamed(TQDBPage* Page) {
  TQDBPage* next = FNewestStreamed != nullptr ? FNewestStreamed->FMoreRecent : FLeastRecent;
  Page->FLessRecent = FNewestStreamed;
  Page->FMoreRecent = next;
  (FNewestStreamed != nullptr ? FNewestStreamed->FMoreRecent : FLeastRecent) = Page;
  (next != nullptr ? next->FLessRecent : FMostRecent) = Page;
  FNewestStreamed = Page;
}

void TQDBSharedPageList::Unlink(TQDBPage* Page) {
  if (Page == FNewestStreamed) FNewestStreamed = Page->FLessRecent;
  (Page->FLessRecent != nullptr ? Page->FLessRecent->FMoreRecent : FLeastRecent) = Page->FMoreRecent;
  (Page->FMoreRecent != nullptr ? Page->FMoreRecent->FLessRecent : FMostRecent) = Page->FLessRecent;
  Page->FLessRecent = Page->FMoreRecent = nullptr;
}

}  // namespace qdb
