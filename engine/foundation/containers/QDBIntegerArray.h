#pragma once
// TQDBIntegerArray: a growable array of 32-bit integers (page, record and field
// numbers) that keeps spare capacity by TQDBGrowthRule.
//
// Positions are not checked: callers pass valid ones.

#include <cstdint>
#include <memory>

#include "engine/foundation/containers/QDBGrowthRule.h"

namespace qdb {

class TQDBIntegerArray {
public:
  TQDBIntegerArray(std::int32_t size, std::int32_t DefaultAllocBy, std::int32_t MaximumAllocBy);
  TQDBIntegerArray(const TQDBIntegerArray&) = delete;
  TQDBIntegerArray& operator=(const TQDBIntegerArray&) = delete;

  // ItemCount becomes newSize; the capacity follows the growth rule, and a newSize of
  // 0 releases the storage. New items are zero.
  void SetSize(std::int32_t newSize);
  void Append(std::int32_t value);
  // Puts value at ItemNo, moving the items from there up one place; an ItemNo at or
  // past the end appends.
  void Insert(std::int32_t ItemNo, std::int32_t value);
  // Moves the items after ItemNo down one place.
  void Delete(std::int32_t ItemNo);
  // Removes the first Count items in one move; the capacity stays, so that it cannot
  // fail.
  void DeleteFirst(std::int32_t Count) noexcept;
  // Neighbours swap places. Otherwise a move towards the front puts the item at
  // newItemNo, and a move towards the end puts it right before the item that was at
  // newItemNo (at newItemNo - 1); the items between close up.
  void MoveTo(std::int32_t itemNo, std::int32_t newItemNo);
  // Copies count items from position start into Dest.
  void CopyTo(std::int32_t* Dest, std::int32_t start, std::int32_t count) const;
  bool IsValueExists(std::int32_t value) const { return IndexOf(value) >= 0; }
  // The first position of value, or -1.
  std::int32_t IndexOf(std::int32_t value) const;
  // Takes v's item count and items.
  void Assign(const TQDBIntegerArray& v);

  std::int32_t& operator[](std::int32_t ItemNo) { return FItems[ItemNo]; }
  std::int32_t operator[](std::int32_t ItemNo) const { return FItems[ItemNo]; }
  std::int32_t* Items() { return FItems.get(); }
  const std::int32_t* Items() const { return FItems.get(); }

  std::int32_t ItemCount() const { return FItemCount; }
  std::int32_t AllocItemCount() const { return FAllocItemCount; }
  std::int32_t AllocBy() const { return static_cast<std::int32_t>(FGrowth.AllocBy()); }
  std::int32_t deAllocBy() const { return static_cast<std::int32_t>(FGrowth.deAllocBy()); }
  std::int32_t MaxAllocBy() const { return static_cast<std::int32_t>(FGrowth.MaxAllocBy()); }

private:
  void Store(std::int32_t Capacity);

  std::unique_ptr<std::int32_t[]> FItems;
  std::int32_t FItemCount = 0;
  // The capacity by the growth rule, and the items the storage really holds: as many
  // or, while the array grows, more.
  std::int32_t FAllocItemCount = 0;
  std::int32_t FStoredItemCount = 0;
  TQDBGrowthRule FGrowth;
};

}  // namespace qdb
