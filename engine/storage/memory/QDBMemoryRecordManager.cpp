/*
 * Keeps fixed-size records in numbered slots and finds them by slot, by scan step or by record
 * number. AddRecord writes after FLastRecordID and calls Grow when the allocated slots run out;
 * DeleteRecord only sets a flag and pulls in the bounds, leaving the bytes where they are. Bounds,
 * record count and flag bytes must agree whenever a change is done, because GetRecordBuffer,
 * SlotOfRecNo and RecNoOfSlot rest on them. The count is tested before a search: an empty manager
 * has bounds 0 to 0 and may have no flag buffer. Nothing here takes a lock.
 */
#include "engine/storage/memory/QDBMemoryRecordManager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/componentservices/QDBDesignMode.h"

namespace qdb {

namespace {

// Rounds up, so 9 slots need 2 bytes; the 64-bit sum keeps the + 7 from overflowing near the
// largest slot count.
std::int64_t FlagByteCount(std::int32_t SlotCount) { return (std::int64_t{SlotCount} + 7) / 8; }

void SetMemoryResult(TQDBNavigationInfo& Info, TQDBGetRecordResult Result) { Info.GetRecordResult = Result; }

}  // namespace

// The step is raised to at least 1 because SlotData divides by it and Grow must make progress.
TQDBMemoryRecordManager::TQDBMemoryRecordManager(std::int32_t RecordBufferSize, std::int32_t AllocRecordsBy)
    : FAllocRecordsBy(std::max(AllocRecordsBy, 1)) {
  if (RecordBufferSize == 0 && !EngineDesignMode()) throw EQDBException(10011, "Invalid record size = 0");
  FRecordBufferSize = RecordBufferSize;
  for (std::size_t b = 0; b < FBitsTable.size(); ++b)
    FBitsTable[b] = static_cast<std::uint8_t>(8 - std::popcount(static_cast<unsigned>(b)));
}

// With 100 slots a block, slot 250 is at record 50 of block 2. The slot must lie below
// FAllocatedRecordCount; nothing is checked here.
std::uint8_t* TQDBMemoryRecordManager::SlotData(std::int32_t Slot) const {
  return FRecordBlocks[Slot / FAllocRecordsBy].Data() + std::int64_t{Slot % FAllocRecordsBy} * FRecordBufferSize;
}

bool TQDBMemoryRecordManager::IsDeleted(std::int32_t Slot) const {
  return (FDeleteFlagBuffer.Data()[Slot / 8] >> (Slot % 8)) & 1;
}

void TQDBMemoryRecordManager::SetDeleted(std::int32_t Slot, bool Deleted) {
  std::uint8_t& flags = FDeleteFlagBuffer.Data()[Slot / 8];
  const auto bit = static_cast<std::uint8_t>(1u << (Slot % 8));
  flags = Deleted ? static_cast<std::uint8_t>(flags | bit) : static_cast<std::uint8_t>(flags & ~bit);
}

// The count comes first, since slot 0 would pass the bounds of an empty manager; the bounds come
// before the flag, so a wild slot number never reaches the flag bytes.
bool TQDBMemoryRecordManager::IsSlotInUse(std::int32_t Slot) const {
  return FRecordCount > 0 && Slot >= FFirstRecordID && Slot <= FLastRecordID && !IsDeleted(Slot);
}

const std::uint8_t* TQDBMemoryRecordManager::StoredRecord(std::int32_t Slot) const {
  return IsSlotInUse(Slot) ? SlotData(Slot) : nullptr;
}

// With no slots allocated, the next AddRecord starts at slot 0 and grows again. FNoRecordsDeleted
// keeps its value, so record numbers are still counted from the flags if a record was ever
// deleted.
void TQDBMemoryRecordManager::Empty(std::int32_t) {
  FRecordBlocks.clear();
  FDeleteFlagBuffer.Release();
  FDeleteFlagBytes = 0;
  FAllocatedRecordCount = 0;
  FRecordCount = 0;
  FFirstRecordID = 0;
  FLastRecordID = 0;
  // Bitmaps and index positions stamped with the old state must not pass as current.
  ++FTableState;
}

bool TQDBMemoryRecordManager::Grow() {
  const std::int64_t count = std::int64_t{FAllocatedRecordCount} + FAllocRecordsBy;
  if (count > INT32_MAX) return false;
  // Each step that can be refused comes before the first change that stays.
  FRecordBlocks.reserve(FRecordBlocks.size() + 1);
  TQDBMemoryBlock records(std::int64_t{FAllocRecordsBy} * FRecordBufferSize);
  ReserveFlags(static_cast<std::int32_t>(count));
  // The room reserved above means this cannot reallocate, and so cannot fail after the flags have
  // grown.
  FRecordBlocks.push_back(std::move(records));
  FAllocatedRecordCount = static_cast<std::int32_t>(count);
  return true;
}

void TQDBMemoryRecordManager::ReserveFlags(std::int32_t SlotCount) {
  const std::int64_t needed = FlagByteCount(SlotCount);
  if (needed <= FDeleteFlagBytes) return;
  // With steps of 100 slots the room goes from 13 bytes to 26 (25 needed), then to 52 (38 needed).
  // The old flags stay in place until the new block exists.
  const std::int64_t bytes = std::max(needed, 2 * FDeleteFlagBytes);
  TQDBMemoryBlock flags(bytes);
  if (FDeleteFlagBytes > 0)
    std::memcpy(flags.Data(), FDeleteFlagBuffer.Data(), static_cast<std::size_t>(FDeleteFlagBytes));
  FDeleteFlagBuffer = std::move(flags);
  FDeleteFlagBytes = bytes;
}

bool TQDBMemoryRecordManager::AddRecord(std::int32_t, const std::uint8_t* RecordBuffer, TQDBPageItemID& RecordID) {
  // Cannot overflow: the last slot is below FAllocatedRecordCount, which Grow keeps within
  // INT32_MAX.
  const std::int32_t slot = FRecordCount > 0 ? FLastRecordID + 1 : 0;
  try {
    if (slot >= FAllocatedRecordCount && !Grow()) return false;
  } catch (...) {
    // Memory refused (the engine's limit, or the machine's).
    return false;
  }
  std::memcpy(SlotData(slot), RecordBuffer, static_cast<std::size_t>(FRecordBufferSize));
  // The slot may carry a set flag from an earlier record. If slot 4 was the last and is deleted,
  // the bound drops back and the next record takes slot 4, and its record ID, again.
  SetDeleted(slot, false);
  if (FRecordCount == 0) FFirstRecordID = slot;
  FLastRecordID = slot;
  ++FRecordCount;
  ++FTableState;
  RecordID = {slot, 0};
  return true;
}

bool TQDBMemoryRecordManager::UpdateRecord(std::int32_t, const std::uint8_t* RecordBuffer, TQDBPageItemID RecordID) {
  if (!IsSlotInUse(RecordID.PageNo)) return false;
  std::memcpy(SlotData(RecordID.PageNo), RecordBuffer, static_cast<std::size_t>(FRecordBufferSize));
  ++FTableState;
  return true;
}

// With slots 2, 5 and 9 in use, deleting 2 moves the first bound to 5; deleting 9 then moves the
// last bound to 5 and returns 5 in RecordID. ItemNo is cleared even when the delete is refused.
bool TQDBMemoryRecordManager::DeleteRecord(std::int32_t, TQDBPageItemID& RecordID) {
  RecordID.ItemNo = 0;
  const std::int32_t slot = RecordID.PageNo;
  if (!IsSlotInUse(slot)) return false;
  SetDeleted(slot, true);
  --FRecordCount;
  // Handled apart because the searches below would find nothing and put -1 into a bound.
  if (FRecordCount == 0) {
    FFirstRecordID = 0;
    FLastRecordID = 0;
  } else if (slot == FFirstRecordID) {
    FFirstRecordID = NextSlotInUse(slot);
  } else if (slot == FLastRecordID) {
    FLastRecordID = PriorSlotInUse(slot);
    RecordID.PageNo = FLastRecordID;
  }
  FNoRecordsDeleted = false;
  ++FTableState;
  return true;
}

// Needs at least one record, and a Slot below INT32_MAX so that Slot + 1 does not overflow. Slot
// itself need not be in use, so a scan can go on from a deleted record.
std::int32_t TQDBMemoryRecordManager::NextSlotInUse(std::int32_t Slot) const {
  for (std::int32_t s = std::max(Slot + 1, FFirstRecordID); s <= FLastRecordID; ++s) {
    // A byte of deleted slots is passed over whole.
    if (s % 8 == 0 && FDeleteFlagBuffer.Data()[s / 8] == 0xFF) {
      // The loop's own step adds the eighth: from slot 16 to 23, then on to 24.
      s += 7;
      continue;
    }
    if (!IsDeleted(s)) return s;
  }
  return -1;
}

std::int32_t TQDBMemoryRecordManager::PriorSlotInUse(std::int32_t Slot) const {
  for (std::int32_t s = std::min(Slot - 1, FLastRecordID); s >= FFirstRecordID; --s) {
    if (s % 8 == 7 && FDeleteFlagBuffer.Data()[s / 8] == 0xFF) {
      s -= 7;
      continue;
    }
    if (!IsDeleted(s)) return s;
  }
  return -1;
}

// Resolves the wanted slot first and touches Info's position only on success, so a failed step
// leaves the caller where it was. FirstPosition stands before the first record and LastPosition
// after the last, which is why a current record is an error in both.
void TQDBMemoryRecordManager::GetRecordBuffer(std::int32_t, TQDBNavigationInfo& Info) {
  const TQDBGetRecordMode mode = Info.GetRecordMode;
  if (FRecordCount == 0) return SetMemoryResult(Info, grrEOF);
  std::int32_t slot = -1;
  if (Info.FirstPosition) {
    if (mode != grmNext) return SetMemoryResult(Info, mode == grmPrior ? grrBOF : grrError);
    slot = FFirstRecordID;
  } else if (Info.LastPosition) {
    if (mode != grmPrior) return SetMemoryResult(Info, mode == grmNext ? grrEOF : grrError);
    slot = FLastRecordID;
  } else if (mode == grmCurrent) {
    slot = Info.RecordID.PageNo;
    if (!IsSlotInUse(slot)) return SetMemoryResult(Info, grrError);
  } else if (mode == grmNext) {
    // No slot follows the last allocated one; testing that here also keeps Slot + 1 from
    // overflowing in the search.
    slot = Info.RecordID.PageNo >= FAllocatedRecordCount - 1 ? -1 : NextSlotInUse(Info.RecordID.PageNo);
    if (slot < 0) return SetMemoryResult(Info, grrEOF);
  } else {
    slot = Info.RecordID.PageNo < 1 ? -1 : PriorSlotInUse(Info.RecordID.PageNo);
    if (slot < 0) return SetMemoryResult(Info, grrBOF);
  }
  // Without a buffer the call only moves the position.
  if (Info.RecordBuffer != nullptr) {
    if (FRecordBlocks.empty()) throw EQDBException(10019, "Error retrieving record");
    std::memcpy(Info.RecordBuffer, SlotData(slot), static_cast<std::size_t>(FRecordBufferSize));
  }
  Info.RecordID = {slot, 0};
  Info.FirstPosition = false;
  Info.LastPosition = false;
  SetMemoryResult(Info, grrOK);
}

void TQDBMemoryRecordManager::PrefetchRecord(TQDBPageItemID RecordID) const {
  const std::int32_t slot = RecordID.PageNo;
  // Only the allocation matters: a deleted slot still has an address, and the prefetch is a mere
  // hint.
  if (slot >= 0 && slot < FAllocatedRecordCount) __builtin_prefetch(SlotData(slot));
}

// Slot order is also the order of insertion among the stored records, since a new one goes behind
// the last.
int TQDBMemoryRecordManager::CompareRecordID(TQDBPageItemID RecordID1, TQDBPageItemID RecordID2) {
  if (RecordID1.PageNo == RecordID2.PageNo) return 0;
  return RecordID1.PageNo > RecordID2.PageNo ? 1 : -1;
}

std::int64_t TQDBMemoryRecordManager::GetApproximateRecNo(std::int32_t, TQDBPageItemID RecordID) {
  const std::int32_t slot = RecordID.PageNo;
  if (FRecordCount == 0 || slot < FFirstRecordID || slot > FLastRecordID) return -1;
  // A single record makes both bounds equal, and the division below would be by zero.
  if (FRecordCount == 1) return 1;
  // For bounds 10 and 110 with 51 records, slot 60 gives 0.5, then 25, then record number 26. Gaps
  // are taken as evenly spread.
  const double fraction = double(slot - FFirstRecordID) / double(FLastRecordID - FFirstRecordID);
  const auto recNo = static_cast<std::int64_t>(std::nearbyint(fraction * double(FRecordCount - 1))) + 1;
  return std::clamp<std::int64_t>(recNo, 1, FRecordCount);
}

std::int32_t TQDBMemoryRecordManager::RecordsInFlagByte(std::int32_t ByteNo) const {
  std::uint8_t flags = FDeleteFlagBuffer.Data()[ByteNo];
  // Slots outside the bounds count as deleted: their flags mean nothing.
  const std::int32_t first = ByteNo * 8;
  // With bounds 10 and 13, byte 1 (slots 8 to 15) gets the masks 0x03 and 0xC0, leaving at most
  // four records. The min and max keep the shifts in range for a byte wholly outside the bounds.
  if (FFirstRecordID > first) flags |= static_cast<std::uint8_t>((1u << std::min(FFirstRecordID - first, 8)) - 1);
  if (FLastRecordID < first + 7) flags |= static_cast<std::uint8_t>(0xFFu << std::max(FLastRecordID - first + 1, 0));
  return FBitsTable[flags];
}

std::int32_t TQDBMemoryRecordManager::SlotOfRecNo(std::int64_t RecNo) const {
  // This check is also what ends the loops below: the wanted record exists, so it is met before
  // the last bound is passed.
  if (RecNo < 1 || RecNo > FRecordCount) return -1;
  if (FNoRecordsDeleted) return static_cast<std::int32_t>(RecNo - 1);
  std::int64_t left = RecNo;
  std::int32_t byteNo = FFirstRecordID / 8;
  // With slots 0 to 19 and 3 and 9 deleted, record 10 passes byte 0 (7 records, 3 left) and stops
  // at byte 1; the walk over 8, 10 and 11 then gives slot 11.
  for (std::int32_t inByte = RecordsInFlagByte(byteNo); left > inByte; inByte = RecordsInFlagByte(++byteNo))
    left -= inByte;
  std::int32_t slot = std::max(byteNo * 8, FFirstRecordID);
  for (;; ++slot)
    if (!IsDeleted(slot) && --left == 0) return slot;
}

std::int64_t TQDBMemoryRecordManager::RecNoOfSlot(std::int32_t Slot) const {
  if (Slot < 0 || Slot >= FAllocatedRecordCount) return -1;
  if (FNoRecordsDeleted) return std::int64_t{Slot} + 1;
  // From here on the result counts the records up to and including Slot, so a deleted slot gets
  // the number of the record before it, and 0 if there is none.
  if (FRecordCount == 0 || Slot < FFirstRecordID) return 0;
  const std::int32_t last = std::min(Slot, FLastRecordID);
  std::int64_t recNo = 0;
  for (std::int32_t byteNo = FFirstRecordID / 8; byteNo < last / 8; ++byteNo) recNo += RecordsInFlagByte(byteNo);
  for (std::int32_t slot = std::max(last / 8 * 8, FFirstRecordID); slot <= last; ++slot) recNo += !IsDeleted(slot);
  return recNo;
}

}  // namespace qdb
