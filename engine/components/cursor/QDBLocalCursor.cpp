// The local cursor's tables: create, delete, empty, open, close, definitions, locks.
#include "engine/components/cursor/QDBLocalCursor.h"

#include "engine/components/databaselist/QDBDatabaseDataList.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/QDBStream.h"
#include "engine/storage/disktables/QDBDiskTableData.h"
#include "engine/storage/tables/QDBDatabaseData.h"
#include "engine/storage/tables/QDBTableData.h"

namespace qdb {

namespace {
// The record ID and the flag byte after the fields.
constexpr std::int32_t kCursorRecordIDSize = 6;
constexpr std::int32_t kFlagSize = 1;
}  // namespace

void RaiseNotImplemented() { throw EQDBException(30058, "Not implemented yet"); }

TQDBLocalCursor::TQDBLocalCursor(TQDBLocalSession& Session, std::string TableName) {
  FSession = &Session;
  FTableName = std::move(TableName);
}

TQDBLocalCursor::~TQDBLocalCursor() {
  try {
    CloseTable();
  } catch (...) {
    // A destructor has no way to report it.
  }
}

TQDBLocalSession& TQDBLocalCursor::Session() const { return static_cast<TQDBLocalSession&>(*FSession); }

TQDBDatabaseData& TQDBLocalCursor::RefreshDatabaseData() {
  FDatabaseData = Session().DatabaseData();
  if (FDatabaseData == nullptr) throw EQDBException(20151, "Pointer is nil");
  return *FDatabaseData;
}

TQDBTableData& TQDBLocalCursor::OpenTableData(std::int32_t ErrorCode) const {
  if (FTableData == nullptr) throw EQDBException(ErrorCode, "Nil pointer occured");
  return *FTableData;
}

bool TQDBLocalCursor::IsTemporaryTable() const {
  return FTableData != nullptr && DatabaseDataList().IsTemporaryDatabase(FTableData->DatabaseData());
}

bool TQDBLocalCursor::IsBuiltInDatabase() const {
  const TQDBDatabaseDataList& list = DatabaseDataList();
  return list.IsInMemoryDatabase(*FDatabaseData) || list.IsTemporaryDatabase(*FDatabaseData);
}

TQDBDiskTableData* TQDBLocalCursor::DiskTable() const {
  if (FTableData == nullptr || !FTableData->IsDatabaseFileTable()) return nullptr;
  return static_cast<TQDBDiskTableData*>(FTableData);
}

void TQDBLocalCursor::ReleaseIfUnused(TQDBTableData& Table) {
  // The in-memory and temporary table objects are their tables: they stay.
  if (Table.IsDatabaseFileTable()) static_cast<TQDBDiskTableData&>(Table).FreeIfNoCursorsConnected();
}

void TQDBLocalCursor::CreateTable(TQDBFieldDefs& FieldDefs, TQDBIndexDefs& IndexDefs,
                                  TQDBConstraintDefs& ConstraintDefs) {
  TQDBDatabaseData& database = RefreshDatabaseData();
  TQDBDatabaseLock lock(database);
  CloseTable();
  if (database.TableExists(FTableName)) DeleteTable();
  ReleaseIfUnused(MakeTable(database, FieldDefs, IndexDefs, ConstraintDefs));
}

TQDBTableData& TQDBLocalCursor::MakeTable(TQDBDatabaseData& Database, TQDBFieldDefs& FieldDefs,
                                          TQDBIndexDefs& IndexDefs, TQDBConstraintDefs& ConstraintDefs) {
  TQDBTableData* table = Database.FindOrCreateTableData(*this);
  if (table == nullptr) throw EQDBException(20151, "Pointer is nil");
  try {
    table->CreateTable(this, FieldDefs, IndexDefs, ConstraintDefs);
  } catch (...) {
    // A table object whose creation failed has no definitions to work with: it must
    // not stay behind as a table that exists.
    delete table;
    throw;
  }
  return *table;
}

TQDBTableData& TQDBLocalCursor::ExistingTableData(TQDBDatabaseData& Database, std::int32_t NotFoundCode,
                                                  std::int32_t NoObjectCode) {
  CloseTable();
  if (!Database.TableExists(FTableName)) throw EQDBException(NotFoundCode, "Table '%s' not found", {FTableName});
  TQDBTableData* table = Database.FindOrCreateTableData(*this);
  if (table == nullptr) throw EQDBException(NoObjectCode, "Table not found, table name = %s", {FTableName});
  return *table;
}

void TQDBLocalCursor::DeleteTable() {
  TQDBDatabaseData& database = RefreshDatabaseData();
  TQDBDatabaseLock lock(database);
  TQDBTableData& table = ExistingTableData(database, 20132, 10027);
  ForgetLastAutoincValues(table);
  // The in-memory and temporary databases free the table object with the table; a
  // database file's object is freed here.
  if (!table.IsDatabaseFileTable()) {
    table.DeleteTable(this, false);
    return;
  }
  auto& diskTable = static_cast<TQDBDiskTableData&>(table);
  try {
    diskTable.DeleteTable(this, false);
  } catch (...) {
    diskTable.FreeIfNoCursorsConnected();
    throw;
  }
  diskTable.FreeIfNoCursorsConnected();
}

void TQDBLocalCursor::ForgetLastAutoincValues(TQDBTableData& Table) {
  // A database file's table object knows its fields for sure only while the table is
  // open: one kept past its last cursor is checked again by the opening.
  const bool opened = Table.IsDatabaseFileTable() && Table.CursorList().empty();
  if (opened) {
    try {
      Table.OpenTable(*this);
    } catch (const plat::Exception&) {
      return;  // too damaged to open: it is dropped all the same, and object IDs are never reused
    }
  }
  const TQDBFieldDefs& fields = Table.FieldDefs();
  for (std::int32_t i = 0; i < fields.Count(); ++i) FSession->DeleteObject(fields.GetFieldDef(i).ObjectID());
  if (opened) Table.CloseTable(*this);
}

void TQDBLocalCursor::EmptyTable() {
  TQDBDatabaseData& database = RefreshDatabaseData();
  TQDBDatabaseLock lock(database);
  TQDBTableData& table = ExistingTableData(database, 20133, 10073);
  try {
    table.EmptyTable(this);
  } catch (...) {
    ReleaseIfUnused(table);
    throw;
  }
  ReleaseIfUnused(table);
}

void TQDBLocalCursor::OpenTableByFieldDefs(TQDBFieldDefs& FieldDefs, TQDBIndexDefs& IndexDefs,
                                           TQDBConstraintDefs& ConstraintDefs) {
  if (FIsOpen) return;
  TakeTableData(FieldDefs, IndexDefs, ConstraintDefs);
  FinishOpen();
}

void TQDBLocalCursor::TakeTableData(TQDBFieldDefs& FieldDefs, TQDBIndexDefs& IndexDefs,
                                    TQDBConstraintDefs& ConstraintDefs) {
  TQDBDatabaseData& database = RefreshDatabaseData();
  TQDBDatabaseLock lock(database);
  TQDBTableData* table = database.FindTableData(*this);
  if (table == nullptr) {
    if (!IsBuiltInDatabase()) {
      // A database file makes the table object of a table it holds.
      table = database.FindOrCreateTableData(*this);
      if (table == nullptr) throw EQDBException(20151, "Pointer is nil");
    } else {
      if (!FIsDesignMode) throw EQDBException(10028, "Table not found, table name = %s", {FTableName});
      table = &MakeTable(database, FieldDefs, IndexDefs, ConstraintDefs);
    }
  }
  table->SetIsRepairing(FIsRepairing);
  try {
    table->OpenTable(*this);
  } catch (...) {
    ReleaseIfUnused(*table);
    throw;
  }
  FTableData = table;
}

void TQDBLocalCursor::OpenTable(TQDBTableData& aTableData) {
  TQDBDatabaseLock lock(aTableData.DatabaseData());
  aTableData.OpenTable(*this);
  FTableData = &aTableData;
  FDatabaseData = &aTableData.DatabaseData();
  FinishOpen();
}

void TQDBLocalCursor::FinishOpen(bool DefinitionsKept) {
  FirstPosition = true;
  LastPosition = false;
  // Also for kept definitions: another cursor's temporary index may have come or gone.
  FIndexDefs.Assign(FTableData->IndexManager()->IndexDefs());
  DiscardBLOBStreams();
  // The dataset layer initializes the definitions again after opening; a cursor of the
  // storage engine's own (an index fill) reads records right away.
  if (!DefinitionsKept) InternalInitFieldDefs();
  FRecordBitmap = std::make_unique<TQDBRecordBitmap>(FTableData);
  FIsOpen = true;
}

void TQDBLocalCursor::InternalInitFieldDefs() {
  TQDBTableData& table = OpenTableData(10113);
  FFieldDefs.Assign(table.FieldDefs());
  FFieldDefs.RecalcFieldOffsets();
  const std::int32_t fieldCount = FFieldDefs.Count();
  const std::int32_t fieldsEnd = fieldCount > 0 ? FFieldDefs.GetMemoryRecordBufferSize() : 0;
  FFieldValuesOffset = fieldCount > 0 ? FFieldDefs.GetFieldDef(0).MemoryOffset() : 0;
  FBookmarkOffset = fieldsEnd;
  FRecordSize = fieldsEnd + kCursorRecordIDSize + kFlagSize;
  FRecordBufferSize = FRecordSize;
  FCalculatedFieldsOffset = FRecordSize;
  FKeyOffset = fieldsEnd;
  FKeyBufferSize = fieldsEnd + kCursorRecordIDSize;
  if (!FSettingProjection) {
    FVisibleFieldDefs.Assign(FFieldDefs);
    for (std::int32_t i = 0; i < fieldCount; ++i) FVisibleFieldDefs.GetFieldDef(i).SetFieldNoReference(i);
  }
  FConstraintDefs.Assign(table.ConstraintManager()->ConstraintDefs());
  AllocateOwnBuffers();
}

void TQDBLocalCursor::AllocateOwnBuffers() {
  const bool currentIsOwn = FCurrentRecordBuffer == FOwnRecordBuffer;
  const bool editIsOwn = FEditRecordBuffer == FOwnEditBuffer;
  FreeOwnBuffers();
  FOwnRecordBuffer = AllocateRecordBuffer();
  FOwnEditBuffer = AllocateRecordBuffer();
  if (currentIsOwn) FCurrentRecordBuffer = FOwnRecordBuffer;
  if (editIsOwn) FEditRecordBuffer = FOwnEditBuffer;
}

void TQDBLocalCursor::FreeOwnBuffers() {
  if (FOwnRecordBuffer != nullptr) TQDBCursor::FreeRecordBuffer(FOwnRecordBuffer);
  if (FOwnEditBuffer != nullptr) TQDBCursor::FreeRecordBuffer(FOwnEditBuffer);
}

bool TQDBLocalCursor::SuspendTable() {
  const TQDBDiskTableData* disk = DiskTable();
  if (disk == nullptr || !FIsOpen) return false;
  const std::uint64_t generation = disk->DefinitionGeneration();
  // The definitions and record buffers stay for the resume: the table object's
  // generation tells then whether they are still the table's.
  LetTableDataGo();
  FRecordBitmap.reset();
  FIsOpen = false;
  FSuspendedGeneration = generation;
  return true;
}

bool TQDBLocalCursor::ResumeTable() {
  const std::uint64_t generation = FSuspendedGeneration;
  FSuspendedGeneration = 0;
  TakeTableData(FFieldDefs, FIndexDefs, FConstraintDefs);
  const TQDBDiskTableData* disk = DiskTable();
  const bool kept = disk != nullptr && disk->DefinitionGeneration() == generation;
  if (!kept) ForgetDefinitions();
  FinishOpen(kept);
  return kept;
}

void TQDBLocalCursor::CloseTable() {
  LetTableDataGo();
  ForgetDefinitions();
  FIsOpen = false;
}

void TQDBLocalCursor::LetTableDataGo() {
  if (FTableData != nullptr) {
    TQDBDatabaseData& database = FTableData->DatabaseData();
    TQDBDatabaseLock lock(database);
    // Nothing is posted any more: open streams go without being written.
    DiscardBLOBStreams();
    FreeFilterExpression();
    FTableData->CloseTable(*this);
    FDatabaseData = &database;
    TQDBTableData& table = *FTableData;
    FTableData = nullptr;
    if (FIsDesignMode && IsBuiltInDatabase())
      table.DeleteTable(this, true);
    else
      ReleaseIfUnused(table);
  }
}

void TQDBLocalCursor::ForgetDefinitions() {
  FRecordBitmap.reset();
  FFieldDefs.Clear();
  if (!FSettingProjection) FVisibleFieldDefs.Clear();
  FIndexDefs.Clear();
  FConstraintDefs.Clear();
  if (FCurrentRecordBuffer == FOwnRecordBuffer) FCurrentRecordBuffer = nullptr;
  if (FEditRecordBuffer == FOwnEditBuffer) FEditRecordBuffer = nullptr;
  FreeOwnBuffers();
}

void TQDBLocalCursor::LockTableData() { OpenTableData(10260).Lock(); }

void TQDBLocalCursor::UnlockTableData() { OpenTableData(10261).Unlock(); }

bool TQDBLocalCursor::LockTable(TQDBLockType LockType, std::int32_t TryCount, std::int32_t Delay,
                                bool AllowXIRWAfterSIRW) {
  if (FTableData == nullptr) throw EQDBException(20221, "Pointer is nil");
  TQDBDiskTableData* disk = DiskTable();
  return disk == nullptr || disk->LockTable(SessionID(), LockType, TryCount, Delay, AllowXIRWAfterSIRW);
}

bool TQDBLocalCursor::UnlockTable(TQDBLockType LockType, bool IgnoreIfNoLock) {
  if (FTableData == nullptr) throw EQDBException(20222, "Pointer is nil");
  TQDBDiskTableData* disk = DiskTable();
  return disk == nullptr || disk->UnlockTable(SessionID(), LockType, IgnoreIfNoLock);
}


}  // namespace qdb
