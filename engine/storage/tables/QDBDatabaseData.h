#pragma once
// TQDBDatabaseData: one open database of the process, shared by every session that
// works on it: the sessions connected, the one table object of each open table, the
// page manager of a database file, and the lock that serialises all engine work on the
// database inside the process. Variants: the database file, the in-memory database
// "MEMORY" and the temporary database "TEMP".
//
// The lock is re-entrant; every operation takes it and releases it on every path, and
// the tables' Lock is this same lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/storage/cache/QDBPageManager.h"
#include "platform/rtl/StringList.h"

namespace qdb {

class TQDBBaseSession;
class TQDBCursor;
class TQDBTableData;

class TQDBDatabaseData {
public:
  TQDBDatabaseData();
  TQDBDatabaseData(const TQDBDatabaseData&) = delete;
  TQDBDatabaseData& operator=(const TQDBDatabaseData&) = delete;
  // Frees every table object, then leaves the component layer's list of databases.
  virtual ~TQDBDatabaseData();

  void Lock() { FCSect.lock(); }
  void Unlock() { FCSect.unlock(); }
  // Takes the lock only when no other thread holds it.
  bool TryLock() { return FCSect.try_lock(); }

  // Appends the session and makes it session 0 (the file variant numbers its own).
  virtual void ConnectSession(TQDBBaseSession& Session);
  virtual void DisconnectSession(TQDBBaseSession& Session);
  // Deletes this object (made with new) when no session is connected; the caller
  // must not use it afterwards.
  virtual void FreeIfNoSessionsConnected();
  // Appends the names of the open tables, in order of opening; List is not cleared.
  virtual void GetTablesList(plat::TStrings& List);
  virtual void CreateDatabase() {}
  // The open table object of the cursor's table name, whatever its case; nullptr.
  virtual TQDBTableData* FindTableData(const TQDBCursor& Cursor);
  // The open table object, made by the variant when there is none.
  virtual TQDBTableData* FindOrCreateTableData(const TQDBCursor& Cursor);
  virtual std::int32_t GetNewObjectId() = 0;
  // Writes the session's pages.
  virtual void Commit(std::int32_t SessionID, bool DoFlushBuffers);
  // Throws the session's pages away, then lets every open table catch up, each also
  // when an earlier one failed; the first failure is raised at the end.
  virtual void Rollback(std::int32_t SessionID);
  virtual void FlushBuffers() {}
  // What an open for a repair rebuilt of the database's own structures, one line each.
  virtual std::vector<std::string> RepairNotes() const { return {}; }

  bool TableExists(const std::string& TableName);

  const std::vector<TQDBBaseSession*>& SessionList() const { return FSessionList; }
  const std::vector<TQDBTableData*>& TableDataList() const { return FTableDataList; }
  const std::string& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(std::string Name) { FDatabaseName = std::move(Name); }
  TQDBPageManager* PageManager() const { return FPageManager.get(); }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool MultiUser() const { return FMultiUser; }
  void SetMultiUser(bool Value) { FMultiUser = Value; }
  const std::string& SessionName() const { return FSessionName; }
  void SetSessionName(std::string Name) { FSessionName = std::move(Name); }

protected:
  // The variant's table object for the cursor's table, already in the list.
  virtual TQDBTableData* CreateTableData(const TQDBCursor& Cursor) = 0;
  // Takes ownership of a new table object and appends it to the list.
  TQDBTableData* AddTableData(std::unique_ptr<TQDBTableData> TableData);
  void SetPageManager(std::unique_ptr<TQDBPageManager> PageManager) { FPageManager = std::move(PageManager); }

private:
  friend class TQDBTableData;  // a table object leaves the list as it is freed
  void RemoveTableData(const TQDBTableData* TableData);

  std::recursive_mutex FCSect;
  std::vector<TQDBBaseSession*> FSessionList;
  std::unique_ptr<TQDBPageManager> FPageManager;
  std::vector<TQDBTableData*> FTableDataList;  // owned; each removes itself when freed
  std::string FDatabaseName;
  bool FReadOnly = false;
  bool FMultiUser = false;
  std::string FSessionName;
};

// Holds a database's lock for a scope.
class TQDBDatabaseLock {
public:
  explicit TQDBDatabaseLock(TQDBDatabaseData& Database) : FDatabase(Database) { FDatabase.Lock(); }
  TQDBDatabaseLock(const TQDBDatabaseLock&) = delete;
  TQDBDatabaseLock& operator=(const TQDBDatabaseLock&) = delete;
  ~TQDBDatabaseLock() { FDatabase.Unlock(); }

private:
  TQDBDatabaseData& FDatabase;
};

}  // namespace qdb
