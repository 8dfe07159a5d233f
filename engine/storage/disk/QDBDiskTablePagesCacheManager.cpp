/*
 * Passes every call on to the record of its session, which is made on first use, so a mere query
 * can also grow the array. Lock and load calls go one step further, to the session's entry for the
 * table, while the calls about current work stop at the session, since they concern which table it
 * is working with.
 */
#include "engine/storage/disk/QDBDiskTablePagesCacheManager.h"

#include "engine/foundation/memory/QDBException.h"

namespace qdb {

// Sessions -2 (system) and -1 come first.
constexpr std::int32_t kSessionInfoOffset = 2;

TQDBDTPCSessionInfo& TQDBDiskTablePagesCacheManager::GetSessionInfo(std::int32_t SessionID) {
  // Widened before the addition, so that the largest session number cannot overflow. Session -2
  // gives index 0; session -3 gives -1 and is refused with 20200.
  const std::int64_t index = std::int64_t(SessionID) + kSessionInfoOffset;
  if (index < 0)
    throw EQDBException(20200,
                        "Cannot set table lock. Try to repair database or to increase number of allowed connections");
  while (FSessionInfo.size() <= std::size_t(index)) FSessionInfo.push_back(std::make_unique<TQDBDTPCSessionInfo>());
  // The loop above also fills the gaps: session 3 on an empty array needs index 5 and creates six
  // records. Each record is allocated on its own, so a reference returned here stays valid when a
  // later call grows the array.
  return *FSessionInfo[std::size_t(index)];
}

void TQDBDiskTablePagesCacheManager::TableIsSLocked(std::int32_t SessionID, std::int32_t TableID) {
  TableInfo(SessionID, TableID).TableIsSLocked();
}

void TQDBDiskTablePagesCacheManager::TableIsSUnlocked(std::int32_t SessionID, std::int32_t TableID) {
  TableInfo(SessionID, TableID).TableIsSUnlocked();
}

void TQDBDiskTablePagesCacheManager::TableIsRWLocked(std::int32_t SessionID, std::int32_t TableID) {
  TableInfo(SessionID, TableID).TableIsRWLocked();
}

void TQDBDiskTablePagesCacheManager::TableIsRWUnlocked(std::int32_t SessionID, std::int32_t TableID) {
  TableInfo(SessionID, TableID).TableIsRWUnlocked();
}

bool TQDBDiskTablePagesCacheManager::GetIsMostUpdatedLoaded(std::int32_t SessionID, std::int32_t TableID) {
  return TableInfo(SessionID, TableID).GetIsMostUpdatedLoaded();
}

void TQDBDiskTablePagesCacheManager::SetIsMostUpdatedLoaded(std::int32_t SessionID, std::int32_t TableID,
                                                            std::int32_t TableState,
                                                            std::uint64_t TableStateGeneration) {
  TableInfo(SessionID, TableID).SetIsMostUpdatedLoaded(TableState, TableStateGeneration);
}

void TQDBDiskTablePagesCacheManager::BeginWorkWithTable(std::int32_t SessionID, std::int32_t TableID) {
  GetSessionInfo(SessionID).BeginWorkWithTable(TableID);
}

void TQDBDiskTablePagesCacheManager::EndWorkWithTable(std::int32_t SessionID, std::int32_t TableID) {
  GetSessionInfo(SessionID).EndWorkWithTable(TableID);
}

// TableID is filled in by the session's record, not used to look up a table.
bool TQDBDiskTablePagesCacheManager::GetWorkTableState(std::int32_t SessionID, std::int32_t& TableID,
                                                       std::int32_t& TableState, std::uint64_t* Generation) {
  return GetSessionInfo(SessionID).GetWorkTableState(TableID, TableState, Generation);
}

}  // namespace qdb
