/*
 * Keeps a session's list of database components and its engine token, and opens and closes
 * databases for their users by counting references. DoOpenDatabase finds a listed component or
 * makes a temporary one; CloseDatabase gives the reference back and closes or deletes the
 * component when nothing keeps it. Activation stores a token in FHandle, with the default session
 * activated before any other, and deactivation closes the databases before that token is let go.
 * LockSession takes the session lock first and then makes the token current. With AutoSessionName
 * on, the session builds its own name and hands it to the datasets and databases of its owner.
 */
#include "engine/components/sessioncomponents/QDBSession.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "engine/components/sessioncomponents/AsciiNames.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessioncomponents/QDBDatabaseDataSet.h"
#include "engine/components/sessioncomponents/QDBSessionList.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/sessioncomponents/QDBSessionTokens.h"
#include "platform/data/DatabaseError.h"
#include "platform/rtl/Format.h"

namespace qdb {

namespace {
using SessionLockGuard = std::lock_guard<std::recursive_mutex>;

// Sets Flag for a scope, cleared on every path.
class TFlagScope {
public:
  explicit TFlagScope(bool& Flag) : FFlag(Flag) { FFlag = true; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;
  // Clears the flag instead of restoring its earlier value, so scopes on the same flag must not be
  // nested: the inner one would end the outer one's effect.
  ~TFlagScope() { FFlag = false; }

private:
  bool& FFlag;
};
}  // namespace

// Adding a session fails only when a session already there has AutoSessionName enabled; enabling
// it fails when there is any other session at all. With two plain sessions on one owner a third
// can be added, but none of them can switch the property on.
plat::TComponent* TQDBSession::CheckOwnerSessions(plat::TComponent* AOwner, bool Enabling, const TQDBSession* Self) {
  if (AOwner == nullptr) return AOwner;
  for (int i = 0; i < AOwner->ComponentCount(); ++i) {
    const auto* other = dynamic_cast<const TQDBSession*>(AOwner->Components(i));
    if (other == nullptr || other == Self) continue;
    if (Enabling)
      plat::DatabaseError("Cannot enable AutoSessionName property with more than one session on a form or data-module",
                          Self);
    if (other->FAutoSessionName)
      plat::DatabaseErrorFmt(
          "Cannot add a session to the form or data-module while session '%s' has AutoSessionName enabled",
          {other->Name()}, Self);
  }
  return AOwner;
}

// The check runs while the argument of the base constructor is evaluated, so a refused session has
// neither joined its owner nor entered the session list.
TQDBSession::TQDBSession(plat::TComponent* AOwner) : TComponent(CheckOwnerSessions(AOwner, false, nullptr)) {
  SessionList().AddSession(*this);
}

TQDBSession::~TQDBSession() {
  try {
    SetActive(false);
  } catch (...) {
    // A destructor has no way to report it; the session goes all the same.
  }
  // Must come before the session leaves the list, since it asks the list whether this is the
  // default session.
  LetGoOfDatabases();
  ReleaseSessionNumber();
  if (SessionListExists()) SessionList().RemoveSession(*this);
}

void TQDBSession::CheckInactive() const {
  if (Active()) plat::DatabaseError("Cannot perform this operation on an active session", this);
}

void TQDBSession::SetActive(bool Value) {
  if (Value == Active()) return;
  if (Value)
    Activate();
  else
    Deactivate();
}

void TQDBSession::Activate() {
  SessionLockGuard lock(SessionLock());
  // Runs before the name is checked, so the handler can still supply a missing session name.
  if (OnStartup) OnStartup(*this);
  if (FSessionName.empty()) plat::DatabaseError("Session name missing", this);
  if (!FDefault) DefaultSession().SetActive(true);
  if (FDefault) {
    InitEngineToken();
    FHandle = GetEngineToken();
  } else {
    FHandle = NewSessionToken();
  }
}

void TQDBSession::Deactivate() {
  SessionLockGuard lock(SessionLock());
  // The databases below are closed with this session's token as the current one.
  SetCurrentToken(FHandle);
  // Counts down because deleting a component shortens the list. If deleting entry 4 of 5 takes two
  // more along, indexes 3 and 2 are skipped and the walk goes on at 1.
  for (std::size_t i = FDatabases.size(); i-- > 0;) {
    if (i >= FDatabases.size()) continue;  // freeing one may have taken others along
    TQDBDatabase* database = FDatabases[i];
    if (database->Temporary)
      delete database;
    else
      database->Close();
  }
  if (FDefault) {
    DoneEngineToken();
  } else {
    FreeSessionToken(FHandle);
    // The token just freed must not stay current: the default session's takes its place, or none
    // when there is no default session.
    TQDBSession* defaultSession = SessionListExists() ? SessionList().DefaultSession() : nullptr;
    SetCurrentToken(defaultSession != nullptr ? defaultSession->FHandle : nullptr);
  }
  FHandle = nullptr;
}

void TQDBSession::MakeCurrent() {
  if (!Active()) SetActive(true);
  SetCurrentToken(FHandle);
}

void TQDBSession::LockSession() {
  SessionLock().lock();
  // When the token cannot be made current the lock is given back here, because a caller that gets
  // the exception will not call UnlockSession.
  try {
    MakeCurrent();
  } catch (...) {
    SessionLock().unlock();
    throw;
  }
}

void TQDBSession::UnlockSession() { SessionLock().unlock(); }

// Activates an inactive session as a side effect, so asking for the handle is not a mere read.
TQDBSessionComponentManager* TQDBSession::Handle() {
  MakeCurrent();
  return FHandle;
}

void TQDBSession::SetSessionName(const std::string& Value) {
  // With automatic naming on, only MakeAutoSessionName gets past this, by setting
  // FUpdatingAutoSessionName around its call.
  if (FAutoSessionName && !FUpdatingAutoSessionName)
    plat::DatabaseError("Cannot modify SessionName while AutoSessionName is enabled", this);
  CheckInactive();
  // An empty name is accepted here without a search for duplicates, but Activate refuses to start
  // a session that has none.
  if (!Value.empty()) {
    const TQDBSession* other = SessionList().FindSession(Value);
    if (other != nullptr && other != this) plat::DatabaseErrorFmt("Duplicate session name '%s'", {Value}, this);
  }
  FSessionName = Value;
}

void TQDBSession::SetAutoSessionName(bool Value) {
  // Setting the value it has changes nothing: no second number is taken.
  if (Value == FAutoSessionName) return;
  if (Value) {
    CheckInactive();
    CheckOwnerSessions(Owner(), true, this);
    // Taken after both checks, so a refusal uses up no number; a failure while the name is made
    // gives the number back.
    FSessionNumber = SessionList().TakeSessionNumber();
    FAutoSessionName = true;
    try {
      MakeAutoSessionName();
    } catch (...) {
      FAutoSessionName = false;
      ReleaseSessionNumber();
      throw;
    }
  } else {
    ReleaseSessionNumber();
    FAutoSessionName = false;
  }
}

void TQDBSession::ReleaseSessionNumber() {
  // A negative number means that none is held, which lets the destructor call this for every
  // session and makes a second call harmless.
  if (FSessionNumber < 0) return;
  if (SessionListExists()) SessionList().ReleaseSessionNumber(FSessionNumber);
  FSessionNumber = -1;
}

void TQDBSession::MakeAutoSessionName() {
  TFlagScope updating(FUpdatingAutoSessionName);
  // Numbers are shown from 1: a component named "Session1" that holds number 0 becomes
  // "Session1_1".
  SetSessionName(plat::Format("%s_%d", {Name(), FSessionNumber + 1}));
  ApplySessionName();
}

void TQDBSession::ApplySessionName() {
  plat::TComponent* owner = Owner();
  if (owner == nullptr) return;
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    plat::TComponent* component = owner->Components(i);
    if (auto* dataSet = dynamic_cast<TQDBDatabaseDataSet*>(component)) {
      // Only a name that differs goes through the setter, so a dataset already in this session is
      // spared the setter's checks.
      if (!SameAsciiName(dataSet->SessionName(), FSessionName)) dataSet->SetSessionName(FSessionName);
    } else if (auto* database = dynamic_cast<TQDBDatabase*>(component)) {
      if (!SameAsciiName(database->SessionName(), FSessionName)) database->SetSessionName(FSessionName);
    }
  }
}

void TQDBSession::Notification(plat::TComponent* AComponent, plat::TOperation Operation) {
  plat::TComponent::Notification(AComponent, Operation);
  if (!FAutoSessionName || Operation != plat::TOperation::opInsert) return;
  if (auto* dataSet = dynamic_cast<TQDBDatabaseDataSet*>(AComponent)) {
    dataSet->AssignSessionName(FSessionName);
  } else if (auto* database = dynamic_cast<TQDBDatabase*>(AComponent)) {
    // Joining keeps the session's database list and the component's session in step.
    if (database->Connected()) return;
    database->FSessionName = FSessionName;
    database->JoinSession(false);
  }
}

void TQDBSession::LetGoOfDatabases() {
  // Those it owns go first, each leaving the list; the others move to the default
  // session, or, when this is the default session, are left without one.
  for (std::size_t i = FDatabases.size(); i-- > 0;) {
    if (i >= FDatabases.size()) continue;
    if (FDatabases[i]->Owner() == this) delete FDatabases[i];
  }
  // Without a list or a default session there is nowhere to move the databases, so that case is
  // treated like the default session's own end.
  const bool isDefault = !SessionListExists() || SessionList().DefaultSession() == this ||
                         SessionList().DefaultSession() == nullptr;
  // Every pass has to take the last entry off the list, by popping, joining another session or
  // erasing; otherwise the loop would not end.
  while (!FDatabases.empty()) {
    TQDBDatabase* database = FDatabases.back();
    // The connection belongs to this session, so it is closed before the component changes
    // sessions.
    database->Close();
    if (isDefault) {
      FDatabases.pop_back();
      database->FSession = nullptr;
    } else {
      database->FSessionName.clear();
      try {
        database->JoinSession(false);
      } catch (...) {
        // Its alias is taken in the default session: it is left without a session.
        std::erase(FDatabases, database);
        database->FSession = nullptr;
      }
    }
  }
}

// A component made here stays in the unique_ptr until Open has succeeded, so a failed open deletes
// it again. The count is raised only after the open, so a failure leaves an existing component's
// count as it was.
TQDBDatabase& TQDBSession::DoOpenDatabase(const std::string& DatabaseName, plat::TComponent* Owner) {
  TQDBSessionLockScope lock(*this);
  TQDBDatabase* database = FindDatabaseForOwner(DatabaseName, Owner);
  std::unique_ptr<TQDBDatabase> made;
  if (database == nullptr) {
    made = std::make_unique<TQDBDatabase>(this);
    made->SetDatabaseName(DatabaseName);
    made->SetKeepConnection(FKeepConnections);
    made->Temporary = true;
    made->SilentMode = true;
    database = made.get();
  }
  database->Open();
  ++database->RefCount;
  made.release();  // owned by this session from now on
  return *database;
}

// With two users and no kept connection, the first call lowers the count from 2 to 1 and returns;
// the second reaches 0 and closes the component, or deletes it when temporary, after which the
// reference is dead. A kept connection stays open at count 0. FDestroying prevents a second delete
// when the call comes from the component's own destruction.
void TQDBSession::CloseDatabase(TQDBDatabase& Database) {
  if (Database.RefCount > 0) --Database.RefCount;
  if (Database.RefCount != 0 || Database.KeepConnection()) return;
  if (!Database.Temporary)
    Database.Close();
  else if (!Database.FDestroying)
    delete &Database;
}

TQDBDatabase* TQDBSession::FindDatabase(const std::string& DatabaseName) {
  TQDBSessionLockScope lock(*this);
  // A component without an alias is passed over even when the name sought is empty, unless it is a
  // temporary one.
  for (TQDBDatabase* database : FDatabases)
    if ((!database->DatabaseName().empty() || database->Temporary) &&
        SameAsciiName(database->DatabaseName(), DatabaseName))
      return database;
  return nullptr;
}

TQDBDatabase* TQDBSession::FindDatabaseForOwner(const std::string& DatabaseName, plat::TComponent* Owner) {
  TQDBSessionLockScope lock(*this);
  if (Owner == nullptr) return FindDatabase(DatabaseName);
  // With an owner given, only that owner's components that share their handle qualify; there is no
  // fallback to the rest of the session.
  for (TQDBDatabase* database : FDatabases)
    if (database->Owner() == Owner && database->HandleShared && SameAsciiName(database->DatabaseName(), DatabaseName))
      return database;
  return nullptr;
}

TQDBLocalSession* TQDBSession::FindSharedHandle(const std::string& DatabaseName) {
  // The first match in list order wins, and a component that is not connected is passed over even
  // if it shares handles.
  for (TQDBDatabase* database : FDatabases)
    if (database->Connected() && database->HandleShared && SameAsciiName(database->DatabaseName(), DatabaseName))
      return database->Handle();
  return nullptr;
}

void TQDBSession::DropConnections() {
  for (std::size_t i = FDatabases.size(); i-- > 0;) {
    if (i >= FDatabases.size()) continue;
    // Removes the temporary components that CloseDatabase left open at count 0 because they keep
    // their connection; those still referenced stay.
    if (FDatabases[i]->Temporary && FDatabases[i]->RefCount == 0) delete FDatabases[i];
  }
}

void TQDBSession::GetDatabaseNames(plat::TStrings& List) {
  std::vector<std::string> names;
  for (const TQDBDatabase* database : FDatabases) names.push_back(database->DatabaseName());
  // Sorting brings equal names together, which std::unique needs: "b", "a", "b" becomes "a", "b".
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  List.BeginUpdate();
  List.Clear();
  for (std::string& name : names) List.Add(std::move(name));
  List.EndUpdate();
}

void TQDBSession::GetTableNames(const std::string& DatabaseName, plat::TStrings& List) {
  List.BeginUpdate();
  List.Clear();
  if (!DatabaseName.empty()) {
    TQDBDatabase& database = OpenDatabase(DatabaseName);
    try {
      database.Handle()->GetTablesList(List);
    } catch (...) {
      CloseDatabase(database);
      List.EndUpdate();
      throw;
    }
    // Gives back the reference taken by the open, as the failure path does too; without it the
    // count would never return to 0. The component may be deleted here and must not be used
    // afterwards.
    CloseDatabase(database);
  }
  List.EndUpdate();
}

void TQDBSession::AddDatabase(TQDBDatabase& Database) {
  FDatabases.push_back(&Database);
  NotifyDatabaseEvent(TQDBDatabaseEvent::dbAdd, Database);
}

void TQDBSession::RemoveDatabase(TQDBDatabase& Database) {
  {
    // The lock covers only the change to the list and is released before the event, so the handler
    // runs without it and finds the database already gone from the list.
    SessionLockGuard lock(SessionLock());
    std::erase(FDatabases, &Database);
  }
  NotifyDatabaseEvent(TQDBDatabaseEvent::dbRemove, Database);
}

void TQDBSession::NotifyDatabaseEvent(TQDBDatabaseEvent Event, TQDBDatabase& Database) {
  if (OnDBNotify) OnDBNotify(Event, Database);
}

void TQDBSession::SetName(std::string Value) {
  TComponent::SetName(std::move(Value));
  // The automatic name contains the component's name, so a rename has to rebuild it and pass it
  // on.
  if (FAutoSessionName) MakeAutoSessionName();
}

}  // namespace qdb
