#pragma once
// TQDBDTPCTableInfo: what one session knows of one table's pages in the cache: the ltS
// and ltRW locks it holds on the table through the disk table, and the TableState it
// read when it loaded the table's most-updated data under them. The load counts only
// within one unbroken stretch of such locks: when the first lock of a stretch is taken
// or the last one goes, it is forgotten, since another process may commit meanwhile.
// The state's generation is kept with it: a state loaded from the session's uncommitted
// change and one committed later by another process can be equal over other pages.

#include <cstdint>

namespace qdb {

class TQDBDTPCTableInfo {
public:
  explicit TQDBDTPCTableInfo(std::int32_t aTableID) : TableID(aTableID) {}

  void TableIsSLocked() { Locked(TableSLockCount); }
  void TableIsSUnlocked() { Unlocked(TableSLockCount); }
  void TableIsRWLocked() { Locked(TableRWLockCount); }
  void TableIsRWUnlocked() { Unlocked(TableRWLockCount); }

  bool GetIsMostUpdatedLoaded() const { return IsMostUpdatedLoaded; }
  // The first load of a stretch stores its TableState; later ones change nothing.
  void SetIsMostUpdatedLoaded(std::int32_t aTableState, std::uint64_t aTableStateGeneration = 0) {
    if (IsMostUpdatedLoaded) return;
    IsMostUpdatedLoaded = true;
    TableState = aTableState;
    TableStateGeneration = aTableStateGeneration;
  }
  // The session holds a lock that keeps other processes from changing the table.
  bool IsTableLockedFromModification() const { return TableSLockCount + TableRWLockCount > 0; }

  std::int32_t TableID;
  std::int32_t TableSLockCount = 0;
  std::int32_t TableRWLockCount = 0;
  bool IsMostUpdatedLoaded = false;
  std::int32_t TableState = -1;  // -1 while not loaded
  std::uint64_t TableStateGeneration = 0;

private:
  void Locked(std::int32_t& Count) {
    if (!IsTableLockedFromModification()) Reset();
    ++Count;
  }
  void Unlocked(std::int32_t& Count) {
    if (Count > 0) --Count;
    if (!IsTableLockedFromModification()) Reset();
  }
  void Reset() {
    IsMostUpdatedLoaded = false;
    TableState = -1;
    TableStateGeneration = 0;
  }
};

}  // namespace qdb
