/*
 * Opens, shares, repairs and closes the connection of a database component that belongs to a
 * session. Open joins the session named by FSessionName, then either takes over a connection
 * shared under the same alias or builds its own from the component's settings, asking for a
 * password or a repair on the way. FHandle is the one connection pointer, and FAcquiredHandle
 * tells whether the component merely borrows it or must free it. Close reverses this: the event
 * first, then the datasets, then the components sharing the connection, and the connection itself
 * last.
 */
#include "engine/components/sessioncomponents/QDBDatabase.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/components/sessioncomponents/QDBDatabaseDataSet.h"
#include "engine/components/sessioncomponents/QDBFlagRestore.h"
#include "engine/components/sessioncomponents/QDBSession.h"
#include "engine/components/sessioncomponents/QDBSessionList.h"
#include "engine/components/sessioncomponents/QDBSessionTokens.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/userinterface/QDBPasswordDialog.h"
#include "engine/components/userinterface/QDBUserInterface.h"
#include "engine/components/userinterface/QDBWaitForm.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/componentservices/QDBDesignMode.h"
#include "engine/storage/tables/QDBDatabaseData.h"
#include "platform/data/DatabaseError.h"
#include "platform/rtl/Format.h"
#include "platform/text/FormatSettings.h"

namespace qdb {

namespace {
constexpr double kEngineVersion = 6.2;
// Files of older headers are converted, not repaired.
constexpr double kOldestCurrentFormat = 2.99;
constexpr std::int32_t kIncorrectPassword = 30445;

}  // namespace

TQDBDatabase::TQDBDatabase(plat::TComponent* AOwner) : TComponent(AOwner) {
  auto* ownerSession = dynamic_cast<TQDBSession*>(AOwner);
  FSession = ownerSession != nullptr ? ownerSession : &DefaultSession();
  FSessionName = FSession->SessionName();
  FSession->AddDatabase(*this);
}

TQDBDatabase::~TQDBDatabase() {
  // While this is set, SetSessionName stores a new name without joining a session.
  FDestroying = true;
  try {
    Close();
  } catch (...) {
    // A destructor has no way to report it; the connection is freed all the same.
  }
  // Sessions are reached through FSession only while the session list exists; after that the
  // pointer may no longer lead to a live session.
  if (FSession != nullptr && SessionListExists()) FSession->RemoveDatabase(*this);
}

std::string TQDBDatabase::CurrentVersion() {
  // Invariant settings keep the point as decimal separator in every locale, so 6.2 becomes "6.20 "
  // with its trailing space.
  return plat::Format("%.2f ", {kEngineVersion}, plat::TFormatSettings::Invariant());
}

bool TQDBDatabase::Exists() const {
  std::error_code ignored;
  // A directory, a missing file and a failed query of the file system all give false; the error
  // code overload keeps the last from throwing.
  return std::filesystem::is_regular_file(FDatabaseFileName, ignored);
}

bool TQDBDatabase::InTransaction() const { return FHandle != nullptr && FHandle->InTransaction; }

void TQDBDatabase::SetConnected(bool Value) {
  if (Value == Connected()) return;
  if (Value)
    Open();
  else
    Close();
}

void TQDBDatabase::CheckDatabaseName() const {
  if (FDatabaseName.empty() && !Temporary) plat::DatabaseError("Database name missing", this);
}

void TQDBDatabase::CheckDatabaseInactive() const {
  if (Connected()) plat::DatabaseError("Cannot perform this operation on an open database", this);
}

void TQDBDatabase::SetDatabaseName(const std::string& Value) {
  if (Value == FDatabaseName) return;
  CheckDatabaseInactive();
  ValidateName(Value);
  FDatabaseName = Value;
}

void TQDBDatabase::SetDatabaseFileName(const std::string& Value) {
  if (Value == FDatabaseFileName) return;
  SetConnected(false);
  FDatabaseFileName = Value;
}

void TQDBDatabase::SetSessionName(const std::string& Value) {
  // Checked before the comparison, so assigning even the same name to an open database raises.
  CheckDatabaseInactive();
  if (Value == FSessionName) return;
  FSessionName = Value;
  if (!FDestroying) JoinSession(false);
}

void TQDBDatabase::MoveToSession(const std::string& SessionName) {
  const std::string previous = FSessionName;
  FSessionName = SessionName;
  try {
    JoinSession(true);
  } catch (...) {
    FSessionName = previous;
    throw;
  }
}

void TQDBDatabase::SetKeepConnection(bool Value) {
  if (Value == FKeepConnection) return;
  FKeepConnection = Value;
  // With references left, the connection stays open for now; only an unreferenced one closes at
  // once.
  if (!Value && RefCount == 0) Close();
}

void TQDBDatabase::ValidateName(const std::string& Name) {
  if (Name.empty() || FSession == nullptr) return;
  TQDBSessionLockScope lock(*FSession);
  TQDBDatabase* other = FSession->FindDatabase(Name);
  // An alias may be held twice in a session only when both components share their handle.
  // Otherwise a holder that is not temporary, or is still referenced, makes the name a duplicate.
  if (other == nullptr || other == this || (other->HandleShared && HandleShared)) return;
  if (!other->Temporary || other->RefCount != 0) plat::DatabaseErrorFmt("Duplicate database name '%s'", {Name}, this);
  delete other;  // an unreferenced temporary one gives the alias up
}

void TQDBDatabase::JoinSession(bool Activate) {
  // Without Activate an unknown session name gives nullptr and the database stays in its present
  // session; the stored name takes effect when Open joins again with Activate.
  TQDBSession* session =
      Activate ? &SessionList().SessionByName(FSessionName) : SessionList().FindSession(FSessionName);
  if (session != nullptr && session != FSession) {
    if (FSession != nullptr) FSession->RemoveDatabase(*this);
    FSession = session;
    FSession->AddDatabase(*this);
    try {
      ValidateName(FDatabaseName);
    } catch (...) {
      // The database has already moved, so the alias that clashes in the new session is dropped
      // rather than kept twice there.
      FDatabaseName.clear();
      throw;
    }
  }
  if (Activate && FSession != nullptr) FSession->SetActive(true);
}

void TQDBDatabase::AddDataSet(TQDBDatabaseDataSet& DataSet) { FDataSets.push_back(&DataSet); }

void TQDBDatabase::RemoveDataSet(TQDBDatabaseDataSet& DataSet) { std::erase(FDataSets, &DataSet); }

void TQDBDatabase::CloseDataSets() {
  for (;;) {
    // Queries go before the other datasets. The search starts afresh each time because a
    // Disconnect changes FDataSets and may remove more than one entry; both loops end only because
    // a disconnected dataset leaves the list.
    const auto query = std::find_if(FDataSets.begin(), FDataSets.end(), [](auto* d) { return d->IsQuery(); });
    if (query == FDataSets.end()) break;
    (*query)->Disconnect();
  }
  while (!FDataSets.empty()) FDataSets.back()->Disconnect();
}

void TQDBDatabase::CreateHandle() {
  auto handle = std::make_unique<TQDBLocalSession>();
  handle->DatabaseName = FDatabaseName;
  handle->DatabaseFileName = FDatabaseFileName;
  handle->Password().Password = Password;
  handle->Password().CryptoAlgorithm = CryptoAlgorithm;
  handle->SetPageSize(PageSize);
  handle->SetPageCountInExtent(PageCountInExtent);
  handle->MaxSessionCount = MaxConnections;
  handle->ReadOnly = ReadOnly;
  handle->Exclusive = Exclusive;
  handle->MultiUser = MultiUser;
  handle->OpensForRepair = FRepairing;
  if (MultiUser) handle->SessionName = FSessionName;
  // The session's token goes with the connection, so that adopting it can be checked.
  handle->SessionComponentManager = FSession != nullptr ? FSession->Handle() : nullptr;
  // Until here the unique_ptr frees the connection if a setting throws; from here FreeHandle must
  // do it.
  FHandle = handle.release();
  FAcquiredHandle = false;
}

void TQDBDatabase::FreeHandle() noexcept {
  if (FHandle == nullptr) return;
  try {
    FHandle->SetConnected(false);
  } catch (...) {
    // The connection has left its database all the same.
  }
  delete FHandle;
  FHandle = nullptr;
}

bool TQDBDatabase::AcquireSharedHandle() {
  FHandle = FSession->FindSharedHandle(FDatabaseName);
  FAcquiredHandle = FHandle != nullptr;
  return FAcquiredHandle;
}

bool TQDBDatabase::RequestPassword() {
  // A handler takes precedence over SilentMode and the dialog. It is expected to set Password
  // itself, and leaving continueOpen untouched refuses.
  if (OnPassword) {
    bool continueOpen = false;
    OnPassword(*this, continueOpen);
    return continueOpen;
  }
  if (SilentMode) return false;
  return ShowPasswordDialog(Password, "");
}

bool TQDBDatabase::AskRepair() {
  if (FNoRequestAutoRepair) return false;
  if (OnNeedRepair) {
    bool doRepair = false;
    OnNeedRepair(*this, doRepair);
    return doRepair;
  }
  return UserInterface().AskYesNo("Database file was not correctly closed last time. Do you want to repair it?");
}

bool TQDBDatabase::ConfirmConversion() {
  if (FNoRequestAutoRepair) return false;
  UserInterface().ShowMessage(
      "Database file you are opening is of old format. It will be converted to the current Quillstore Database format "
      "now. It is recommended to make a backup of the database before continuing.",
      TQDBMessageIcon::Information);
  return true;
}

void TQDBDatabase::Open() {
  if (FHandle != nullptr) return;
  CheckDatabaseName();
  JoinSession(true);
  // A connection taken over skips the file check, the password and repair steps, the reading back
  // of settings and the dbOpen event.
  if (HandleShared && AcquireSharedHandle()) return;
  TQDBSessionLockScope lock(*FSession);
  // The in-memory and temporary databases have no file.
  const bool builtIn = FDatabaseName == "MEMORY" || FDatabaseName == "TEMP";
  if (!Temporary && !builtIn && !Exists())
    plat::DatabaseErrorFmt("Database file '%s' does not exist", {FDatabaseFileName}, this);
  OpenUnderSessionLock();
  ReadBackSettings();
  FSession->NotifyDatabaseEvent(TQDBDatabaseEvent::dbOpen, *this);
}

void TQDBDatabase::OpenUnderSessionLock() {
  for (;;) {
    try {
      ConnectHandle();
      return;
    } catch (const EQDBException& e) {
      // Only a wrong password is tried again, with a new connection each time; every other error,
      // and a refused password request, passes on to the caller of Open.
      if (e.NativeError != kIncorrectPassword) throw;
      // A handler that answers yes without a new password would fail forever.
      const std::string tried = Password;
      if (!RequestPassword() || (OnPassword && Password == tried)) throw;
    }
  }
}

void TQDBDatabase::ConnectHandle() {
  CreateHandle();
  try {
    FHandle->SetConnected(true);
    // A declined repair is no failure: the connection just made stays in use.
    if (FHandle->RepairNeeded && !SilentMode && !EngineDesignMode() && RepairWanted()) RepairAndReconnect();
  } catch (...) {
    FreeHandle();
    throw;
  }
}

bool TQDBDatabase::RepairWanted() {
  const TQDBDatabaseData* data = FHandle->DatabaseData();
  const auto* pages = data != nullptr ? dynamic_cast<const TQDBDiskPageManager*>(data->PageManager()) : nullptr;
  // A header version of 2.98 leads to conversion, while 2.99 or later leads to the repair
  // question. Without a disk page manager there is no version to read, so the question is asked
  // too.
  if (pages != nullptr && pages->DBHeader().Version < kOldestCurrentFormat) return ConfirmConversion();
  return AskRepair();
}

void TQDBDatabase::RepairAndReconnect() {
  // The component's own connection must leave the database before the repair works on the file.
  FreeHandle();
  {
    // An open of this component during the repair then gets false from AskRepair and
    // ConfirmConversion, so no second repair starts inside the first.
    TFlagRestore noQuestions(FNoRequestAutoRepair, true);
    std::string log;
    try {
      log = RepairDatabase();
    } catch (const plat::Exception& e) {
      throw EQDBException(20238, "Cannot convert database to the new format. The repair stopped: %s", {e.Message()});
    }
    if (!log.empty()) UserInterface().ShowMessage(log, TQDBMessageIcon::Warning);
  }
  // RepairNeeded is not looked at again, so one open repairs at most once. If connecting fails,
  // ConnectHandle frees this connection.
  CreateHandle();
  FHandle->SetConnected(true);
}

void TQDBDatabase::ReadBackSettings() {
  // In design mode ReadOnly keeps the value set on the component instead of the one the connection
  // ended up with.
  if (!EngineDesignMode()) ReadOnly = FHandle->ReadOnly;
  CryptoAlgorithm = FHandle->Password().CryptoAlgorithm;
  PageSize = FHandle->PageSize();
  PageCountInExtent = FHandle->PageCountInExtent();
  MaxConnections = FHandle->MaxSessionCount;
}

void TQDBDatabase::CloseSharers() {
  if (FSession == nullptr) return;
  for (int i = FSession->DatabaseCount(); i-- > 0;) {
    // Closing one sharer may remove several databases from the session. If five shrink to two
    // while i is 3, index 2 is skipped and the walk goes on at 1.
    if (i >= FSession->DatabaseCount()) continue;
    TQDBDatabase& other = FSession->Databases(i);
    if (&other != this && other.FAcquiredHandle && other.FHandle == FHandle) other.Close();
  }
}

void TQDBDatabase::Close() {
  if (FHandle == nullptr) return;
  if (FSession != nullptr) FSession->NotifyDatabaseEvent(TQDBDatabaseEvent::dbClose, *this);
  CloseDataSets();
  // A borrowed connection is only forgotten, since its owner frees it. The owner closes the
  // sharers before freeing, or their FHandle would dangle.
  if (FAcquiredHandle) {
    FAcquiredHandle = false;
    FHandle = nullptr;
  } else {
    // Components that took this connection over must not keep using it.
    CloseSharers();
    FreeHandle();
  }
  RefCount = 0;
}

void TQDBDatabase::SetHandle(TQDBLocalSession* Value) {
  if (Connected()) Close();
  if (Value == nullptr) return;
  CheckDatabaseName();
  JoinSession(true);
  // The connection carries the token of the session it was created under, and only a component of
  // that session may adopt it.
  if (Value->SessionComponentManager != FSession->Handle())
    plat::DatabaseError("Database handle owned by a different session", this);
  FHandle = Value;
  FSession->NotifyDatabaseEvent(TQDBDatabaseEvent::dbOpen, *this);
  // Marks the adopted connection as borrowed, so Close drops the pointer and leaves freeing to
  // whoever passed it in.
  FAcquiredHandle = true;
}

}  // namespace qdb
