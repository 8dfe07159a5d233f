// The temporary table's structure, record changes and record numbers.
#include "engine/storage/temporary/QDBTemporaryTableData.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/planner/QDBTableSearchPlanner.h"
#include "engine/storage/records/QDBBaseFieldManager.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/temporary/QDBTemporaryRecordID.h"
#include "engine/storage/temporary/QDBTemporaryRecordManager.h"

namespace qdb {

// Only the settings and the search planner are set up here; CreateTable makes the managers. The
// two sizes are kept because CreateRecordManager passes them to each new record manager, and
// BudgetMemory is held by reference, so it has to outlive the table.
TQDBTemporaryTableData::TQDBTemporaryTableData(TQDBDatabaseData& aDatabaseData, std::int32_t RecordsPerPage,
                                               std::int32_t AllocRecordsBy, TQDBMemoryManager& BudgetMemory)
    : TQDBInPlaceTableData(aDatabaseData),
      FRecordsPerPage(RecordsPerPage),
      FAllocRecordsBy(AllocRecordsBy),
      FBudgetMemory(BudgetMemory) {
  SetSearchPlanner(std::make_unique<TQDBTableSearchPlanner>(*this));
}

// FreeTable normally does the whole clean-up. The reset after it matters when FreeTable threw
// before reaching its own reset of the index manager.
TQDBTemporaryTableData::~TQDBTemporaryTableData() {
  try {
    FreeTable();
  } catch (...) {
    // A destructor has no way to report it; the files go with their streams.
  }
  // The index objects work on the page manager's pages, so they go before it.
  FIndexManager.reset();
}

// The order matters: records and indexes are cleared while the page manager still exists, and the
// index manager goes before the pages it works on.
void TQDBTemporaryTableData::FreeTable() {
  // A table whose creation did not get as far as both managers is not emptied; EmptyTable uses
  // both of them without a check.
  if (FFieldManager && FRecordManager) EmptyTable(nullptr);
  DeleteAllIndexes(nullptr);
  FIndexManager.reset();
  if (FTemporaryPageManager) ApplyPages(kSystemSession);
  // The base class lets go of the page manager before the next line destroys it.
  SetPageManager(nullptr);
  FTemporaryPageManager.reset();
  // This comes last because EmptyTable makes a fresh BLOB file when the table has BLOB fields.
  FreeBLOBFile();
}

void TQDBTemporaryTableData::CreateRecordManager() {
  // The old manager goes before the free memory is read and the new one is built, so two sets of
  // records are not held at once. The budget is fixed at this moment: with 10,000,000 bytes free
  // and records of 200 bytes, 5000 records stay in memory.
  FRecordManager.reset();
  FRecordManager = std::make_unique<TQDBTemporaryRecordManager>(GetMemoryRecordSize(), FRecordsPerPage, FAllocRecordsBy,
                                                                DisableTempFiles(), FBudgetMemory.GetFreeMemorySize());
}

void TQDBTemporaryTableData::CreateFieldManager(TQDBFieldDefs& FieldDefs) {
  FFieldManager.reset();
  // The new manager is put in the member before the base method is called with the definitions;
  // the index and constraint managers below are made in the same way.
  FFieldManager = std::make_unique<TQDBBaseFieldManager>(this);
  TQDBTableData::CreateFieldManager(FieldDefs);
}

void TQDBTemporaryTableData::CreateIndexManager(TQDBIndexDefs& IndexDefs) {
  FIndexManager.reset();
  // The index manager is handed FPageManager here, so SetPageManager has to come first, as it does
  // in CreateTable.
  FIndexManager = std::make_unique<TQDBBaseIndexManager>(*this, FPageManager, FIndexFactory);
  TQDBTableData::CreateIndexManager(IndexDefs);
}

void TQDBTemporaryTableData::CreateConstraintManager(TQDBConstraintDefs& ConstraintDefs) {
  FConstraintManager.reset();
  FConstraintManager = std::make_unique<TQDBBaseConstraintManager>(*this);
  TQDBTableData::CreateConstraintManager(ConstraintDefs);
}

void TQDBTemporaryTableData::CreateTable(TQDBCursor* Cursor, TQDBFieldDefs& FieldDefs, TQDBIndexDefs& IndexDefs,
                                         TQDBConstraintDefs& ConstraintDefs) {
  if (FieldDefs.Count() == 0) throw EQDBException(10132, "Error creating table - no fields were specified");
  TQDBDatabaseLock lock(FDatabaseData);
  // Without a cursor only the structure is made: the name and the temporary file setting stay as
  // they are, and the indexes of IndexDefs are not built at the end.
  if (Cursor != nullptr) {
    SetTableName(Cursor->FTableName);
    // This is set before the page manager, the record manager and the BLOB file are made, because
    // each of them takes the setting when it is constructed.
    SetDisableTempFiles(Cursor->FDisableTempFiles);
  }
  // The old indexes work on the old pages.
  FIndexManager.reset();
  FTemporaryPageManager =
      std::make_unique<TQDBTemporaryPageManager>(DisableTempFiles(), FBudgetMemory.GetFreeMemorySize());
  // The assignment above destroyed any earlier page manager, so the base class is pointed at the
  // new one before the managers below are made.
  SetPageManager(FTemporaryPageManager.get());
  CreateFieldManager(FieldDefs);
  CreateIndexManager(IndexDefs);
  CreateConstraintManager(ConstraintDefs);
  CreateRecordManager();
  if (Cursor != nullptr) InitCursorRecordLayout(*Cursor);
  // This needs the new field manager, which tells whether there are BLOB fields at all.
  CreateBLOBFile();
  if (Cursor != nullptr) WithPagesApplied(Cursor->SessionID(), [&] { FIndexManager->CreateIndexesByIndexDefs(*Cursor); });
}

void TQDBTemporaryTableData::EmptyTable(TQDBCursor* Cursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  // Cursor may be null, as it is when FreeTable calls this, so the session comes from SessionOf
  // and not from the cursor itself.
  WithPagesApplied(SessionOf(Cursor), [&] {
    TQDBTableData::EmptyTable(Cursor);
    FRecordManager->Empty(kSystemSession);
    // Every value went with the records; new ones start a fresh file.
    CreateBLOBFile();
  });
}

void TQDBTemporaryTableData::OpenTable(TQDBCursor& Cursor) {
  // The table takes the name used by the cursor that opened it last.
  SetTableName(Cursor.FTableName);
  TQDBTableData::OpenTable(Cursor);
}

void TQDBTemporaryTableData::AddIndex(TQDBIndexDef& IndexDef, TQDBCursor& Cursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  // The lock is taken outside WithPagesApplied, so the index change and the handling of its pages
  // fall under one lock.
  WithPagesApplied(Cursor.SessionID(), [&] { TQDBTableData::AddIndex(IndexDef, Cursor); });
}

void TQDBTemporaryTableData::DeleteIndex(std::int32_t IndexID, TQDBCursor* Cursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  WithPagesApplied(SessionOf(Cursor), [&] { TQDBTableData::DeleteIndex(IndexID, Cursor); });
}

// Record numbers have no gaps, so one bit per record is enough: three records use bits 0 to 2.
std::int64_t TQDBTemporaryTableData::GetRecordBitmapSize(std::int32_t) { return FRecordManager->FRecordCount; }

// The bit number is the record number itself. Record 4,294,967,297 has page number 1 and item
// number 1, and BitNoToRecordID turns it back into the same ID.
std::int64_t TQDBTemporaryTableData::RecordIDToBitNo(TQDBPageItemID RecordID) { return TemporaryRecordNo(RecordID); }

TQDBPageItemID TQDBTemporaryTableData::BitNoToRecordID(std::int64_t BitNo) { return TemporaryRecordID(BitNo); }

bool TQDBTemporaryTableData::InsertRecord(TQDBCursor& Cursor) {
  bool stored = false;
  // The result leaves the lambda through the captured variable.
  WithPagesApplied(Cursor.SessionID(), [&] { stored = StoreNewRecord(Cursor, {10134, 10135}); });
  return stored;
}

// Tells whether a record can go in as bare bytes through AppendPlainRecord, which touches no
// index, BLOB file or autoinc value. One index, BLOB field or autoinc field is enough for False,
// and so is a missing record or field manager.
bool TQDBTemporaryTableData::TakesPlainRecords() const {
  if (!FRecordManager || !FFieldManager || (FIndexManager && FIndexManager->IndexDefs().Count() > 0)) return false;
  const TQDBFieldDefs& fields = FFieldManager->FieldDefs();
  for (std::int32_t i = 0; i < fields.Count(); ++i) {
    const TQDBFieldDef& field = fields.GetFieldDef(i);
    if (IsBlobBaseFieldType(field.BaseFieldType()) || IsAutoincAdvancedFieldType(field.AdvancedFieldType()))
      return false;
  }
  return true;
}

// FRecordManager must exist, which TakesPlainRecords checks, and Record must hold one whole
// record, since that many bytes are copied. False means that it could not be stored; the new ID is
// dropped.
bool TQDBTemporaryTableData::AppendPlainRecord(std::int32_t SessionID, const std::uint8_t* Record) {
  TQDBDatabaseLock lock(FDatabaseData);
  TQDBPageItemID recordID;
  return FRecordManager->AddRecord(SessionID, Record, recordID);
}

void TQDBTemporaryTableData::InternalSetRecNo(TQDBCursor& Cursor, std::int64_t RecNo) {
  if (!FRecordManager) throw EQDBException(10136, "Nil pointer occured");
  // RecNo counts from 1 and record numbers from 0: 5 gives record 4, while 1, 0 and negative
  // values give the first record. There is no upper check here; reading a number past the end as
  // the current record gives grrError.
  Cursor.CurrentRecordID = TemporaryRecordID(RecNo <= 1 ? 0 : RecNo - 1);
}

std::int64_t TQDBTemporaryTableData::InternalGetRecNo(TQDBCursor& Cursor) {
  if (!FRecordManager) throw EQDBException(10137, "Nil pointer occured");
  return TemporaryRecordNo(Cursor.CurrentRecordID) + 1;
}

std::int64_t TQDBTemporaryTableData::InternalGetRecordCount(TQDBCursor&) {
  if (!FRecordManager) throw EQDBException(10133, "Nil pointer occured");
  return FRecordManager->FRecordCount;
}

std::int64_t TQDBTemporaryTableData::LastAutoincValue(std::int32_t FieldNo, TQDBBaseSession& Session) {
  return FFieldManager->GetLastAutoinc(Session, FieldNo);
}

TQDBTemporaryRecordManager* TQDBTemporaryTableData::TemporaryRecordManager() const {
  // The cast holds because CreateRecordManager puts this type into FRecordManager; before that the
  // result is null.
  return static_cast<TQDBTemporaryRecordManager*>(FRecordManager.get());
}

void TQDBTemporaryTableData::CreateBLOBFile() {
  // Offsets kept in records point into the old file, so this is called only where the records are
  // replaced or emptied too. A table without BLOB fields is left with no file.
  FreeBLOBFile();
  if (FFieldManager->BlobFieldsPresent()) FBLOBFile = std::make_unique<TQDBTemporaryBLOBFile>(DisableTempFiles());
}

}  // namespace qdb
