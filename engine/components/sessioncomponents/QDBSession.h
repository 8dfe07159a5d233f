#pragma once
// TQDBSession: a named group of database components. Inactive it has no token;
// activating it (Active, LockSession, Handle) gives it one, the default session first.
// Its name is unique in the process (regardless of ASCII case); with AutoSessionName
// it is the component's name and a number of its own ("Sess_1"), given back when the
// session turns AutoSessionName off or is freed.
//
// Its databases: the components that joined it, and temporary ones it makes for an
// alias no component carries (silent, counted by reference). Deactivating it frees
// the temporary ones and closes the others; freeing it frees those it owns and moves
// the others to the default session.

#include <functional>
#include <string>
#include <vector>

#include "platform/data/Component.h"
#include "platform/rtl/StringList.h"

namespace qdb {

class TQDBDatabase;
class TQDBLocalSession;
class TQDBSessionComponentManager;

enum class TQDBDatabaseEvent { dbOpen, dbClose, dbAdd, dbRemove };

class TQDBSession : public plat::TComponent {
public:
  // "Cannot add a session to the form or data-module while session '%s' has
  // AutoSessionName enabled" when the owner holds such a session.
  explicit TQDBSession(plat::TComponent* AOwner = nullptr);
  ~TQDBSession() override;

  bool Active() const { return FHandle != nullptr; }
  void SetActive(bool Value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  // Takes SessionLock and makes the session current (activating it); when that fails
  // the lock is given back and the error passes on.
  void LockSession();
  void UnlockSession();
  // The token, the session made current (and active) first.
  TQDBSessionComponentManager* Handle();

  const std::string& SessionName() const { return FSessionName; }
  void SetSessionName(const std::string& Value);
  bool AutoSessionName() const { return FAutoSessionName; }
  void SetAutoSessionName(bool Value);
  bool KeepConnections() const { return FKeepConnections; }
  void SetKeepConnections(bool Value) { FKeepConnections = Value; }
  bool IsDefault() const { return FDefault; }
  void SetName(std::string Value);

  // The database of the alias (an unreferenced temporary one made and freed when its
  // open fails), opened, with one more reference.
  TQDBDatabase& OpenDatabase(const std::string& DatabaseName) { return DoOpenDatabase(DatabaseName, nullptr); }
  TQDBDatabase& DoOpenDatabase(const std::string& DatabaseName, plat::TComponent* Owner);
  // One reference less; without references and KeepConnection the database closes
  // (a temporary one is freed).
  void CloseDatabase(TQDBDatabase& Database);
  // The database of the alias (ASCII case folded; a temporary one may have none).
  TQDBDatabase* FindDatabase(const std::string& DatabaseName);
  TQDBDatabase* FindDatabaseForOwner(const std::string& DatabaseName, plat::TComponent* Owner);
  // The connection of a connected database of the alias that shares it.
  TQDBLocalSession* FindSharedHandle(const std::string& DatabaseName);
  // Frees the temporary databases without references, last to first.
  void DropConnections();
  // The aliases, sorted, each once.
  void GetDatabaseNames(plat::TStrings& List);
  void GetTableNames(const std::string& DatabaseName, plat::TStrings& List);
  void AddDatabase(TQDBDatabase& Database);
  void RemoveDatabase(TQDBDatabase& Database);
  int DatabaseCount() const { return int(FDatabases.size()); }
  TQDBDatabase& Databases(int Index) const { return *FDatabases.at(std::size_t(Index)); }
  void NotifyDatabaseEvent(TQDBDatabaseEvent Event, TQDBDatabase& Database);

  std::function<void(TQDBSession&)> OnStartup;
  std::function<void(TQDBDatabaseEvent, TQDBDatabase&)> OnDBNotify;

protected:
  // With AutoSessionName, an engine dataset or database component put into the owner
  // takes this session's name (a database that is not connected joins this session).
  // A component being made or freed is not seen here: its own type is not yet, or no
  // longer, there.
  void Notification(plat::TComponent* AComponent, plat::TOperation Operation) override;

private:
  friend class TQDBSessionList;
  static plat::TComponent* CheckOwnerSessions(plat::TComponent* AOwner, bool Enabling, const TQDBSession* Self);
  void CheckInactive() const;
  void Activate();
  void Deactivate();
  void MakeCurrent();
  void MakeAutoSessionName();
  void ReleaseSessionNumber();
  // Gives the session's name to the datasets and databases of the owner.
  void ApplySessionName();
  // Frees the databases this session owns and moves the others to the default session.
  void LetGoOfDatabases();

  TQDBSessionComponentManager* FHandle = nullptr;  // owned unless it is the engine token
  bool FKeepConnections = true;
  bool FDefault = false;
  bool FAutoSessionName = false;
  bool FUpdatingAutoSessionName = false;
  std::string FSessionName;
  int FSessionNumber = -1;
  std::vector<TQDBDatabase*> FDatabases;  // not owned
};

// Holds a session locked (and current) for a scope.
class TQDBSessionLockScope {
public:
  explicit TQDBSessionLockScope(TQDBSession& Session) : FSession(Session) { FSession.LockSession(); }
  TQDBSessionLockScope(const TQDBSessionLockScope&) = delete;
  TQDBSessionLockScope& operator=(const TQDBSessionLockScope&) = delete;
  ~TQDBSessionLockScope() { FSession.UnlockSession(); }

private:
  TQDBSession& FSession;
};

}  // namespace qdb
