/*
 * Passes a table's page changes on to its page manager, ignoring the transaction flag, and ends
 * the table object's life in DeleteTable.
 */
#include "engine/storage/memory/QDBInPlaceTableData.h"

#include "engine/storage/cache/QDBPageManager.h"
#include "engine/storage/tables/QDBCursor.h"

namespace qdb {

void TQDBInPlaceTableData::ApplyChanges(std::int32_t SessionID, bool) {
  if (FPageManager != nullptr) FPageManager->ApplyChanges(SessionID);
}

void TQDBInPlaceTableData::CancelChanges(std::int32_t SessionID, bool) {
  if (FPageManager != nullptr) FPageManager->CancelChanges(SessionID);
}

void TQDBInPlaceTableData::DeleteTable(TQDBCursor* Cursor, bool DesignMode) {
  TQDBDatabaseLock lock(FDatabaseData);
  TQDBTableData::DeleteTable(Cursor, DesignMode);
  if (DesignMode && !FCursorList.empty()) return;
  // No member may be touched after this; the database lock is still held while the destructor
  // runs.
  delete this;
}

std::int32_t TQDBInPlaceTableData::SessionOf(const TQDBCursor* Cursor) {
  return Cursor != nullptr ? Cursor->SessionID() : kSystemSession;
}

void TQDBInPlaceTableData::ApplyPages(std::int32_t SessionID) {
  ApplyChanges(SessionID, false);
  // For the system session the first call has done the work already.
  if (SessionID != kSystemSession) ApplyChanges(kSystemSession, false);
}

}  // namespace qdb
