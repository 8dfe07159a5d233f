// The table object's structure: managers, cursors, renames and indexes.
#include "engine/storage/tables/QDBTableData.h"

#include <algorithm>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/storage/catalog/QDBDefStream.h"
#include "engine/storage/catalog/QDBTableConstraintDef.h"
#include "engine/storage/componentservices/QDBDesignMode.h"
#include "engine/storage/records/QDBBaseFieldManager.h"
#include "engine/storage/sessions/QDBBaseSession.h"
#include "engine/storage/tables/QDBCursor.h"

namespace qdb {

TQDBTableData::TQDBTableData(TQDBDatabaseData& aDatabaseData) : FDatabaseData(aDatabaseData) {}

TQDBTableData::~TQDBTableData() {
  // The explicit resets fix the order: fields, indexes, constraints, records. Left to the
  // language, the members would go in reverse order of declaration, with the record manager first.
  FFieldManager.reset();
  FIndexManager.reset();
  FConstraintManager.reset();
  FRecordManager.reset();
  // The database's destructor deletes the front table until its list is empty, so this removal is
  // what ends that loop.
  FDatabaseData.RemoveTableData(this);
}

// The variant must have made the field manager already. IDs are set in the caller's definitions
// before they are assigned, so the caller's set and the manager's carry the same IDs. Offsets and
// autoincrement values are then worked out from the manager's own set.
void TQDBTableData::CreateFieldManager(TQDBFieldDefs& FieldDefs) {
  AssignObjectIDs(FieldDefs);
  FFieldManager->FieldDefs().Assign(FieldDefs);
  FFieldManager->RecalcFieldOffsets();
  FFieldManager->InitLastAutoIncValues();
}

void TQDBTableData::CreateIndexManager(TQDBIndexDefs& IndexDefs) {
  AssignObjectIDs(IndexDefs);
  FIndexManager->CreateIndexDefs(IndexDefs);
}

void TQDBTableData::CheckConstraintKinds(const TQDBConstraintDefs& ConstraintDefs, std::int32_t ErrorCode) {
  for (std::int32_t i = 0; i < ConstraintDefs.Count(); ++i) {
    const TQDBConstraintType type = ConstraintDefs.GetConstraintDef(i).ConstraintType();
    if (type != ctPK && type != ctUnique && type != ctNotNull && type != ctCheck)
      throw EQDBException(ErrorCode, "Not implemented yet");
  }
}

void TQDBTableData::CreateConstraintManager(TQDBConstraintDefs& ConstraintDefs) {
  // Checked before any ID is drawn, so a refused set leaves both the caller's definitions and the
  // constraint manager unchanged.
  CheckConstraintKinds(ConstraintDefs, 30058);
  AssignObjectIDs(ConstraintDefs);
  TQDBConstraintDefs& defs = FConstraintManager->ConstraintDefs();
  defs.Assign(ConstraintDefs);
  for (std::int32_t i = 0; i < defs.Count(); ++i) {
    // The cast is unchecked: it relies on each definition in the manager's set being a table
    // constraint.
    static_cast<TQDBTableConstraintDef&>(defs.GetConstraintDef(i)).SetTableName(FTableName);
  }
  FConstraintManager->LinkObjectIds();
  FConstraintManager->FillConstraintAutoNames();
}

void TQDBTableData::InitCursorRecordLayout(TQDBCursor& Cursor) {
  const TQDBFieldDefs& defs = FieldDefs();
  // The first field's offset is where values begin, behind the null bitmap that opens the buffer.
  // Without fields the offset is 0, and GetMemoryRecordSize then raises unless the engine is in
  // design mode.
  Cursor.FFieldValuesOffset = defs.Count() > 0 ? defs.GetFieldDef(0).MemoryOffset() : 0;
  Cursor.FRecordSize = GetMemoryRecordSize();
}

void TQDBTableData::ApplyChanges(std::int32_t SessionID, bool InTransaction) {
  // Inside a transaction the pages stay pending until the database's Commit or Rollback settles
  // them. A table without a page manager has nothing to write.
  if (!InTransaction && FPageManager != nullptr) FPageManager->ApplyChanges(SessionID);
}

void TQDBTableData::CancelChanges(std::int32_t SessionID, bool InTransaction) {
  if (!InTransaction && FPageManager != nullptr) FPageManager->CancelChanges(SessionID);
}

// The base only guards the deletion; the cursor passed in is not exempt if it is itself in the
// list.
void TQDBTableData::DeleteTable(TQDBCursor*, bool DesignMode) {
  if (!DesignMode && !FCursorList.empty())
    throw EQDBException(20017, "Cannot delete table '%s'. Table is open by another dataset", {FTableName});
}

void TQDBTableData::EmptyTable(TQDBCursor* Cursor) {
  FFieldManager->InitLastAutoIncValues();
  // Without a cursor there is no session to ask, so -2 is passed as the session ID.
  if (FIndexManager) FIndexManager->EmptyAllIndexes(Cursor != nullptr ? Cursor->SessionID() : -2);
}

void TQDBTableData::RenameTable(const std::string& NewTableName, TQDBCursor*) {
  if (!FCursorList.empty())
    throw EQDBException(10150, "Cannot rename table '%s'. Table is open by another dataset", {FTableName});
  // From here on FindTableData matches this object by the new name.
  FTableName = NewTableName;
}

void TQDBTableData::OpenTable(TQDBCursor& Cursor) { FCursorList.push_back(&Cursor); }

// The list filled by OpenTable decides whether DeleteTable and RenameTable may go ahead, and which
// cursors RebuildTemporaryIndexes visits.
void TQDBTableData::CloseTable(TQDBCursor& Cursor) { std::erase(FCursorList, &Cursor); }

void TQDBTableData::RenameField(const std::string& FieldName, const std::string& NewFieldName) {
  // Cut first, so that the name checked is the name the field and its index columns get.
  const std::string newName = ToShortString(NewFieldName);
  TQDBFieldDefs& defs = FFieldManager->FieldDefs();
  TQDBFieldDef* field = defs.GetFieldDefByName(FieldName);
  // Both checks come before the first change, so a refused rename leaves the field and the indexes
  // as they were.
  if (field == nullptr) throw EQDBException(30343, "Field '%s' not found", {FieldName});
  if (defs.GetFieldDefByName(newName) != nullptr)
    throw EQDBException(30344, "Cannot rename field '%s'. Field '%s' already exists", {FieldName, newName});
  field->SetName(newName);
  // The indexes get the cut name too; passing NewFieldName could leave index columns naming a
  // field that does not exist.
  if (FIndexManager) FIndexManager->RenameField(FieldName, newName);
}

void TQDBTableData::AddIndex(TQDBIndexDef& IndexDef, TQDBCursor& Cursor) {
  // Held for the whole call, because building the index reads the table's records through this
  // cursor.
  TQDBSavedPosition position(Cursor);
  FIndexManager->CreateIndex(Cursor, IndexDef);
  // Runs after the build, so an index that fails to build leaves no constraint behind.
  if (!IndexDef.Temporary() && !Cursor.FTemporary) FConstraintManager->AddConstraintFromIndex(IndexDef);
}

void TQDBTableData::DeleteIndex(std::int32_t IndexID, TQDBCursor* Cursor) {
  if (Cursor != nullptr) {
    // The definition is looked up while it still exists: its Temporary flag decides whether a
    // constraint goes with the index. Without a cursor the constraint step is skipped and only the
    // index is dropped.
    const TQDBIndexDef* def = FIndexManager->FindIndexDef(IndexID);
    if (def != nullptr && !def->Temporary() && !Cursor->FTemporary)
      FConstraintManager->DeleteConstraintForIndexID(IndexID);
  }
  FIndexManager->DropIndex(Cursor != nullptr ? Cursor->SessionID() : -2, IndexID);
}

void TQDBTableData::ClearBLOBFieldsInRecordBuffer(std::uint8_t* RecordBuffer) {
  // Spares tables without BLOB fields the walk over all fields. What clearing a field means is up
  // to the variant, as the base ClearBLOBFieldInRecordBuffer does nothing.
  if (!FFieldManager->BlobFieldsPresent()) return;
  const TQDBFieldDefs& defs = FieldDefs();
  for (std::int32_t i = 0; i < defs.Count(); ++i)
    if (IsBlobBaseFieldType(defs.GetFieldDef(i).BaseFieldType())) ClearBLOBFieldInRecordBuffer(RecordBuffer, i);
}

// The database's Rollback calls this after cancelling the session's pages, so the indexes are
// matched against the table as it stands without those changes.
void TQDBTableData::Rollback(std::int32_t SessionID) { RebuildTemporaryIndexes(SessionID); }

void TQDBTableData::EmptyIndex(std::int32_t IndexID, std::int32_t SessionID) {
  TQDBDatabaseLock lock(FDatabaseData);
  FIndexManager->EmptyIndex(SessionID, IndexID);
}

void TQDBTableData::DeleteAllIndexes(TQDBCursor* Cursor) {
  if (!FIndexManager) return;
  // The first definition is taken each time because dropping an index shortens the list; counting
  // upwards would skip entries. The loop relies on each DeleteIndex removing its definition.
  while (FIndexManager->IndexDefs().Count() > 0)
    DeleteIndex(FIndexManager->IndexDefs().GetIndexDef(0).ObjectID(), Cursor);
}

void TQDBTableData::EmptyAllIndexes(std::int32_t SessionID) {
  if (FIndexManager) FIndexManager->EmptyAllIndexes(SessionID);
}

std::string TQDBTableData::FindOrCreateIndex(TQDBCursor& Cursor, const plat::TStrings& FieldNamesList,
                                             const plat::TStrings& AscDescList,
                                             const plat::TStrings& CaseSensitivityList, bool& IsCreated) {
  TQDBDatabaseLock lock(FDatabaseData);
  // Declared after the lock, so it is destroyed first, while the lock is still held.
  TQDBSavedPosition position(Cursor);
  const std::int32_t sessionID = Cursor.SessionID();
  try {
    const std::int32_t id =
        FIndexManager->FindOrCreateIndex(Cursor, FieldNamesList, AscDescList, CaseSensitivityList, IsCreated);
    const TQDBIndexDef* def = FIndexManager->FindIndexDef(id);
    if (def == nullptr) throw EQDBException(10324, "Cannot find index by ID = %d", {id});
    // A copy, so the returned name does not depend on the definition staying alive.
    std::string name = def->Name();
    ApplyChanges(sessionID, Cursor.InTransaction());
    return name;
  } catch (...) {
    // Also reached when the definition is missing or ApplyChanges raises. In a transaction this
    // does nothing, and the pages are left to the transaction's own end.
    CancelChanges(sessionID, Cursor.InTransaction());
    throw;
  }
}

bool TQDBTableData::IndexExists(TQDBCursor& Cursor, const plat::TStrings& FieldNamesList,
                                const plat::TStrings& AscDescList, const plat::TStrings& CaseSensitivityList) {
  TQDBDatabaseLock lock(FDatabaseData);
  return FIndexManager->IsIndexExists(FieldNamesList, AscDescList, CaseSensitivityList, Cursor.SessionID(),
                                      Cursor.FFieldDefs);
}

bool TQDBTableData::IsUniqueConstraintFailed(std::int32_t SessionID, std::int32_t IndexID,
                                             const std::uint8_t* NewRecordBuffer, const std::uint8_t* OldRecordBuffer,
                                             bool ToInsert, TQDBPageItemID) {
  // An empty table cannot hold a duplicate, so the index need not even be opened.
  if (FRecordManager->FRecordCount == 0) return false;
  TQDBIndex& index = FIndexManager->OpenIndex(IndexID);
  // The index answers whether the change is allowed, hence the negation. OldRecordBuffer is used
  // only for an update.
  return ToInsert ? !index.CanInsertRecord(SessionID, NewRecordBuffer)
                  : !index.CanUpdateRecord(SessionID, OldRecordBuffer, NewRecordBuffer);
}

void TQDBTableData::RebuildTemporaryIndexes(std::int32_t SessionID) {
  if (!FIndexManager) return;
  // Works on a copy, so a change to the cursor list during synchronizing cannot invalidate the
  // loop.
  const std::vector<TQDBCursor*> cursors = FCursorList;
  for (TQDBCursor* cursor : cursors) {
    // A cursor without a session is passed over before its session ID is asked for; other
    // sessions' cursors keep their temporary indexes untouched.
    if (cursor->FSession == nullptr || cursor->SessionID() != SessionID) continue;
    bool changed = false;
    FIndexManager->SynchronizeTemporaryIndexes(*cursor, changed);
  }
}

std::int32_t TQDBTableData::GetMemoryRecordSize() {
  const TQDBFieldDefs& defs = FieldDefs();
  if (defs.Count() == 0 && !EngineDesignMode())
    throw EQDBException(10131, "Error creating table - no fields were specified");
  return defs.GetMemoryRecordBufferSize();
}

void TQDBTableData::AssignObjectIDs(TQDBMetaObjectDefs& Defs) {
  // IDs come from the database, not the table, and overwrite whatever ID a definition already had.
  for (std::int32_t i = 0; i < Defs.Count(); ++i) Defs.GetDef(i).SetObjectID(FDatabaseData.GetNewObjectId());
}

const TQDBFieldDefs& TQDBTableData::FieldDefs() const { return FFieldManager->FieldDefs(); }

bool TQDBTableData::ReadRecord(std::int32_t SessionID, TQDBPageItemID RecordID, std::uint8_t* Buffer) {
  // IndexID keeps its default of -1, physical order, so an index can read its keys through here
  // without going through an index again.
  TQDBNavigationInfo info;
  info.GetRecordMode = grmCurrent;
  info.RecordID = RecordID;
  info.RecordBuffer = Buffer;
  FRecordManager->GetRecordBuffer(SessionID, info);
  // Any result other than grrOK counts as a record that does not exist.
  return info.GetRecordResult == grrOK;
}

TQDBSearchPlanner& TQDBTableData::Planner() const {
  // Raising here lets callers use the reference unchecked, whereas SearchPlanner() may return
  // null.
  if (!FSearchPlanner) throw EQDBException(OwnErrorCode::NoSearchPlanner, "Nil pointer occured");
  return *FSearchPlanner;
}

}  // namespace qdb
