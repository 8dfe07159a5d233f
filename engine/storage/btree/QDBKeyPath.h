#pragma once
// TQDBKeyPath: a position in a B-tree: one item (page number, entry number, entry
// count) per level, from the root down to the entry. Tree operations fill it while
// they descend; the indexes hand it out as their index position, step it, compare two
// of them and turn it into a fraction of the index or a number of the record bitmap.

#include <array>
#include <cstdint>

#include "engine/storage/search/QDBIndexPosition.h"

namespace qdb {

enum TQDBKeyPathPosition : std::uint8_t { kppUnknown, kppOnKey, kppBeforeKey, kppAfterKey, kppBOF, kppEOF };

struct TQDBKeyPathItem {
  std::int32_t PageNo = 0;
  std::int32_t EntryNo = 0;
  std::int32_t EntryCount = 0;
};

class TQDBKeyPath : public TQDBIndexPosition {
public:
  static constexpr std::int32_t kMaxLevels = 32;

  void Clear() {
    Count = 0;
    ItemNo = 0;
  }
  void Assign(const TQDBKeyPath& Source);

  // Writes item ItemNo and moves on to the next level. A path of 32 levels refuses a
  // 33rd (20036) rather than write past its items.
  void AddItem(std::int32_t aPageNo, std::int32_t aEntryNo, std::int32_t aEntryCount);
  void DeleteLastItem() {
    --ItemNo;
    --Count;
  }
  void IncLevel() { ++ItemNo; }
  void DecLevel() { --ItemNo; }
  std::int32_t CurrentPageNo() const { return FItems[ItemNo].PageNo; }
  void SetCurrentPageNo(std::int32_t PageNo) { FItems[ItemNo].PageNo = PageNo; }
  TQDBKeyPathItem& Item(std::int32_t Level) { return FItems[Level]; }
  const TQDBKeyPathItem& Item(std::int32_t Level) const { return FItems[Level]; }
  TQDBKeyPathItem& LastItem() { return FItems[Count - 1]; }
  const TQDBKeyPathItem& LastItem() const { return FItems[Count - 1]; }

  bool PageExists(std::int32_t aPageNo) const;
  // Order of two positions in one tree: 20051 for paths of different depth, 20052 for
  // paths through different pages of one level.
  int Compare(const TQDBKeyPath& aKeyPath) const;
  // Where the position lies in the index, from 0 up to (not including) 1.
  double GetApproxRecNoInPercents() const;
  // The path as a number in base MaxEntriesPerPage + 1, root first, digits EntryNo + 1.
  std::int64_t GetBitmapRecNoByIndexPosition(std::int32_t MaxEntriesPerPage) const;
  // The inverse: entry numbers only (page numbers -1, entry counts 0).
  void FillItemsByBitmapRecNo(std::int64_t RecordNo, std::int32_t MaxEntriesPerPage);

  std::int32_t Count = 0;
  std::int32_t ItemNo = 0;
  TQDBKeyPathPosition PositionType = kppUnknown;
  std::int32_t IndexState = 0;

private:
  std::array<TQDBKeyPathItem, kMaxLevels> FItems{};
};

}  // namespace qdb
