#pragma once
// TQDBMemoryRecordManager: the records of one in-memory table, memory-format records
// addressed by slot (record ID: PageNo = slot, PageItemNo = 0), with a delete flag per
// slot (bit n mod 8 of byte n div 8, set = deleted). New records go after the last
// slot in use; slots are never compacted, and once no record is left the next one
// takes slot 0 again. The slots grow by AllocRecordsBy at a time: each step adds a
// block of that many slots, so that growing never moves the records already stored;
// the flag bytes are one block whose room doubles, so that growing copies them rarely.
//
// Only the slots from FirstRecordID to LastRecordID carry meaningful flags. Record
// numbers are slot + 1 while no record was ever deleted (NoRecordsDeleted); after
// that the flag bytes are counted eight slots a step through BitsTable.
//
// AddRecord, UpdateRecord and DeleteRecord answer a refusal with False and leave the
// manager as it was; every change, emptying included, advances TableState.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/foundation/memory/QDBMemoryBlock.h"
#include "engine/storage/tables/QDBBaseRecordManager.h"

namespace qdb {

class TQDBMemoryRecordManager : public TQDBBaseRecordManager {
public:
  // 10011 "Invalid record size = 0" for a size of 0, unless the engine is in design mode.
  TQDBMemoryRecordManager(std::int32_t RecordBufferSize, std::int32_t AllocRecordsBy);

  void Empty(std::int32_t SessionID) override;
  bool AddRecord(std::int32_t SessionID, const std::uint8_t* RecordBuffer, TQDBPageItemID& RecordID) override;
  // Refused for a slot outside the bounds or deleted.
  bool UpdateRecord(std::int32_t SessionID, const std::uint8_t* RecordBuffer, TQDBPageItemID RecordID) override;
  // Deleting the last slot in use returns the new last slot in RecordID.
  bool DeleteRecord(std::int32_t SessionID, TQDBPageItemID& RecordID) override;
  // 10019 "Error retrieving record" when the record cannot be copied out.
  void GetRecordBuffer(std::int32_t SessionID, TQDBNavigationInfo& NavigationInfo) override;
  void PrefetchRecord(TQDBPageItemID RecordID) const override;
  int CompareRecordID(TQDBPageItemID RecordID1, TQDBPageItemID RecordID2) override;
  // The slot's place between the first and the last slot in use, scaled to the record
  // count: 1 to RecordCount; -1 for an empty table or a slot outside the bounds.
  std::int64_t GetApproximateRecNo(std::int32_t SessionID, TQDBPageItemID RecordID) override;

  // Record numbers in slot order, from 1. The slot of a RecNo outside 1..RecordCount
  // is -1; the RecNo of a slot at or beyond the allocated ones is -1.
  std::int32_t SlotOfRecNo(std::int64_t RecNo) const;
  std::int64_t RecNoOfSlot(std::int32_t Slot) const;

  bool IsSlotInUse(std::int32_t Slot) const;
  // The stored bytes of a slot in use (nil otherwise), for reading in place.
  const std::uint8_t* StoredRecord(std::int32_t Slot) const;

  std::int32_t AllocatedRecordCount() const { return FAllocatedRecordCount; }
  std::int32_t FirstRecordID() const { return FFirstRecordID; }
  std::int32_t LastRecordID() const { return FLastRecordID; }
  bool NoRecordsDeleted() const { return FNoRecordsDeleted; }

private:
  bool IsDeleted(std::int32_t Slot) const;
  void SetDeleted(std::int32_t Slot, bool Deleted);
  std::uint8_t* SlotData(std::int32_t Slot) const;
  // AllocatedRecordCount + AllocRecordsBy slots with their flags, or nothing changes
  // (False past 2^31 - 1 slots; a refused allocation raises).
  bool Grow();
  // Room for the flags of SlotCount slots, the new flag bytes clear.
  void ReserveFlags(std::int32_t SlotCount);
  // The slot in use after (before) Slot within the bounds, or -1.
  std::int32_t NextSlotInUse(std::int32_t Slot) const;
  std::int32_t PriorSlotInUse(std::int32_t Slot) const;
  // The records in use among the slots of the flag byte ByteNo that lie in the bounds.
  std::int32_t RecordsInFlagByte(std::int32_t ByteNo) const;

  // Block b holds the slots from b * AllocRecordsBy on.
  std::vector<TQDBMemoryBlock> FRecordBlocks;
  TQDBMemoryBlock FDeleteFlagBuffer;
  std::int64_t FDeleteFlagBytes = 0;
  std::int32_t FAllocatedRecordCount = 0;
  const std::int32_t FAllocRecordsBy;
  std::int32_t FFirstRecordID = 0;
  std::int32_t FLastRecordID = 0;
  bool FNoRecordsDeleted = true;
  // Entry b: the number of clear bits of the byte value b.
  std::array<std::uint8_t, 256> FBitsTable{};
};

}  // namespace qdb
