#include "engine/components/sessions/QDBLocalSession.h"

#include <algorithm>
#include <exception>

#include "engine/components/databaselist/QDBDatabaseDataList.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/storage/disktables/QDBDiskDatabaseData.h"
#include "engine/storage/tables/QDBDatabaseData.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/text/CaseMapping.h"

namespace qdb {

namespace {
constexpr const char* kInMemoryAlias = "MEMORY";
constexpr const char* kTemporaryAlias = "TEMP";

[[noreturn]] void RaiseNotInTransaction() {
  throw EQDBException(20229, "Database is not within a transaction. Cannot perform operation");
}

bool IsDatabaseFile(const TQDBDatabaseData& Data) {
  const TQDBDatabaseDataList& list = DatabaseDataList();
  return !list.IsInMemoryDatabase(Data) && !list.IsTemporaryDatabase(Data);
}

bool IsConnectedTo(const TQDBDatabaseData& Data, const TQDBBaseSession& Session) {
  const std::vector<TQDBBaseSession*>& sessions = Data.SessionList();
  return std::find(sessions.begin(), sessions.end(), &Session) != sessions.end();
}
}  // namespace

TQDBLocalSession::~TQDBLocalSession() {
  // A connection is disconnected by its component before it is freed; one that was
  // not must not stay in its database's session list.
  if (FDatabaseData == nullptr) return;
  try {
    Disconnect();
  } catch (...) {
    // A destructor has no way to report it; the connection has left all the same.
  }
}

bool TQDBLocalSession::IsBuiltInAlias() const {
  return DatabaseName == kInMemoryAlias || DatabaseName == kTemporaryAlias;
}

bool TQDBLocalSession::IsSameDatabase(const TQDBDatabaseData& Data) const {
  // Only the aliases spelled exactly so name the two built-in databases.
  const TQDBDatabaseDataList& list = DatabaseDataList();
  if (DatabaseName == kInMemoryAlias) return list.IsInMemoryDatabase(Data);
  if (DatabaseName == kTemporaryAlias) return list.IsTemporaryDatabase(Data);
  // A file that happens to be called "memory" or "temp" is a file all the same. Paths
  // compare as the file system does, byte for byte: "Book.lrx" and "book.lrx" are two
  // files.
  return IsDatabaseFile(Data) && Data.DatabaseName() == DatabaseFileName &&
         plat::AnsiUpperCase(Data.SessionName()) == plat::AnsiUpperCase(SessionName);
}

TQDBDatabaseData* TQDBLocalSession::FindDatabaseData() const {
  TQDBDatabaseDataList& list = DatabaseDataList();
  TQDBDatabaseDataListLock lock(list);
  for (TQDBDatabaseData* data : list.Items())
    if (IsSameDatabase(*data)) return data;
  return nullptr;
}

TQDBDiskDatabaseData& TQDBLocalSession::CreateDatabaseData() const {
  auto data = std::make_unique<TQDBDiskDatabaseData>();
  data->SetDatabaseName(DatabaseFileName);
  data->SetReadOnly(ReadOnly);
  data->SetPassword(FPassword);
  data->SetSessionName(SessionName);
  // A connection that names no size leaves the file's defaults.
  if (MaxSessionCount > 0) data->SetMaxSessionCount(MaxSessionCount);
  if (FPageSize > 0) data->SetPageSize(FPageSize);
  if (FPageCountInExtent > 0) data->SetPageCountInExtent(FPageCountInExtent);
  return static_cast<TQDBDiskDatabaseData&>(DatabaseDataList().Add(std::move(data)));
}

TQDBDatabaseData& TQDBLocalSession::FindOrCreateDatabaseData() const {
  TQDBDatabaseDataListLock lock(DatabaseDataList());
  if (TQDBDatabaseData* data = FindDatabaseData()) return *data;
  return CreateDatabaseData();
}

TQDBDatabaseData& TQDBLocalSession::ConnectedDatabaseData() const {
  if (FDatabaseData == nullptr)
    throw EQDBException(OwnErrorCode::DatabaseNotConnected, "Database '%s' is not connected", {DatabaseName});
  return *FDatabaseData;
}

TQDBDiskDatabaseData* TQDBLocalSession::DiskDatabaseData() const {
  if (FDatabaseData == nullptr || !IsDatabaseFile(*FDatabaseData)) return nullptr;
  return static_cast<TQDBDiskDatabaseData*>(FDatabaseData);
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
  TQDBDatabaseData& data = FindOrCreateDatabaseData();
  try {
    const bool isFile = IsDatabaseFile(data);
    // A repair or compaction in place replaces the file: an exclusive connection
    // cannot share it with others of the process.
    if (isFile && Exclusive && !data.SessionList().empty())
      throw EQDBException(OwnErrorCode::DatabaseOpenElsewhere,
                          "Cannot open database '%s' in exclusive mode. Database is open by another connection",
                          {DatabaseFileName});
    data.ConnectSession(*this);
    // Read-only when either the connection asks for it or the file is open so.
    ReadOnly = ReadOnly || data.ReadOnly();
    if (isFile) JoinDatabaseFile(static_cast<TQDBDiskDatabaseData&>(data));
  } catch (...) {
    // The error that refused the connection is the one reported.
    try {
      Leave(data);
    } catch (...) {
    }
    throw;
  }
  FDatabaseData = &data;
}

void TQDBLocalSession::JoinDatabaseFile(TQDBDiskDatabaseData& Data) {
  // The first connection's password was checked as the file was opened; every later
  // one must bring the same.
  if (Data.Encrypted() && !Data.Password().Password.empty() && Data.Password().Password != FPassword.Password)
    throw EQDBException(20298, "Database password is invalid.");
  FPassword = Data.Password();
  // The file's own settings win over those the component asked for.
  FPageSize = Data.PageSize();
  FPageCountInExtent = Data.PageCountInExtent();
  MaxSessionCount = Data.MaxSessionCount();
}

void TQDBLocalSession::Leave(TQDBDatabaseData& Data) {
  std::exception_ptr failure;
  if (IsConnectedTo(Data, *this)) {
    try {
      Data.DisconnectSession(*this);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // "MEMORY" and "TEMP" stay in the list until the engine is finalized.
  if (IsDatabaseFile(Data)) Data.FreeIfNoSessionsConnected();
  if (failure) std::rethrow_exception(failure);
}

void TQDBLocalSession::Disconnect() {
  TQDBDatabaseDataListLock lock(DatabaseDataList());
  TQDBDatabaseData& data = *FDatabaseData;
  // The connection lets go of the object on every path, so that it reads as
  // disconnected and never reaches a freed object.
  FDatabaseData = nullptr;
  Leave(data);
}

bool TQDBLocalSession::GetSuppressDBHeaderErrors() {
  TQDBDiskDatabaseData* data = DiskDatabaseData();
  return data != nullptr && data->GetSuppressDBHeaderErrors();
}

void TQDBLocalSession::SetSuppressDBHeaderErrors(bool Value) {
  if (TQDBDiskDatabaseData* data = DiskDatabaseData()) data->SetSuppressDBHeaderErrors(Value);
}

void TQDBLocalSession::TruncateDatabase() {
  if (TQDBDiskDatabaseData* data = DiskDatabaseData()) data->TruncateDatabase();
}

std::int32_t TQDBLocalSession::GetDBFileConnectionsCount() {
  TQDBDiskDatabaseData* data = DiskDatabaseData();
  return data != nullptr ? data->GetDBFileConnectionsCount() : 0;
}

void TQDBLocalSession::CreateDatabase() {
  TQDBDatabaseDataList& list = DatabaseDataList();
  TQDBDatabaseDataListLock lock(list);
  // A file open in the process under any session name must not be replaced.
  const bool open = IsBuiltInAlias() || std::any_of(list.Items().begin(), list.Items().end(), [this](auto* data) {
                      return IsDatabaseFile(*data) && data->DatabaseName() == DatabaseFileName;
                    });
  if (open) throw EQDBException(20092, "Cannot create database. Database is already open");
  TQDBDiskDatabaseData& data = CreateDatabaseData();
  try {
    data.CreateDatabase();
  } catch (...) {
    data.FreeIfNoSessionsConnected();
    throw;
  }
  data.FreeIfNoSessionsConnected();
}

void TQDBLocalSession::GetTablesList(plat::TStrings& List) { ConnectedDatabaseData().GetTablesList(List); }

bool TQDBLocalSession::TableExists(const std::string& TableName) {
  return ConnectedDatabaseData().TableExists(TableName);
}

void TQDBLocalSession::FlushBuffers() { ConnectedDatabaseData().FlushBuffers(); }

void TQDBLocalSession::Commit(bool DoFlushBuffers) {
  if (!InTransaction) RaiseNotInTransaction();
  if (FDatabaseData != nullptr) FDatabaseData->Commit(SessionID, DoFlushBuffers);
  InTransaction = false;
}

void TQDBLocalSession::Rollback() {
  if (!InTransaction) RaiseNotInTransaction();
  // The transaction ends also when giving back its new pages fails (a full disk): its
  // changes are gone by then, and the next transaction must be able to start.
  const plat::TScopeExit ended([this] { InTransaction = false; });
  if (FDatabaseData != nullptr) FDatabaseData->Rollback(SessionID);
}

}  // namespace qdb
