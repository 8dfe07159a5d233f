#include "engine/storage/tables/QDBDatabaseData.h"

#include <algorithm>
#include <exception>

#include "engine/storage/componentservices/QDBDatabaseListService.h"
#include "engine/storage/sessions/QDBBaseSession.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBTableData.h"
#include "platform/text/CaseMapping.h"

namespace qdb {

TQDBDatabaseData::TQDBDatabaseData() = default;

TQDBDatabaseData::~TQDBDatabaseData() {
  while (!FTableDataList.empty()) delete FTableDataList.front();
  if (TQDBDatabaseListService* list = DatabaseListService()) list->RemoveDatabaseData(*this);
}

void TQDBDatabaseData::ConnectSession(TQDBBaseSession& Session) {
  TQDBDatabaseLock lock(*this);
  FSessionList.push_back(&Session);
  Session.SessionID = 0;
}

void TQDBDatabaseData::DisconnectSession(TQDBBaseSession& Session) {
  TQDBDatabaseLock lock(*this);
  std::erase(FSessionList, &Session);
}

void TQDBDatabaseData::FreeIfNoSessionsConnected() {
  if (FSessionList.empty()) delete this;
}

void TQDBDatabaseData::GetTablesList(plat::TStrings& List) {
  TQDBDatabaseLock lock(*this);
  for (const TQDBTableData* table : FTableDataList) List.Add(table->TableName());
}

bool TQDBDatabaseData::TableExists(const std::string& TableName) {
  TQDBDatabaseLock lock(*this);
  plat::TStringList tables;
  GetTablesList(tables);
  // Names compare as FindTableData compares them: the collator would also take a name
  // that differs only in characters it ignores (controls, NUL) for an existing table.
  for (int i = 0; i < tables.Count(); ++i)
    if (plat::AnsiSameUpperCase(tables[i], TableName)) return true;
  return false;
}

TQDBTableData* TQDBDatabaseData::FindTableData(const TQDBCursor& Cursor) {
  TQDBDatabaseLock lock(*this);
  for (TQDBTableData* table : FTableDataList)
    if (plat::AnsiSameUpperCase(table->TableName(), Cursor.FTableName)) return table;
  return nullptr;
}

TQDBTableData* TQDBDatabaseData::FindOrCreateTableData(const TQDBCursor& Cursor) {
  TQDBDatabaseLock lock(*this);
  if (TQDBTableData* table = FindTableData(Cursor)) return table;
  return CreateTableData(Cursor);
}

void TQDBDatabaseData::Commit(std::int32_t SessionID, bool) {
  TQDBDatabaseLock lock(*this);
  if (FPageManager) FPageManager->ApplyChanges(SessionID);
}

void TQDBDatabaseData::Rollback(std::int32_t SessionID) {
  TQDBDatabaseLock lock(*this);
  // The session's pages are thrown away before giving back its added pages can fail:
  // the tables catch up with them all the same, or a later commit of the session would
  // carry out what they kept of the taken-back changes (BLOB values to delete).
  std::exception_ptr failure;
  try {
    if (FPageManager) FPageManager->CancelChanges(SessionID);
  } catch (...) {
    failure = std::current_exception();
  }
  // A table's rollback may not change the list, but copy it so that it cannot matter.
  // Every table runs its part, whatever an earlier one raised: a table skipped would
  // keep what the taken-back changes left in it. The first failure is raised at the end.
  const std::vector<TQDBTableData*> tables = FTableDataList;
  for (TQDBTableData* table : tables) {
    try {
      table->Rollback(SessionID);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

TQDBTableData* TQDBDatabaseData::AddTableData(std::unique_ptr<TQDBTableData> TableData) {
  TQDBDatabaseLock lock(*this);
  FTableDataList.push_back(TableData.get());
  return TableData.release();
}

void TQDBDatabaseData::RemoveTableData(const TQDBTableData* TableData) {
  TQDBDatabaseLock lock(*this);
  std::erase(FTableDataList, TableData);
}

}  // namespace qdb
