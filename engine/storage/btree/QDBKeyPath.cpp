/*
 * Holds the way from a B-tree's root to one entry, an item of page, entry and entry count for each
 * level, ending at the leaf. From these items alone it orders two entries, estimates how far into
 * the index an entry lies, and turns a path into a single number and back. Paths grow level by
 * level through AddItem, up to 32 levels.
 */
#include "engine/storage/btree/QDBKeyPath.h"

#include <algorithm>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"

namespace qdb {

namespace {

[[noreturn]] void RaiseTooDeep() {
  throw EQDBException(OwnErrorCode::IndexTreeTooDeep, "Index error: the tree is deeper than 32 levels");
}

}  // namespace

// Only Count items are copied; what lies beyond them is stale and must not be read.
void TQDBKeyPath::Assign(const TQDBKeyPath& Source) {
  Count = Source.Count;
  ItemNo = Source.ItemNo;
  PositionType = Source.PositionType;
  IndexState = Source.IndexState;
  std::copy_n(Source.FItems.begin(), Count, FItems.begin());
}

void TQDBKeyPath::AddItem(std::int32_t aPageNo, std::int32_t aEntryNo, std::int32_t aEntryCount) {
  if (ItemNo >= kMaxLevels) RaiseTooDeep();
  FItems[ItemNo] = {aPageNo, aEntryNo, aEntryCount};
  ++ItemNo;
  ++Count;
}

bool TQDBKeyPath::PageExists(std::int32_t aPageNo) const {
  return std::any_of(FItems.begin(), FItems.begin() + Count,
                     [aPageNo](const TQDBKeyPathItem& Item) { return Item.PageNo == aPageNo; });
}

// Both paths must come from the same tree. The highest level that differs decides: entries 2,5
// come before 3,0.
int TQDBKeyPath::Compare(const TQDBKeyPath& aKeyPath) const {
  if (Count != aKeyPath.Count) throw EQDBException(20051, "Invalid index key path");
  for (std::int32_t level = 0; level < Count; ++level) {
    const TQDBKeyPathItem& own = FItems[level];
    const TQDBKeyPathItem& other = aKeyPath.FItems[level];
    if (own.PageNo != other.PageNo) throw EQDBException(20052, "Invalid index key path");
    if (own.EntryNo != other.EntryNo) return own.EntryNo < other.EntryNo ? -1 : 1;
  }
  return 0;
}

// Entry 1 of 4 above entry 5 of 10 gives 15/40, or 0.375. An empty page on the path yields 0.
double TQDBKeyPath::GetApproxRecNoInPercents() const {
  std::int64_t numerator = 0;
  std::int64_t denominator = 1;
  for (std::int32_t level = Count - 1; level >= 0; --level) {
    numerator += FItems[level].EntryNo * denominator;
    denominator *= FItems[level].EntryCount;
  }
  return denominator == 0 ? 0.0 : double(numerator) / double(denominator);
}

std::int64_t TQDBKeyPath::GetBitmapRecNoByIndexPosition(std::int32_t MaxEntriesPerPage) const {
  // Digits are entry numbers plus one, so a leading entry 0 is not lost. With 9 entries per page,
  // entries 2,4 become 35.
  const std::int64_t base = std::int64_t(MaxEntriesPerPage) + 1;
  std::int64_t number = 0;
  for (std::int32_t level = 0; level < Count; ++level) number = number * base + FItems[level].EntryNo + 1;
  return number;
}

void TQDBKeyPath::FillItemsByBitmapRecNo(std::int64_t RecordNo, std::int32_t MaxEntriesPerPage) {
  Clear();
  const std::int64_t base = std::int64_t(MaxEntriesPerPage) + 1;
  for (std::int64_t rest = RecordNo; rest > 0; rest /= base) ++Count;
  if (Count > kMaxLevels) {
    Count = 0;
    RaiseTooDeep();
  }
  for (std::int32_t level = Count - 1; level >= 0; --level) {
    // 35 gives back entries 2,4. The number holds no pages or entry counts, hence -1 and 0.
    FItems[level] = {-1, std::int32_t(RecordNo % base) - 1, 0};
    RecordNo /= base;
  }
}

}  // namespace qdb
