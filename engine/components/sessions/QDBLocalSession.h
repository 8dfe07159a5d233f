#pragma once
// TQDBLocalSession: one connection of a database component to the shared database
// object of the process list that serves its alias: "MEMORY" (exactly so written) the
// in-memory database, "TEMP" the temporary database. Every search of the list, and the
// whole of connecting, disconnecting and creating a database, holds the list's lock.
//
// Database files are not served yet: an alias that names a file raises 30058.

#include <cstdint>
#include <string>

#include "engine/storage/disk/QDBPassword.h"
#include "engine/storage/sessions/QDBBaseSession.h"

namespace qdb {

class TQDBDatabaseData;

class TQDBLocalSession : public TQDBBaseSession {
public:
  TQDBLocalSession() = default;
  ~TQDBLocalSession() override;

  bool GetConnected() override { return FDatabaseData != nullptr; }
  // Connects to (or disconnects from) the database object of the alias; nothing when
  // the state already is Value.
  void SetConnected(bool Value) override;
  // Only database files have header errors to suppress.
  bool GetSuppressDBHeaderErrors() override { return false; }
  void SetSuppressDBHeaderErrors(bool) override {}
  // 20092 "Cannot create database. Database is already open" for "MEMORY", "TEMP" and
  // any database object already in the list.
  void CreateDatabase() override;
  // The database component deletes and renames the file itself.
  void DeleteDatabase() override {}
  void RenameDatabase(const std::string&) override {}
  void GetTablesList(plat::TStrings& List) override;
  bool TableExists(const std::string& TableName) override;
  void StartTransaction() override { InTransaction = true; }
  // 20229 "Database is not within a transaction. Cannot perform operation" outside a
  // transaction; a failed commit or rollback leaves the transaction open.
  void Commit(bool DoFlushBuffers) override;
  void Rollback() override;
  void FlushBuffers() override;

  TQDBDatabaseData* DatabaseData() const { return FDatabaseData; }
  TQDBPassword& Password() { return FPassword; }
  std::int32_t PageSize() const { return FPageSize; }
  void SetPageSize(std::int32_t Value) { FPageSize = Value; }
  std::int32_t PageCountInExtent() const { return FPageCountInExtent; }
  void SetPageCountInExtent(std::int32_t Value) { FPageCountInExtent = Value; }

private:
  bool IsSameDatabase(const TQDBDatabaseData& Data) const;
  // Under the list's lock: the entry serving this connection, or nullptr.
  TQDBDatabaseData* FindDatabaseData() const;
  TQDBDatabaseData& FindOrCreateDatabaseData() const;
  void Connect();
  void Disconnect();

  TQDBDatabaseData* FDatabaseData = nullptr;  // not owned
  TQDBPassword FPassword;
  std::int32_t FPageSize = 0;
  std::int32_t FPageCountInExtent = 0;
};

}  // namespace qdb
