// The table's properties, opening (its cursor and the definitions read through it)
// and the choice of the current index.
#include "engine/components/table/QDBTable.h"

#include <utility>

#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/components/definitions/QDBDefinitionConversion.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/table/QDBTableDBFlagScope.h"
#include "engine/components/userinterface/QDBWaitForm.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/storage/componentservices/QDBDesignMode.h"
#include "platform/data/DatabaseError.h"

namespace qdb {

namespace {

// Space and all control characters count as blank, and so does an empty text. The cast matters
// where char is signed: bytes from 0x80 up would be negative there, and a name of accented letters
// would pass for blank.
bool IsBlank(const std::string& Text) {
  for (const char c : Text)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

}  // namespace

// Closes while the object is still a TQDBTable, so virtual calls made on the way reach this
// class's overrides and its members still exist. In the base destructor neither would hold.
TQDBTable::~TQDBTable() { SetActive(false); }

void TQDBTable::SetTableName(const std::string& Value) {
  // Setting the same name again returns before the inactive check, so it is allowed on an open
  // table.
  if (Value == FTableName) return;
  CheckInactive();
  FTableName = Value;
  // The event comes back through this class's DataEvent, which marks the index definitions as out
  // of date, since they belong to the former table.
  DataEvent(plat::dePropertyChange);
}

void TQDBTable::SetTemporary(bool Value) {
  // Unlike the table name, the value is not compared first, so even setting the same one needs an
  // inactive table.
  CheckInactive();
  FTemporary = Value;
  if (Value) SetDatabaseName("TEMP");
}

void TQDBTable::CheckTableName() const {
  if (IsBlank(FTableName)) plat::DatabaseError("Missing TableName property", this);
}

void TQDBTable::CheckNewTableName(const std::string& NewTableName) {
  // A table of a blank name could be neither opened nor dropped: its rows would be lost.
  if (IsBlank(NewTableName))
    throw EQDBException(OwnErrorCode::BlankNewTableName, "Invalid table name '%s'", {NewTableName});
}

void TQDBTable::CheckNotInTransaction(std::int32_t Code, const char* Operation) const {
  // Database() is used without a test, so a caller must have the database component attached
  // before asking.
  if (Database()->InTransaction())
    throw EQDBException(Code, "Cannot perform '%s' operation on a database in transaction", {Operation});
}

bool TQDBTable::Exists() {
  if (DatabaseName().empty()) return false;
  try {
    // A non-null pointer here means that this call opened the database itself. The inner catch
    // gives it back before the outer one turns the error into false, so a failed look does not
    // leave it open.
    TQDBDatabase* opened = Database() == nullptr ? &OpenDatabase() : nullptr;
    TQDBDatabase& database = opened != nullptr ? *opened : *Database();
    bool exists = false;
    try {
      exists = database.Handle()->TableExists(FTableName);
    } catch (...) {
      CloseDatabase(opened);
      throw;
    }
    CloseDatabase(opened);
    return exists;
  } catch (...) {
    return false;
  }
}

// --- Cursors -----------------------------------------------------------------

std::unique_ptr<TQDBLocalCursor> TQDBTable::CreateOperationCursor(const std::string& Name) {
  TQDBDatabase& database = *Database();
  std::unique_ptr<TQDBLocalCursor> cursor = NewLocalCursor(*database.Handle(), Name);
  cursor->FInMemory = InMemory();
  cursor->FTemporary = FTemporary;
  // An in-memory table never spills; a table of a temporary database component
  // follows the table's own setting, any other its database's.
  cursor->FDisableTempFiles = InMemory() || (database.Temporary ? FDisableTempFiles : database.DisableTempFiles);
  // These two are the settings for whole-table operations; CreateLocalCursor overwrites them with
  // the table's own.
  cursor->FExclusive = true;
  cursor->FReadOnly = false;
  return cursor;
}

std::unique_ptr<TQDBLocalCursor> TQDBTable::NewLocalCursor(TQDBLocalSession& Connection, const std::string& Name) {
  return std::make_unique<TQDBLocalCursor>(Connection, Name);
}

std::unique_ptr<TQDBLocalCursor> TQDBTable::CreateLocalCursor() {
  std::unique_ptr<TQDBLocalCursor> cursor = CreateOperationCursor(FTableName);
  cursor->FExclusive = FExclusive;
  cursor->FReadOnly = ReadOnly() || Database()->ReadOnly;
  cursor->FIsDesignMode = !IgnoreDesignMode && EngineDesignMode();
  cursor->FIsRepairing = FIsRepairing;
  // Has to run before the count below is tested, so that a table described by its field objects
  // alone already has definitions by then.
  AddFieldDefsOfFieldObjects();
  if (FTemporary || InMemory()) {
    // In design mode such a table is made from these definitions when it is missing.
    if (FieldDefs().Count() == 0)
      AdvFieldDefsToFieldDefs(AdvFieldDefs(), FieldDefs());
    else
      FieldDefsToCatalogFieldDefs(FieldDefs(), QDBFieldDefs());
    // Index definitions reach the catalog list by way of AdvIndexDefs. With none given, the
    // catalog list stays as it was.
    if (IndexDefs().Count() > 0) {
      QDBIndexDefs().Clear();
      IndexDefsToAdvIndexDefs(IndexDefs(), AdvIndexDefs());
      AdvIndexDefsToCatalog(AdvIndexDefs(), QDBIndexDefs(), FieldDefs());
    }
  }
  cursor->OpenTableByFieldDefs(QDBFieldDefs(), QDBIndexDefs(), QDBConstraintDefs());
  // The flag also holds the database's setting, so opening a table of a read-only database turns
  // the table's own ReadOnly on.
  SetReadOnly(cursor->FReadOnly);
  return cursor;
}

void TQDBTable::AddFieldDefsOfFieldObjects() {
  for (int i = 0; i < Fields().Count(); ++i) {
    const plat::TField* field = Fields()[i];
    // Calculated and lookup fields have no stored column and are passed over; a definition already
    // there under the same name is kept.
    if (field->FieldKind() == plat::fkData && FieldDefs().IndexOf(field->FieldName()) < 0)
      FieldDefs().Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
  }
}

// While CreateHandle runs, Handle() is not set yet. The second pointer lets the definition readers
// use the cursor just opened instead of opening another on the same table.
TQDBCursor* TQDBTable::CurrentCursor() const { return Handle() != nullptr ? Handle() : FOpeningHandle; }

// --- Opening -----------------------------------------------------------------

TQDBCursor* TQDBTable::CreateHandle() {
  CheckTableName();
  // Forces UpdateIndexDefs below to read the list again; with the mark still set it would return
  // at once.
  IndexDefs().SetUpdated(false);
  std::unique_ptr<TQDBLocalCursor> made;
  TQDBCursor* cursor = ExternalHandle();
  // An external cursor belongs to someone else, so made stays empty and a failure below does not
  // free it.
  if (cursor == nullptr) {
    made = CreateLocalCursor();
    cursor = made.get();
  }
  FOpeningHandle = cursor;
  try {
    UpdateIndexDefs();
    const std::string indexName = GetIndexParams(FIndexName, FFieldsIndex);
    if (!indexName.empty()) cursor->SetIndexName(indexName);
  } catch (...) {
    // On this path unwinding frees a cursor made here, so the pointer must be cleared or
    // CurrentCursor would hand out a dead one.
    FOpeningHandle = nullptr;
    throw;
  }
  FOpeningHandle = nullptr;
  // Ownership passes to the caller as the last step; until here an exception still frees the
  // cursor.
  made.release();
  return cursor;
}

// An index name is returned as given, without a check that it exists; a field list such as "A;B"
// becomes the name of an index found for those fields. An empty choice gives an empty name, and
// CreateHandle then selects no index.
std::string TQDBTable::GetIndexParams(const std::string& IndexName, bool FieldsIndex) {
  if (IndexName.empty()) return {};
  IndexDefs().SetUpdated(false);
  UpdateIndexDefs();
  return FieldsIndex ? IndexDefs().FindIndexForFields(IndexName).Name : IndexName;
}

void TQDBTable::InitFieldDefs() {
  if (CurrentCursor() != nullptr) return ReadFieldDefs(*CurrentCursor());
  TDBFlagScope flag(*this, 4);
  CheckTableName();
  // The temporary cursor lives to the end of this statement, so it outlasts the reading and is
  // freed right after it.
  ReadFieldDefs(*CreateLocalCursor());
}

void TQDBTable::UpdateIndexDefs() {
  if (IndexDefs().Updated()) return;
  TDBFlagScope flag(*this, 5);
  FieldDefs().Update();
  std::unique_ptr<TQDBLocalCursor> temporary;
  TQDBCursor* cursor = CurrentCursor();
  if (cursor == nullptr) {
    temporary = CreateLocalCursor();
    cursor = temporary.get();
  }
  // The cursor's list is converted once to the engine's form, and the other two lists are filled
  // from that, so all three agree. The restructure list thus starts as the present layout, and
  // edits made to it before are replaced.
  CatalogIndexDefsToAdv(cursor->GetIndexDefs(), AdvIndexDefs());
  AdvIndexDefsToIndexDefs(AdvIndexDefs(), IndexDefs());
  RestructureIndexDefs().Assign(AdvIndexDefs(), false);
  // Marked last: if a step above throws, the list still counts as out of date and the next call
  // reads it again.
  IndexDefs().SetUpdated(true);
}

void TQDBTable::DataEvent(plat::TDataEvent Event, const plat::TField* Field, int Distance) {
  if (Event == plat::dePropertyChange) IndexDefs().SetUpdated(false);
  TQDBDataSet::DataEvent(Event, Field, Distance);
}

// --- The current index -------------------------------------------------------

// Value is taken by copy: callers pass names held by IndexDefs, which GetIndexParams
// reads again (and so frees) before the name is stored.
void TQDBTable::SetIndex(std::string Value, bool FieldsIndex) {
  if (Active()) CheckBrowseMode();
  // Both parts are compared, because the same text may be an index name in one view and a field
  // list in the other.
  if (Value == FIndexName && FieldsIndex == FFieldsIndex) return;
  if (Active()) {
    // Selecting comes before storing, so when the index cannot be resolved or selected, the stored
    // choice stays the former one. On a closed table the choice is stored unresolved, and
    // CreateHandle resolves it on opening.
    SelectIndex(GetIndexParams(Value, FieldsIndex));
  }
  FIndexName = std::move(Value);
  FFieldsIndex = FieldsIndex;
  // The record buffers still hold rows in the former index's order, so they are fetched again
  // around the current record.
  if (Active()) Resync(0);
}

}  // namespace qdb
