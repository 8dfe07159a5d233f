/*
 * Holds a table's rows in one flat byte array with a parallel array of live flags, and serves
 * reads, steps and changes by slot number. The session number is ignored and changes take effect
 * at once, so all callers see the same rows and nothing can be rolled back. Each successful change
 * raises the table state by one and keeps the record count equal to the number of live slots.
 */
#pragma once
// MemoryRecordManager: records kept in memory, one slot each, in insertion order; a
// record's ID is its slot number. Deleted slots stay empty.

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/storage/tables/QDBBaseRecordManager.h"

namespace qdb::test {

class MemoryRecordManager : public TQDBBaseRecordManager {
public:
  explicit MemoryRecordManager(std::int32_t RecordSize) { FRecordBufferSize = RecordSize; }

  // Dropping the slots as well restarts the numbering at 0, so IDs handed out earlier no longer
  // name the same records.
  void Empty(std::int32_t) override {
    FBytes.clear();
    FAlive.clear();
    FRecordCount = 0;
    ++FTableState;
  }
  bool AddRecord(std::int32_t, const std::uint8_t* RecordBuffer, TQDBPageItemID& RecordID) override {
    // Taken before the flag is appended: with 3 slots, live or deleted, the new record gets slot
    // 3.
    RecordID = {static_cast<std::int32_t>(FAlive.size()), 0};
    FBytes.insert(FBytes.end(), RecordBuffer, RecordBuffer + FRecordBufferSize);
    FAlive.push_back(1);
    ++FRecordCount;
    ++FTableState;
    return true;
  }
  bool UpdateRecord(std::int32_t, const std::uint8_t* RecordBuffer, TQDBPageItemID RecordID) override {
    if (!Exists(RecordID.PageNo)) return false;
    std::memcpy(Slot(RecordID.PageNo), RecordBuffer, FRecordBufferSize);
    ++FTableState;
    return true;
  }
  bool DeleteRecord(std::int32_t, TQDBPageItemID& RecordID) override {
    if (!Exists(RecordID.PageNo)) return false;
    // The bytes stay, so later slots keep their offsets and IDs.
    FAlive[RecordID.PageNo] = 0;
    --FRecordCount;
    ++FTableState;
    return true;
  }
  void GetRecordBuffer(std::int32_t, TQDBNavigationInfo& Info) override {
    const auto count = static_cast<std::int32_t>(FAlive.size());
    std::int32_t slot = Info.RecordID.PageNo;
    if (Info.GetRecordMode == grmCurrent) {
      ++CurrentReads;
      if (!Exists(slot)) {
        Info.GetRecordResult = grrError;
        return;
      }
    } else {
      const int step = Info.GetRecordMode == grmNext ? 1 : -1;
      // Starts one place outside the array, so that the first step lands on slot 0 or on the last
      // slot.
      if (Info.FirstPosition) slot = -1;
      if (Info.LastPosition) slot = count;
      // Moves at least once, then passes over deleted slots: with flags 1, 0, 1 a next from slot 0
      // reaches slot 2.
      do slot += step;
      while (slot >= 0 && slot < count && !FAlive[slot]);
      if (slot < 0 || slot >= count) {
        Info.GetRecordResult = step > 0 ? grrEOF : grrBOF;
        return;
      }
    }
    std::memcpy(Info.RecordBuffer, Slot(slot), FRecordBufferSize);
    Info.RecordID = {slot, 0};
    Info.FirstPosition = false;
    Info.LastPosition = false;
    Info.GetRecordResult = grrOK;
  }
  int CompareRecordID(TQDBPageItemID RecordID1, TQDBPageItemID RecordID2) override {
    return RecordID1.PageNo < RecordID2.PageNo ? -1 : RecordID1.PageNo > RecordID2.PageNo ? 1 : 0;
  }
  std::int64_t GetApproximateRecNo(std::int32_t, TQDBPageItemID RecordID) override { return RecordID.PageNo + 1; }

  std::int32_t SlotCount() const { return static_cast<std::int32_t>(FAlive.size()); }

  // Reads of single records by ID.
  std::int64_t CurrentReads = 0;
  bool Exists(std::int32_t SlotNo) const { return SlotNo >= 0 && SlotNo < SlotCount() && FAlive[SlotNo]; }

private:
  std::uint8_t* Slot(std::int32_t SlotNo) { return FBytes.data() + std::size_t(SlotNo) * FRecordBufferSize; }

  std::vector<std::uint8_t> FBytes;
  std::vector<std::uint8_t> FAlive;
};

}  // namespace qdb::test
