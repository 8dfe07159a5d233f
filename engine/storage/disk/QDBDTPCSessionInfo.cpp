/*
 * Keeps a session's entry for each table asked about and a list of tables in work, whose last one
 * answers state queries.
 */
#include "engine/storage/disk/QDBDTPCSessionInfo.h"

#include <algorithm>

namespace qdb {

TQDBDTPCTableInfo& TQDBDTPCSessionInfo::GetTableInfo(std::int32_t TableID) {
  for (const auto& info : FTableInfo)
    if (info->TableID == TableID) return *info;
  // Entries are held by pointer, so references handed out earlier stay valid when the vector
  // grows.
  return *FTableInfo.emplace_back(std::make_unique<TQDBDTPCTableInfo>(TableID));
}

void TQDBDTPCSessionInfo::BeginWorkWithTable(std::int32_t TableID) { FWorkTableIDs.push_back(TableID); }

void TQDBDTPCSessionInfo::EndWorkWithTable(std::int32_t TableID) {
  // Nested work can list a table twice: ending 5 in {5, 7, 5} leaves {7, 5}, so 5 stays innermost.
  const auto found = std::find(FWorkTableIDs.begin(), FWorkTableIDs.end(), TableID);
  if (found != FWorkTableIDs.end()) FWorkTableIDs.erase(found);
}

bool TQDBDTPCSessionInfo::GetWorkTableState(std::int32_t& WorkTableID, std::int32_t& WorkTableState,
                                            std::uint64_t* WorkTableStateGeneration) {
  if (FWorkTableIDs.empty()) return false;
  const TQDBDTPCTableInfo& info = GetTableInfo(FWorkTableIDs.back());
  // The outputs are filled even when the result is false; only without a work table do they stay
  // untouched.
  WorkTableID = info.TableID;
  WorkTableState = info.TableState;
  if (WorkTableStateGeneration != nullptr) *WorkTableStateGeneration = info.TableStateGeneration;
  return info.IsTableLockedFromModification() && info.GetIsMostUpdatedLoaded();
}

}  // namespace qdb
