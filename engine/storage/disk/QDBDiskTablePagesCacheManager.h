#pragma once
// TQDBDiskTablePagesCacheManager: the disk page manager's cache validity on a file
// shared between processes. Per session (indexed by session number + 2, so the system
// sessions -2 and -1 have entries too) it records the table locks that bound a piece of
// work on a table, whether the table's most-updated data was loaded under them and the
// TableState then read, and the tables the session works with now. A cached page the
// session stamped under the innermost work table's current TableState is used without
// a file access. The disk table reports its locks and its work here; all calls come
// under the database lock, so the manager takes no lock of its own.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/cache/QDBPagesCacheValidity.h"
#include "engine/storage/disk/QDBDTPCSessionInfo.h"

namespace qdb {

class TQDBDiskTablePagesCacheManager final : public TQDBPagesCacheValidity {
public:
  // After a granted ltS or ltRW lock, and after its successful release.
  void TableIsSLocked(std::int32_t SessionID, std::int32_t TableID);
  void TableIsSUnlocked(std::int32_t SessionID, std::int32_t TableID);
  void TableIsRWLocked(std::int32_t SessionID, std::int32_t TableID);
  void TableIsRWUnlocked(std::int32_t SessionID, std::int32_t TableID);

  bool GetIsMostUpdatedLoaded(std::int32_t SessionID, std::int32_t TableID);
  void SetIsMostUpdatedLoaded(std::int32_t SessionID, std::int32_t TableID, std::int32_t TableState,
                              std::uint64_t TableStateGeneration = 0);

  // Around each multi-user read of a table; nested reads stack.
  void BeginWorkWithTable(std::int32_t SessionID, std::int32_t TableID);
  void EndWorkWithTable(std::int32_t SessionID, std::int32_t TableID);

  bool GetWorkTableState(std::int32_t SessionID, std::int32_t& TableID, std::int32_t& TableState,
                         std::uint64_t* Generation = nullptr) override;

private:
  // Grows the array to SessionID + 3 entries when needed.
  TQDBDTPCSessionInfo& GetSessionInfo(std::int32_t SessionID);
  TQDBDTPCTableInfo& TableInfo(std::int32_t SessionID, std::int32_t TableID) {
    return GetSessionInfo(SessionID).GetTableInfo(TableID);
  }

  std::vector<std::unique_ptr<TQDBDTPCSessionInfo>> FSessionInfo;
};

}  // namespace qdb
