/*
 * Stores fixed-size records in the slots of one page, with the bitmap alone telling which slots
 * hold a record. Lookups test the bit through IsUsed before they touch a slot's bytes, and the
 * moves to the first, last, next and prior record share FindUsed. Changes go straight into the
 * page's bytes and mark it dirty.
 */
#include "engine/storage/diskrecords/QDBSmallRecordPage.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/containers/BufferBits.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/cache/QDBPage.h"

namespace qdb {

// The byte taken off pays for rounding the bitmap up to whole bytes. With D = 4000 and R = 100,
// 31992 / 801 gives 39 slots: 5 bitmap bytes and 3900 record bytes, 3905 in all. The 64-bit
// products keep large sizes from overflowing.
std::int32_t GetMaxRecordsOnPage(std::int32_t PageDataSize, std::int32_t RecordSize) {
  if (RecordSize <= 0 || PageDataSize <= 1) return 0;
  return std::int32_t(8 * std::int64_t(PageDataSize - 1) / (8 * std::int64_t(RecordSize) + 1));
}

TQDBSmallRecordPage::TQDBSmallRecordPage(TQDBPage& Page, std::int32_t RecordBufferSize,
                                         std::int32_t MaxRecordsOnPage)
    : LPage(Page),
      FRecordBufferSize(RecordBufferSize),
      FMaxRecordsOnPage(MaxRecordsOnPage),
      FRecordDataOffset((MaxRecordsOnPage + 7) / 8) {
  if (MaxRecordsOnPage < 0 || RecordBufferSize < 0 ||
      FRecordDataOffset + std::int64_t(MaxRecordsOnPage) * RecordBufferSize > Page.PageDataSize())
    throw EQDBException(20140, "Invalid number of records on page");
}

// The range test comes first, so an item number past the last slot reads no bit outside the
// bitmap; update, delete and read then answer False for it.
bool TQDBSmallRecordPage::IsUsed(std::int32_t Slot) const {
  return Slot >= 0 && Slot < FMaxRecordsOnPage && GetBufferBit(Slot, LPage.PageData());
}

// Makes no range check: callers pass a slot that IsUsed or FirstFreeSlot has vouched for.
std::uint8_t* TQDBSmallRecordPage::Slot(std::int32_t Slot) const {
  return LPage.PageData() + FRecordDataOffset + std::int64_t(Slot) * FRecordBufferSize;
}

TQDBPageItemID TQDBSmallRecordPage::SlotID(std::int32_t Slot) const {
  return {LPage.PageNo(), std::uint16_t(Slot)};
}

std::int32_t TQDBSmallRecordPage::FindUsed(std::int32_t Slot, std::int32_t Step) const {
  for (; Slot >= 0 && Slot < FMaxRecordsOnPage; Slot += Step)
    if (IsUsed(Slot)) return Slot;
  return -1;
}

std::int32_t TQDBSmallRecordPage::FirstFreeSlot() const {
  // Pages fill from their first slot on: whole bytes of used slots are passed at once.
  const std::uint8_t* used = LPage.PageData();
  // Only full groups of eight are skipped. With 39 slots the first four bytes can be passed whole,
  // while slots 32 to 38 are tested one by one.
  std::int32_t slot = 0;
  while (slot + 8 <= FMaxRecordsOnPage && used[slot / 8] == 0xFF) slot += 8;
  while (slot < FMaxRecordsOnPage && IsUsed(slot)) ++slot;
  return slot;
}

// No count is stored on the page, so each call tests every slot's bit.
std::int64_t TQDBSmallRecordPage::RecordCount() const {
  std::int64_t count = 0;
  for (std::int32_t slot = 0; slot < FMaxRecordsOnPage; ++slot) count += IsUsed(slot) ? 1 : 0;
  return count;
}

void TQDBSmallRecordPage::AddRecord(const std::uint8_t* RecordBuffer, TQDBPageItemID& RecordID) {
  const std::int32_t slot = FirstFreeSlot();
  // Raised before anything is written, so a full page and RecordID stay as they were.
  if (slot == FMaxRecordsOnPage) throw EQDBException(20141, "Cannot add record to page. Page is full");
  std::memcpy(Slot(slot), RecordBuffer, std::size_t(FRecordBufferSize));
  SetBufferBit(true, slot, LPage.PageData());
  LPage.SetIsDirty(true);
  RecordID = SlotID(slot);
}

bool TQDBSmallRecordPage::UpdateRecord(const std::uint8_t* RecordBuffer, TQDBPageItemID RecordID) {
  if (!IsUsed(RecordID.ItemNo)) return false;
  std::memcpy(Slot(RecordID.ItemNo), RecordBuffer, std::size_t(FRecordBufferSize));
  LPage.SetIsDirty(true);
  return true;
}

bool TQDBSmallRecordPage::DeleteRecord(TQDBPageItemID RecordID) {
  if (!IsUsed(RecordID.ItemNo)) return false;
  SetBufferBit(false, RecordID.ItemNo, LPage.PageData());
  LPage.SetIsDirty(true);
  return true;
}

bool TQDBSmallRecordPage::GetRecordBuffer(TQDBPageItemID RecordID, std::uint8_t* RecordBuffer) const {
  if (!IsUsed(RecordID.ItemNo)) return false;
  std::memcpy(RecordBuffer, Slot(RecordID.ItemNo), std::size_t(FRecordBufferSize));
  return true;
}

void TQDBSmallRecordPage::GetFirstRecordID(TQDBPageItemID& RecordID) const {
  const std::int32_t slot = FindUsed(0, 1);
  if (slot < 0)
    throw EQDBException(20143, "Record not found. PageNo=%d, PageRecordCount=%d",
                        {LPage.PageNo(), RecordCount()});
  RecordID = SlotID(slot);
}

void TQDBSmallRecordPage::GetLastRecordID(TQDBPageItemID& RecordID) const {
  const std::int32_t slot = FindUsed(FMaxRecordsOnPage - 1, -1);
  if (slot < 0) throw EQDBException(20144, "Record not found");
  RecordID = SlotID(slot);
}

bool TQDBSmallRecordPage::GetNextRecordID(TQDBPageItemID& RecordID) const {
  // The sum is an int, so item number 65535 gives 65536 and does not wrap to slot 0.
  const std::int32_t slot = FindUsed(RecordID.ItemNo + 1, 1);
  if (slot < 0) return false;
  RecordID = SlotID(slot);
  return true;
}

bool TQDBSmallRecordPage::GetPriorRecordID(TQDBPageItemID& RecordID) const {
  // An item number past the slots starts at the last one: with 39 slots, 500 becomes 39 and the
  // search begins at 38. Item number 0 gives -1, which FindUsed answers with none.
  const std::int32_t slot = FindUsed(std::min<std::int32_t>(RecordID.ItemNo, FMaxRecordsOnPage) - 1, -1);
  if (slot < 0) return false;
  RecordID = SlotID(slot);
  return true;
}

// RecNoOnPage counts from 0, and GetRecNoOnPage is the inverse for a used slot. With slots 0, 2
// and 5 used, number 2 is slot 5, and slot 5 has two used slots below it. A negative number
// matches nothing and raises 20146.
void TQDBSmallRecordPage::GetRecordID(std::int32_t RecNoOnPage, TQDBPageItemID& RecordID) const {
  std::int32_t below = 0;
  for (std::int32_t slot = 0; slot < FMaxRecordsOnPage; ++slot) {
    if (!IsUsed(slot)) continue;
    if (below == RecNoOnPage) {
      RecordID = SlotID(slot);
      return;
    }
    ++below;
  }
  throw EQDBException(20146, "Record not found");
}

std::int32_t TQDBSmallRecordPage::GetRecNoOnPage(TQDBPageItemID RecordID) const {
  std::int32_t below = 0;
  for (std::int32_t slot = 0; slot < RecordID.ItemNo && slot < FMaxRecordsOnPage; ++slot) below += IsUsed(slot) ? 1 : 0;
  return below;
}

}  // namespace qdb
