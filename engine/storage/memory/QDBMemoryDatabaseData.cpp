/*
 * Runs the in-memory database's table list: CreateTableData adds tables to it and DeleteAllTables
 * empties it from the front.
 */
#include "engine/storage/memory/QDBMemoryDatabaseData.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/memory/QDBMemoryTableData.h"
#include "engine/storage/sessions/QDBBaseSession.h"
#include "engine/storage/tables/QDBCursor.h"

namespace qdb {

TQDBMemoryDatabaseData::TQDBMemoryDatabaseData() { SetDatabaseName("MEMORY"); }

void TQDBMemoryDatabaseData::DeleteAllTables() {
  TQDBDatabaseLock lock(*this);
  // The front is fetched anew each round, since the table deleted in the last one is gone; an
  // exception leaves the loop with the rest still listed.
  while (!TableDataList().empty()) {
    TQDBTableData* table = TableDataList().front();
    if (table == nullptr) throw EQDBException(10258, "Nil pointer occured");
    // The table leaves the list as it frees itself.
    table->DeleteTable(nullptr, false);
  }
}

void TQDBMemoryDatabaseData::ConnectSession(TQDBBaseSession& Session) {
  // Set first, so that the base class connects the session under number 0.
  Session.SessionID = 0;
  TQDBDatabaseData::ConnectSession(Session);
}

std::int32_t TQDBMemoryDatabaseData::GetNewObjectId() {
  TQDBDatabaseLock lock(*this);
  return ++FLastObjectID;
}

TQDBTableData* TQDBMemoryDatabaseData::CreateTableData(const TQDBCursor& Cursor) {
  auto table = std::make_unique<TQDBMemoryTableData>(*this, kAllocRecordsBy);
  table->SetTableName(Cursor.FTableName);
  return AddTableData(std::move(table));
}

}  // namespace qdb
