/*
 * Runs a session's life: it registers on construction, gets a token on activation and gives it up
 * on deactivation or destruction. Having a handle is what makes a session active, and its name can
 * change only without one. Opening a session does not by itself make its token current;
 * LockSession and Handle do that through MakeCurrent.
 */
#include "engine/components/sessionlist/QDBSession.h"

#include <mutex>

#include "engine/components/sessionlist/QDBSessionList.h"
#include "engine/components/sessionlist/QDBSessionTokens.h"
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
  ~TFlagScope() { FFlag = false; }

private:
  bool& FFlag;
};
}  // namespace

// Returns the owner so that the check can run in the constructor's initializer, before the base is
// built. Enabling is refused by any other session of the owner, adding only by one with
// AutoSessionName: two plain sessions may share an owner, but then neither can turn it on.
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

TQDBSession::TQDBSession(plat::TComponent* AOwner) : TComponent(CheckOwnerSessions(AOwner, false, nullptr)) {
  SessionList().AddSession(*this);
}

TQDBSession::~TQDBSession() {
  try {
    SetActive(false);
  } catch (...) {
    // A destructor has no way to report it; the session goes all the same.
  }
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
  // Runs while the handle is still null, so the handler can still set the session name that the
  // next line demands.
  if (OnStartup) OnStartup(*this);
  if (FSessionName.empty()) plat::DatabaseError("Session name missing", this);
  // If the default session cannot open, its error leaves this one inactive, before a token is
  // made.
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
  // For the default session this makes the engine token current, so that DoneEngineToken clears it
  // and no freed token stays current.
  SetCurrentToken(FHandle);
  if (FDefault) {
    DoneEngineToken();
  } else {
    FreeSessionToken(FHandle);
    // The default session may be closed or already freed; then no token is current.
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
  // On success the lock stays held until UnlockSession, so each successful call needs one.
  SessionLock().lock();
  try {
    MakeCurrent();
  } catch (...) {
    SessionLock().unlock();
    throw;
  }
}

void TQDBSession::UnlockSession() { SessionLock().unlock(); }

// Unlike LockSession it returns without SessionLock held, so another thread may change the current
// session right after.
TQDBSessionComponentManager* TQDBSession::Handle() {
  MakeCurrent();
  return FHandle;
}

void TQDBSession::SetSessionName(const std::string& Value) {
  if (FAutoSessionName && !FUpdatingAutoSessionName)
    plat::DatabaseError("Cannot modify SessionName while AutoSessionName is enabled", this);
  CheckInactive();
  // An empty name skips the duplicate check, since FindSession would answer it with the default
  // session. Several sessions can thus be unnamed, but Activate refuses them.
  if (!Value.empty()) {
    const TQDBSession* other = SessionList().FindSession(Value);
    // Finding itself is allowed, so "main" can become "Main".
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
    FSessionNumber = SessionList().TakeSessionNumber();
    FAutoSessionName = true;
    try {
      MakeAutoSessionName();
    } catch (...) {
      // The generated name may already belong to another session. SetSessionName assigns only
      // after its checks, so undoing the flag and the number restores the former state.
      FAutoSessionName = false;
      ReleaseSessionNumber();
      throw;
    }
  } else {
    // The session keeps the generated name as an ordinary one, which can now be changed.
    ReleaseSessionNumber();
    FAutoSessionName = false;
  }
}

void TQDBSession::ReleaseSessionNumber() {
  // -1 means no number is held; resetting to it keeps the destructor from giving back a number
  // twice.
  if (FSessionNumber < 0) return;
  if (SessionListExists()) SessionList().ReleaseSessionNumber(FSessionNumber);
  FSessionNumber = -1;
}

void TQDBSession::MakeAutoSessionName() {
  // The flag lets this call past SetSessionName's ban on changing an automatic name.
  TFlagScope updating(FUpdatingAutoSessionName);
  // Numbers count from 0 but names from 1: "Sess" with number 0 becomes "Sess_1".
  SetSessionName(plat::Format("%s_%d", {Name(), FSessionNumber + 1}));
}

void TQDBSession::SetName(std::string Value) {
  TComponent::SetName(std::move(Value));
  // The number is kept: renaming "Sess" to "Main" turns "Sess_1" into "Main_1".
  if (FAutoSessionName) MakeAutoSessionName();
}

}  // namespace qdb
