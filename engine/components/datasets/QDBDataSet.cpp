/*
 * Joins the platform's dataset to an engine cursor. Database flags record why the dataset holds
 * its database, and FHandle is the cursor on it: OpenCursor sets flag 0 before it makes the
 * handle, and CloseCursor lets go of the handle before it clears the flag. In between,
 * InternalOpen reads the definitions, binds the fields and prepares the cursor, and InternalClose
 * takes the bindings and definitions down again.
 */
#include "engine/components/datasets/QDBDataSet.h"

#include <exception>

#include "engine/components/definitions/QDBDefinitionConversion.h"
#include "engine/components/errors/QDBEngineError.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessioncomponents/QDBSession.h"
#include "engine/components/sessioncomponents/QDBSessionList.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/storage/componentservices/QDBDesignMode.h"
#include "platform/data/ApplicationExceptionHandler.h"
#include "platform/data/DatabaseError.h"
#include "platform/text/CaseMapping.h"

namespace qdb {

namespace {

constexpr int kGuidDisplaySize = 38;

bool IsMemoryAlias(const std::string& Alias) { return plat::AnsiUpperCase(Alias) == "MEMORY"; }

}  // namespace

TQDBDataSet::TQDBDataSet(plat::TComponent* AOwner)
    : plat::TDataSet(AOwner), FAdvIndexDefs(this), FRestructureIndexDefs(this) {}

TQDBDataSet::~TQDBDataSet() {
  FreeEditBuffer();
  // Closing has to happen here: once the base destructor runs, virtual calls no longer reach this
  // class's CloseCursor.
  SetActive(false);
  // A flag a caller left set must not leave the database listing a freed dataset.
  if (FDBFlags != 0) {
    FDBFlags = 0;
    ReleaseDatabase();
  }
}

void TQDBDataSet::SetDatabaseName(const std::string& Value) {
  // Setting the same name again is accepted even on an open dataset, because this test comes
  // before CheckInactive.
  if (Value == FDatabaseName) return;
  CheckInactive();
  FDatabaseName = Value;
  FInMemory = IsMemoryAlias(Value);
  DataEvent(plat::dePropertyChange);
}

void TQDBDataSet::SetSessionName(const std::string& Value) {
  CheckInactive();
  FSessionName = Value;
  DataEvent(plat::dePropertyChange);
}

void TQDBDataSet::SetInMemory(bool Value) {
  CheckInactive();
  FInMemory = Value;
  if (Value) FDatabaseName = "MEMORY";
}

// Each flag is one reason to hold the database: the first one set opens it, the last one cleared
// gives it back. Setting 0 and then 3 makes FDBFlags 1 and then 9; clearing 0 leaves 8 and the
// database stays, clearing 3 leaves 0 and releases it.
void TQDBDataSet::SetDBFlag(int Flag, bool Value) {
  // A flag outside the set would be tested and stored nowhere: each call would take
  // the database again and clearing it would give nothing back.
  if (Flag < 0 || Flag > kHighestDBFlag)
    throw EQDBException(OwnErrorCode::InvalidDatabaseFlag, "Invalid database flag %d: flags run from 0 to 15", {Flag});
  const auto bit = static_cast<std::uint16_t>(1u << Flag);
  if (Value) {
    if ((FDBFlags & bit) != 0) return;
    if (FDBFlags == 0) {
      MoveDatabaseToSession();
      FDatabase = &OpenDatabase();
      FDatabase->AddDataSet(*this);
    }
    // The bit is stored only after the database was opened and joined, so after an error the flags
    // are still 0 and the next call tries again.
    FDBFlags |= bit;
    return;
  }
  if ((FDBFlags & bit) == 0) return;
  FDBFlags &= static_cast<std::uint16_t>(~bit);
  if (FDBFlags == 0) ReleaseDatabase();
}

void TQDBDataSet::ReleaseDatabase() {
  if (FDatabase == nullptr) return;
  // Database and session are kept in locals because FDatabase is cleared before the session is
  // asked to close the database.
  TQDBDatabase& database = *FDatabase;
  TQDBSession& session = *database.Session();
  TQDBSessionLockScope lock(session);
  database.RemoveDataSet(*this);
  FDatabase = nullptr;
  session.CloseDatabase(database);
}

// Moves a database component from the default session to the one named by FSessionName, when the
// named session exists and has no database of that name for this owner. In all other cases nothing
// changes.
void TQDBDataSet::MoveDatabaseToSession() {
  if (FSessionName.empty() || FDatabaseName.empty()) return;
  TQDBSession* named = SessionList().FindSession(FSessionName);
  if (named == nullptr || named->FindDatabaseForOwner(FDatabaseName, Owner()) != nullptr) return;
  TQDBSession& standard = DefaultSession();
  if (named == &standard) return;
  // A connected component keeps its session: its connection was made for that one.
  TQDBDatabase* database = standard.FindDatabaseForOwner(FDatabaseName, Owner());
  if (database != nullptr && !database->Connected()) database->MoveToSession(named->SessionName());
}

TQDBDatabase& TQDBDataSet::OpenDatabase() {
  return SessionList().SessionByName(FSessionName).DoOpenDatabase(FDatabaseName, Owner());
}

void TQDBDataSet::CloseDatabase(TQDBDatabase* Database) {
  if (Database != nullptr) Database->Session()->CloseDatabase(*Database);
}

TQDBSession& TQDBDataSet::DBSession() const {
  // A database already held decides the session; otherwise a name that no session has leads to the
  // default one.
  if (FDatabase != nullptr) return *FDatabase->Session();
  TQDBSession* named = SessionList().FindSession(FSessionName);
  return named != nullptr ? *named : DefaultSession();
}

void TQDBDataSet::GetDatabaseNameList(plat::TStrings& List) const {
  List.Clear();
  TQDBSession& session = DBSession();
  for (int i = 0; i < session.DatabaseCount(); ++i) List.Add(session.Databases(i).DatabaseName());
}

TQDBCursor& TQDBDataSet::Cursor(std::int32_t ErrorCode) const {
  if (FHandle == nullptr) throw EQDBException(ErrorCode, "Nil pointer occured");
  return *FHandle;
}

// --- Opening and closing -------------------------------------------------------

void TQDBDataSet::SetActive(bool Value) {
  // A pending edit or insert is cancelled before the base class closes, so it is dropped rather
  // than posted.
  if (!Value && (State() == plat::dsEdit || State() == plat::dsInsert)) InternalCancel();
  plat::TDataSet::SetActive(Value);
}

void TQDBDataSet::OpenCursor(bool InfoQuery) {
  if (FDatabaseName.empty()) plat::DatabaseError("DatabaseName property is blank", this);
  SetDBFlag(0, true);
  // Cleared before CreateHandle, so that only definitions read during this opening can count as
  // fresh in InternalOpen.
  FFieldDefsReadWhileOpening = nullptr;
  if (FHandle == nullptr) FHandle = CreateHandle();
  if (FHandle == nullptr) throw EQDBException(20001, "Error creating table handle");
  plat::TDataSet::OpenCursor(InfoQuery);
}

void TQDBDataSet::CloseCursor() {
  // Both ways out do the same cleanup, and the handle goes first: clearing flag 0 may close the
  // database it works on.
  try {
    plat::TDataSet::CloseCursor();
  } catch (...) {
    if (FHandle != nullptr) DestroyHandle();
    SetDBFlag(0, false);
    throw;
  }
  if (FHandle != nullptr) DestroyHandle();
  SetDBFlag(0, false);
}

void TQDBDataSet::InternalOpen() {
  if (FHandle == nullptr) return;
  SetBookmarkSize(kBookmarkSize);
  // Definitions that the opening read from this very cursor stand; any others are read
  // again.
  if (FFieldDefsReadWhileOpening != FHandle || !FieldDefs().Updated()) {
    FieldDefs().SetUpdated(false);
    FieldDefs().Update();
  }
  FFieldDefsReadWhileOpening = nullptr;
  ReadIndexInfo();
  FreeEditBuffer();
  // A GUID is shown as text of 32 digits, four hyphens and two braces, 38 characters. The size is
  // set before CreateFields, which makes the fields from these definitions.
  for (int i = 0; i < FieldDefs().Count(); ++i)
    if (FieldDefs()[i].DataType() == plat::ftGuid) FieldDefs()[i].SetSize(kGuidDisplaySize);
  if (DefaultFields()) CreateFields();
  BindFields(true);
  FHandle->Dataset = this;
  // The calculated fields need room in the record buffer beyond the cursor's own bytes; their size
  // is known only once the fields are bound.
  if (CalcFieldsSize() > 0) FHandle->FRecordBufferSize += CalcFieldsSize();
  if (Filtered())
    ActivateFilters();
  else
    DeactivateFilters();
  AllocateKeyBuffers();
  ClearCursorRange();
  PrepareCursor();
}

void TQDBDataSet::InternalInitFieldDefs() {
  FieldDefs().Clear();
  if (FHandle == nullptr) return;
  ReadFieldDefs(*FHandle);
}

// The cursor reads its definitions first, since every list filled here is derived from them.
// Remembering Source at the end lets InternalOpen skip a second reading from the same cursor.
void TQDBDataSet::ReadFieldDefs(TQDBCursor& Source) {
  Source.FIsDesignMode = !IgnoreDesignMode && EngineDesignMode();
  Source.InternalInitFieldDefs();
  FQDBFieldDefs.Assign(Source.FVisibleFieldDefs);
  CatalogToFieldDefs(Source.FVisibleFieldDefs, Source.FConstraintDefs, FieldDefs());
  CatalogToAdvFieldDefs(Source.FVisibleFieldDefs, Source.FFieldDefs, Source.FConstraintDefs, FAdvFieldDefs);
  FRestructureFieldDefs.Assign(FAdvFieldDefs);
  FFieldDefsReadWhileOpening = &Source;
}

void TQDBDataSet::InternalClose() {
  // The buffers are freed while the cursor still exists; the handle itself is left for
  // CloseCursor.
  if (FHandle != nullptr) {
    FreeEditBuffer();
    ReleaseKeyBuffers();
  }
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FAdvFieldDefs.Clear();
  FQDBFieldDefs.Clear();
  FAdvIndexDefs.Clear();
  FQDBIndexDefs.Clear();
  FIndexFieldMap.clear();
  FIndexFieldCount = 0;
  FKeySize = 0;
}

// A handle supplied from outside is only forgotten, not deleted. FHandle must not be null, which
// the callers test.
void TQDBDataSet::DestroyHandle() {
  if (FHandle != FExternalHandle) {
    FHandle->FSettingProjection = false;
    delete FHandle;
  }
  FHandle = nullptr;
}

void TQDBDataSet::InternalHandleException() {
  const std::exception_ptr current = std::current_exception();
  if (!current) return;
  try {
    // Throwing the exception again is the way to get at its type: a std::exception goes to the
    // application's handler, anything else is dropped.
    std::rethrow_exception(current);
  } catch (const std::exception& error) {
    plat::HandleApplicationException(this, error);
  } catch (...) {
  }
}

bool TQDBDataSet::GetCanModify() { return plat::TDataSet::GetCanModify() && !FReadOnly; }

}  // namespace qdb
