#pragma once
// TQDBBaseSession: one connection to one database as the storage engine knows it. The
// component layer's connection implements the database operations; this base keeps the
// connection's state and its registry of named objects (the per-field last
// autoincrement values), which belong to the connection and are never stored.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/foundation/containers/QDBSortedStringPtrArray.h"
#include "engine/storage/sessions/QDBSessionNamedObject.h"
#include "platform/rtl/StringList.h"

namespace qdb {

// The component-side session a connection belongs to.
class TQDBSessionComponentManager;

class TQDBBaseSession {
public:
  TQDBBaseSession() = default;
  virtual ~TQDBBaseSession() = default;
  TQDBBaseSession(const TQDBBaseSession&) = delete;
  TQDBBaseSession& operator=(const TQDBBaseSession&) = delete;

  virtual bool GetConnected() = 0;
  virtual void SetConnected(bool Value) = 0;
  virtual bool GetSuppressDBHeaderErrors() = 0;
  virtual void SetSuppressDBHeaderErrors(bool Value) = 0;
  virtual void CreateDatabase() = 0;
  virtual void DeleteDatabase() = 0;
  virtual void RenameDatabase(const std::string& NewDatabaseFileName) = 0;
  virtual void GetTablesList(plat::TStrings& List) = 0;
  virtual bool TableExists(const std::string& TableName) = 0;
  // Registers Value and takes it over, replacing an object of the same name (Value's
  // ID -1) or ID. Registering the object already registered keeps it as it is.
  virtual void SetObject(std::unique_ptr<TQDBSessionNamedObject> Value);
  // The first object whose name equals ObjectName regardless of case, or nullptr.
  virtual TQDBSessionNamedObject* GetObjectByName(std::string_view ObjectName);
  virtual TQDBSessionNamedObject* GetObjectByID(std::int32_t id);
  // Frees the first object of that ID; nothing when none.
  virtual void DeleteObject(std::int32_t id);
  virtual void StartTransaction() = 0;
  virtual void Commit(bool DoFlushBuffers) = 0;
  virtual void Rollback() = 0;
  virtual void FlushBuffers() = 0;

  std::string DatabaseName;
  std::string DatabaseFileName;
  std::int32_t SessionID = -1;
  bool InTransaction = false;
  bool ReadOnly = false;
  bool Exclusive = false;
  bool InMemory = false;
  std::string Login;
  // Not owned.
  TQDBSessionComponentManager* SessionComponentManager = nullptr;
  std::int32_t MaxSessionCount = 0;
  bool RepairNeeded = false;
  // The connection opens the file to repair it: a file cut short of its pages is taken.
  bool OpensForRepair = false;
  bool MultiUser = false;
  std::string SessionName;

private:
  TQDBSortedStringPtrArray<TQDBSessionNamedObject> FSessionNamedObjectList;
};

}  // namespace qdb
