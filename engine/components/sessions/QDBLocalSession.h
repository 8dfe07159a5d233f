#pragma once
// TQDBLocalSession: one connection of a database component to the shared database
// object of the process list that serves its alias: "MEMORY" (exactly so written) the
// in-memory database, "TEMP" the temporary database, any other alias the database file
// of DatabaseFileName. Every search of the list, and the whole of connecting,
// disconnecting and creating a database, holds the list's lock.
//
// Database files: one object per path (compared byte for byte, as the file system
// does) and session name (compared regardless of case; empty for single-user
// connections). The object is made by the first connection and freed with the last.

#include <cstdint>
#include <string>

#include "engine/storage/disk/QDBPassword.h"
#include "engine/storage/sessions/QDBBaseSession.h"

namespace qdb {

class TQDBDatabaseData;
class TQDBDiskDatabaseData;

class TQDBLocalSession : public TQDBBaseSession {
public:
  TQDBLocalSession() = default;
  ~TQDBLocalSession() override;

  bool GetConnected() override { return FDatabaseData != nullptr; }
  // Connects to (or disconnects from) the database object of the alias; nothing when
  // the state already is Value. A connect that fails leaves the connection
  // disconnected and no object behind that nobody uses, and passes its error on.
  void SetConnected(bool Value) override;
  // Only database files have header errors to suppress.
  bool GetSuppressDBHeaderErrors() override;
  void SetSuppressDBHeaderErrors(bool Value) override;
  // Creates the database file and closes it again, leaving the connection
  // disconnected. 20092 "Cannot create database. Database is already open" for
  // "MEMORY", "TEMP" and a path open in the process under any session name.
  void CreateDatabase() override;
  // The database component deletes and renames the file itself.
  void DeleteDatabase() override {}
  void RenameDatabase(const std::string&) override {}
  // These three need a connection (30606 without one).
  void GetTablesList(plat::TStrings& List) override;
  bool TableExists(const std::string& TableName) override;
  void FlushBuffers() override;
  void StartTransaction() override { InTransaction = true; }
  // 20229 "Database is not within a transaction. Cannot perform operation" outside a
  // transaction; a failed commit or rollback leaves the transaction open.
  void Commit(bool DoFlushBuffers) override;
  void Rollback() override;

  // Cuts the file after its last used page; nothing for MEMORY and TEMP.
  void TruncateDatabase();
  // The connections of every process to the file; 0 for MEMORY and TEMP.
  std::int32_t GetDBFileConnectionsCount();

  TQDBDatabaseData* DatabaseData() const { return FDatabaseData; }
  TQDBPassword& Password() { return FPassword; }
  std::int32_t PageSize() const { return FPageSize; }
  void SetPageSize(std::int32_t Value) { FPageSize = Value; }
  std::int32_t PageCountInExtent() const { return FPageCountInExtent; }
  void SetPageCountInExtent(std::int32_t Value) { FPageCountInExtent = Value; }

private:
  bool IsBuiltInAlias() const;
  bool IsSameDatabase(const TQDBDatabaseData& Data) const;
  // Under the list's lock: the entry serving this connection, or nullptr.
  TQDBDatabaseData* FindDatabaseData() const;
  // A new database file object with this connection's settings, in the list.
  TQDBDiskDatabaseData& CreateDatabaseData() const;
  TQDBDatabaseData& FindOrCreateDatabaseData() const;
  TQDBDatabaseData& ConnectedDatabaseData() const;
  // The file object of the connection, or nullptr (not connected, MEMORY, TEMP).
  TQDBDiskDatabaseData* DiskDatabaseData() const;
  void Connect();
  void JoinDatabaseFile(TQDBDiskDatabaseData& Data);
  // Takes the connection out of Data (when it is in it) and frees a file object left
  // without connections; a failure comes afterwards, the connection disconnected.
  void Leave(TQDBDatabaseData& Data);
  void Disconnect();

  TQDBDatabaseData* FDatabaseData = nullptr;  // not owned
  TQDBPassword FPassword;
  std::int32_t FPageSize = 0;
  std::int32_t FPageCountInExtent = 0;
};

}  // namespace qdb
