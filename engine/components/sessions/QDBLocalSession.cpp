#include "engine/components/sessions/QDBLocalSession.h"

#include "engine/components/databaselist/QDBDatabaseDataList.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/tables/QDBDatabaseData.h"
#include "platform/text/CaseMapping.h"

namespace qdb {

namespace {
constexpr const char* kInMemoryAlias = "MEMORY";
constexpr const char* kTemporaryAlias = "TEMP";

[[noreturn]] void RaiseNotInTransaction() {
  throw EQDBException(20229, "Database is not within a transaction. Cannot perform operation");
}
}  // namespace

TQDBLocalSession::~TQDBLocalSession() {
  // A connection is disconnected by its component before it is freed; one that was
  // not must not stay in its database's session list.
  if (FDatabaseData != nullptr) FDatabaseData->DisconnectSession(*this);
}

bool TQDBLocalSession::IsSameDatabase(const TQDBDatabaseData& Data) const {
  const std::string dataName = plat::AnsiUpperCase(Data.DatabaseName());
  // Only the aliases spelled exactly so name the two built-in databases.
  if (DatabaseName == kInMemoryAlias) return dataName == kInMemoryAlias;
  if (DatabaseName == kTemporaryAlias) return dataName == kTemporaryAlias;
  // A file that happens to be called "memory" or "temp" is a file all the same.
  const TQDBDatabaseDataList& list = DatabaseDataList();
  if (list.IsInMemoryDatabase(Data) || list.IsTemporaryDatabase(Data)) return false;
  return dataName == plat::AnsiUpperCase(DatabaseFileName) &&
         plat::AnsiUpperCase(Data.SessionName()) == plat::AnsiUpperCase(SessionName);
}

TQDBDatabaseData* TQDBLocalSession::FindDatabaseData() const {
  TQDBDatabaseDataList& list = DatabaseDataList();
  TQDBDatabaseDataListLock lock(list);
  for (TQDBDatabaseData* data : list.Items())
    if (IsSameDatabase(*data)) return data;
  return nullptr;
}

TQDBDatabaseData& TQDBLocalSession::FindOrCreateDatabaseData() const {
  TQDBDatabaseDataListLock lock(DatabaseDataList());
  if (TQDBDatabaseData* data = FindDatabaseData()) return *data;
  // Database files come with the disk database.
  throw EQDBException(30058, "Not implemented yet");
}

void TQDBLocalSession::SetConnected(bool Value) {
  if (Value == GetConnected()) return;
  if (Value)
    Connect();
  else
    Disconnect();
}

void TQDBLocalSession::Connect() {
  TQDBDatabaseDataListLock lock(DatabaseDataList());
  FDatabaseData = &FindOrCreateDatabaseData();
  FDatabaseData->ConnectSession(*this);
  ReadOnly = FDatabaseData->ReadOnly();
}

void TQDBLocalSession::Disconnect() {
  TQDBDatabaseDataListLock lock(DatabaseDataList());
  FDatabaseData->DisconnectSession(*this);
  // "MEMORY" and "TEMP" stay in the list until the engine is finalized. The connection
  // lets go of them all the same, so that it reads as disconnected and connects anew.
  FDatabaseData = nullptr;
}

void TQDBLocalSession::CreateDatabase() {
  TQDBDatabaseDataListLock lock(DatabaseDataList());
  if (FindDatabaseData() != nullptr) throw EQDBException(20092, "Cannot create database. Database is already open");
  throw EQDBException(30058, "Not implemented yet");
}

void TQDBLocalSession::GetTablesList(plat::TStrings& List) { FindOrCreateDatabaseData().GetTablesList(List); }

bool TQDBLocalSession::TableExists(const std::string& TableName) {
  return FindOrCreateDatabaseData().TableExists(TableName);
}

void TQDBLocalSession::Commit(bool DoFlushBuffers) {
  if (!InTransaction) RaiseNotInTransaction();
  if (FDatabaseData != nullptr) FDatabaseData->Commit(SessionID, DoFlushBuffers);
  InTransaction = false;
}

void TQDBLocalSession::Rollback() {
  if (!InTransaction) RaiseNotInTransaction();
  if (FDatabaseData != nullptr) FDatabaseData->Rollback(SessionID);
  InTransaction = false;
}

void TQDBLocalSession::FlushBuffers() {
  if (FDatabaseData != nullptr) FDatabaseData->FlushBuffers();
}

}  // namespace qdb
