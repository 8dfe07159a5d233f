#pragma once
// TQDBSession: a named group of database components. Inactive it has no token;
// activating it (Active, LockSession, Handle) gives it one, the default session first.
// Its name is unique in the process (regardless of ASCII case); with AutoSessionName
// it is the component's name and a number of its own ("Sess_1"), given back when the
// session turns AutoSessionName off or is freed.

#include <functional>
#include <string>

#include "platform/data/Component.h"

namespace qdb {

class TQDBSessionComponentManager;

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

  std::function<void(TQDBSession&)> OnStartup;

private:
  friend class TQDBSessionList;
  static plat::TComponent* CheckOwnerSessions(plat::TComponent* AOwner, bool Enabling, const TQDBSession* Self);
  void CheckInactive() const;
  void Activate();
  void Deactivate();
  void MakeCurrent();
  void MakeAutoSessionName();
  void ReleaseSessionNumber();

  TQDBSessionComponentManager* FHandle = nullptr;  // owned unless it is the engine token
  bool FKeepConnections = true;
  bool FDefault = false;
  bool FAutoSessionName = false;
  bool FUpdatingAutoSessionName = false;
  std::string FSessionName;
  int FSessionNumber = -1;
};

}  // namespace qdb
