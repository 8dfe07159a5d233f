#pragma once
// TQDBSmallRecordPage: a short-lived view of one record page of a table: a bitmap of
// used slots (least significant bit first), then M slots of one disk record buffer
// each. Freeing a slot clears only its bit. Slot numbers at or past M are free slots.

#include <cstdint>

#include "engine/storage/file/QDBPageItemID.h"

namespace qdb {

class TQDBPage;

// The slots per page of records of RecordSize bytes: the most that, with a bitmap of
// one bit each, fit PageDataSize - 1 bytes; 8 x (D - 1) div (8 x R + 1) in integers.
std::int32_t GetMaxRecordsOnPage(std::int32_t PageDataSize, std::int32_t RecordSize);

class TQDBSmallRecordPage {
public:
  // 20140 when the bitmap and the slots pass the page's data part.
  TQDBSmallRecordPage(TQDBPage& Page, std::int32_t RecordBufferSize, std::int32_t MaxRecordsOnPage);

  // The used slots.
  std::int64_t RecordCount() const;

  // Into the lowest free slot; 20141 when the page is full.
  void AddRecord(const std::uint8_t* RecordBuffer, TQDBPageItemID& RecordID);
  // False, with nothing written, when the slot is free.
  bool UpdateRecord(const std::uint8_t* RecordBuffer, TQDBPageItemID RecordID);
  // False when the slot was free.
  bool DeleteRecord(TQDBPageItemID RecordID);
  // False when the slot is free.
  bool GetRecordBuffer(TQDBPageItemID RecordID, std::uint8_t* RecordBuffer) const;

  // The lowest and the highest used slot: 20143, 20144 when none is used.
  void GetFirstRecordID(TQDBPageItemID& RecordID) const;
  void GetLastRecordID(TQDBPageItemID& RecordID) const;
  // The next used slot above or below RecordID's; False (RecordID unchanged) when none.
  bool GetNextRecordID(TQDBPageItemID& RecordID) const;
  bool GetPriorRecordID(TQDBPageItemID& RecordID) const;
  // The used slot with RecNoOnPage used slots below it: 20146 when there are fewer.
  void GetRecordID(std::int32_t RecNoOnPage, TQDBPageItemID& RecordID) const;
  // The used slots below RecordID's.
  std::int32_t GetRecNoOnPage(TQDBPageItemID RecordID) const;

private:
  bool IsUsed(std::int32_t Slot) const;
  std::uint8_t* Slot(std::int32_t Slot) const;
  TQDBPageItemID SlotID(std::int32_t Slot) const;
  // The first used slot from Slot stepping by Step (+1 or -1); -1 when none.
  std::int32_t FindUsed(std::int32_t Slot, std::int32_t Step) const;
  // The first free slot, FMaxRecordsOnPage when every slot is used.
  std::int32_t FirstFreeSlot() const;

  TQDBPage& LPage;
  std::int32_t FRecordBufferSize;
  std::int32_t FMaxRecordsOnPage;
  std::int32_t FRecordDataOffset;
};

}  // namespace qdb
