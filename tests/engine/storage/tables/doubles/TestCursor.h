/*
 * Forwards record, index and table work to a table object found through the session's database,
 * and keeps two record buffers: the current record and the copy taken when an edit begins.
 * InternalInsert or InternalEdit prepares the buffers, the caller changes the current one, and
 * InternalPost checks and writes it. A refused post or delete is reported through FErrorCode and
 * FErrorMessage, which both operations reset at their start. Methods that go through FTable need
 * the cursor to be open, whereas CreateTable looks the table up itself.
 */
#pragma once
// TestCursor: the cursor of the storage tests, doing what the component layer's local
// cursor does around the table object: opening binds it to the shared table object;
// a new record gets null bits and defaults; posting applies autoincrements and checks
// the constraints before the table is called, and an update or delete first re-reads
// the record and compares it with the cursor's copy. Operations the tests do not use
// raise.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBMemoryBlock.h"
#include "engine/storage/componentservices/QDBDesignMode.h"
#include "engine/storage/records/QDBBaseFieldManager.h"
#include "engine/storage/tables/QDBBaseRecordManager.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBTableData.h"
#include "platform/rtl/ScopeExit.h"
#include "tests/engine/storage/tables/doubles/TestPlanner.h"
#include "tests/engine/storage/tables/doubles/TestSession.h"

namespace qdb::test {

class TestCursor : public TQDBCursor {
public:
  // Only remembers the session and the name; no table is looked up until CreateTable or an open.
  // The session is held by plain pointer, so it must outlive the cursor.
  TestCursor(TestSession& Session, std::string TableName) {
    FSession = &Session;
    FTableName = std::move(TableName);
  }
  ~TestCursor() override {
    // CloseTable dereferences FTable, which is null once the cursor has been closed, so an already
    // closed cursor must skip it.
    if (FIsOpen) CloseTable();
  }

  TQDBTableData& Table() const { return *FTable; }
  TQDBTableData* GetTableData() const override { return FTable; }
  TQDBDatabaseData& Database() const { return *static_cast<TestSession*>(FSession)->Database; }
  TQDBRecordBitmap& Bitmap() const { return *FRecordBitmap; }

  void CreateTable(TQDBFieldDefs& FieldDefs, TQDBIndexDefs& IndexDefs, TQDBConstraintDefs& ConstraintDefs) override {
    // The lock covers lookup, creation and ApplyChanges as one step. FTable is not set here, so
    // creating a table does not open the cursor.
    TQDBDatabaseLock lock(Database());
    TQDBTableData* table = Database().FindOrCreateTableData(*this);
    table->CreateTable(this, FieldDefs, IndexDefs, ConstraintDefs);
    table->ApplyChanges(SessionID(), InTransaction());
  }
  void DeleteTable() override { FTable->DeleteTable(this, FIsDesignMode || EngineDesignMode()); }
  void EmptyTable() override { FTable->EmptyTable(this); }
  void RenameTable(const std::string& NewTableName) override { FTable->RenameTable(NewTableName, this); }
  void InternalInitFieldDefs() override {
    FFieldDefs.Assign(FTable->FieldDefs());
    // While a projection is being set, the visible fields stay as they are. Otherwise they become
    // a full copy of the table's fields and visible field i refers to field i, so four fields get
    // the references 0, 1, 2 and 3.
    if (FSettingProjection) return;
    FVisibleFieldDefs.Assign(FFieldDefs);
    for (std::int32_t i = 0; i < FVisibleFieldDefs.Count(); ++i) FVisibleFieldDefs.GetFieldDef(i).SetFieldNoReference(i);
  }
  // Opens the table, creating it from the definitions when it has none yet (a table
  // of a database file is created only by CreateTable).
  void OpenTableByFieldDefs(TQDBFieldDefs& FieldDefs, TQDBIndexDefs& IndexDefs,
                            TQDBConstraintDefs& ConstraintDefs) override {
    TQDBDatabaseLock lock(Database());
    TQDBTableData* table = Database().FindOrCreateTableData(*this);
    // A table object without a field manager has no structure yet. For a database file table that
    // case is not handled by creating it here, and the open goes ahead with what the table object
    // has.
    if (table->FieldManager() == nullptr && !table->IsDatabaseFileTable()) {
      table->CreateTable(this, FieldDefs, IndexDefs, ConstraintDefs);
      table->ApplyChanges(SessionID(), InTransaction());
    }
    table->SetIsRepairing(FIsRepairing);
    table->OpenTable(*this);
    // Set before the steps below, because RefreshIndexDefs, InternalInitFieldDefs and the bitmap
    // all work through FTable.
    FTable = table;
    // The cursor starts before the first record, with nothing read into its buffers yet.
    FirstPosition = true;
    LastPosition = false;
    RefreshIndexDefs();
    InternalInitFieldDefs();
    FTable->InitCursorRecordLayout(*this);
    // FRecordSize is read after the layout call, and both sizes are set before the buffers are
    // allocated. The edit buffer has to hold FRecordBufferSize bytes, since InternalEdit copies
    // that many into it.
    FRecordBufferSize = FRecordSize;
    FKeyBufferSize = FRecordSize;
    FCurrentRecordBuffer = AllocateRecordBuffer();
    FEditRecordBuffer = AllocateRecordBuffer();
    FRecordBitmap = std::make_unique<TQDBRecordBitmap>(FTable);
    FIsOpen = true;
  }
  void Open() { OpenTableByFieldDefs(FFieldDefs, FIndexDefs, FConstraintDefs); }
  void CloseTable() override {
    TQDBDatabaseLock lock(Database());
    // The table lets go of the cursor while its buffers and bitmap still exist; FTable is cleared
    // only after that. A second call without a new open would go through a null FTable.
    FTable->CloseTable(*this);
    FreeRecordBuffer(FCurrentRecordBuffer);
    FreeRecordBuffer(FEditRecordBuffer);
    FRecordBitmap.reset();
    FTable = nullptr;
    FIsOpen = false;
  }
  void LockTableData() override { Database().Lock(); }
  void UnlockTableData() override { Database().Unlock(); }
  // Table locks are granted at once and nothing is recorded, so two cursors can both hold one.
  // What serialises the methods here is the database lock.
  bool LockTable(TQDBLockType, std::int32_t, std::int32_t, bool) override { return true; }
  bool UnlockTable(TQDBLockType, bool) override { return true; }
  void RenameField(const std::string& FieldName, const std::string& NewFieldName) override {
    TQDBCursor::RenameField(FieldName, NewFieldName);
    FTable->RenameField(FieldName, NewFieldName);
  }
  void AddIndex(TQDBIndexDef& IndexDef) override {
    TQDBDatabaseLock lock(Database());
    FTable->AddIndex(IndexDef, *this);
    FTable->ApplyChanges(SessionID(), InTransaction());
    RefreshIndexDefs();
  }
  void DeleteIndex(const std::string& Name) override {
    TQDBDatabaseLock lock(Database());
    // The table deletes by object ID, so the name is resolved first, and an unknown name raises
    // before anything has changed.
    const TQDBIndexDef* def = FTable->IndexManager()->IndexDefs().GetIndexDefByName(Name);
    if (def == nullptr) throw EQDBException(20018, "Index not found");
    FTable->DeleteIndex(def->ObjectID(), this);
    FTable->ApplyChanges(SessionID(), InTransaction());
    RefreshIndexDefs();
  }
  void DeleteAllIndexes() override {
    FTable->DeleteAllIndexes(this);
    RefreshIndexDefs();
  }
  std::string FindOrCreateIndex(const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                                const plat::TStrings& CaseSensitivityList, bool& IsCreated) override {
    std::string name = FTable->FindOrCreateIndex(*this, FieldNamesList, AscDescList, CaseSensitivityList, IsCreated);
    RefreshIndexDefs();
    return name;
  }
  bool IndexExists(const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                   const plat::TStrings& CaseSensitivityList) override {
    return FTable->IndexExists(*this, FieldNamesList, AscDescList, CaseSensitivityList);
  }
  void CopyFieldValue(std::int32_t, bool, std::int32_t, TQDBCursor&) override { NotUsed(); }
  bool CopyStoredBLOB(std::int32_t, std::int32_t, TQDBCursor&) override { NotUsed(); }
  void InternalInitRecord(std::uint8_t* RecordBuffer, bool InsertMode) override {
    const std::int32_t nullBytes = FFieldDefs.NullBitmapSize();
    // The null bitmap leads the record and a set bit means null, so this marks all fields null
    // before the rest is zeroed. With a 1 byte bitmap and a 20 byte record, byte 0 becomes 0xFF
    // and bytes 1 to 19 become 0. Defaults must come last, or the fill would wipe them out.
    std::memset(RecordBuffer, 0xFF, nullBytes);
    std::memset(RecordBuffer + nullBytes, 0, FRecordSize - nullBytes);
    if (!FTemporary && InsertMode) FTable->FieldManager()->ApplyDefaultValuesToRecordBuffer(FSession, RecordBuffer);
  }
  std::int64_t GetRecordCount() override { return FTable->GetRecordCount(*this); }
  TQDBGetRecordResult GetRecordBuffer(TQDBGetRecordMode GetRecordMode) override {
    TQDBDatabaseLock lock(Database());
    return FTable->GetRecordBuffer(*this, GetRecordMode);
  }
  void SetRecNo(std::int64_t Value) override { FTable->SetRecNo(*this, Value); }
  std::int64_t GetRecNo() override { return FTable->GetRecNo(*this); }
  int CompareRecordsOrder(TQDBPageItemID RecordID1, TQDBPageItemID RecordID2) override {
    // Orders by record ID alone, so the answer does not depend on the index the cursor is using.
    return FTable->RecordManager()->CompareRecordID(RecordID1, RecordID2);
  }
  // Reads no record: the flags only tell the next navigation where to start from.
  void InternalFirst() override {
    FirstPosition = true;
    LastPosition = false;
  }
  void InternalLast() override {
    FirstPosition = false;
    LastPosition = true;
  }
  void InternalInsert() override { InternalInitRecord(FCurrentRecordBuffer, true); }
  // Keeps the record as it was before the changes. InternalPost later compares the stored record
  // with this copy, so an update must be preceded by this call.
  void InternalEdit() override { std::memcpy(FEditRecordBuffer, FCurrentRecordBuffer, FRecordBufferSize); }
  // Neither buffer is restored; to get the stored values back, the record has to be read again.
  void InternalCancel(bool) override {}
  void InternalPost(bool ToInsert) override {
    TQDBDatabaseLock lock(Database());
    FErrorCode = 0;
    FErrorMessage.clear();
    // The check searches the unique indexes unless the table is temporary, or empty;
    // an insert after such a search does not search them again.
    const TQDBBaseRecordManager* records = FTable->RecordManager();
    // Taken before the insert, while the count still describes the table the check will see. With
    // 0 records the result is false and the insert does its own search; with 1 record in a table
    // that is not temporary it is true.
    const bool keysSearched = ToInsert && !FTemporary && records != nullptr && records->FRecordCount > 0;
    try {
      // Autoincrement values go in before the check, so the constraints judge the record as it
      // will be stored.
      if (ToInsert) FTable->FieldManager()->ApplyAutoincsToRecordBuffer(*FSession, FCurrentRecordBuffer);
      // The last argument is false in one case only, an update during a batch. An exception of the
      // platform type from either step becomes code -8 with its message, and the table is not
      // called.
      if (!FTemporary)
        FTable->ConstraintManager()->CheckConstraints(SessionID(), FCurrentRecordBuffer, FEditRecordBuffer, ToInsert,
                                                      CurrentRecordID, true, ToInsert || !FBatchUpdate);
    } catch (const plat::Exception& e) {
      Fail(-8, e.Message());
      return;
    }
    if (ToInsert) {
      FUniqueKeysSearched = keysSearched;
      // Clears the flag on every way out, a throw included. Left set, it would tell a later insert
      // that its keys had been searched when they had not.
      const plat::TScopeExit searched([this] { FUniqueKeysSearched = false; });
      if (!FTable->InsertRecord(*this)) Fail(-1, "");
      return;
    }
    // Suppose Rating was 2 when the edit began, the caller sets 3, and another session has stored
    // 4 since. The stored 4 differs from the 2 in the edit copy, so the post ends with -4 and the
    // other session's value stays. A record that can no longer be read gives -6.
    if (!StoredRecordIs(FEditRecordBuffer, -6, -4)) return;
    if (!FTable->UpdateRecord(*this)) Fail(-2, "");
  }
  void InternalDelete() override {
    TQDBDatabaseLock lock(Database());
    FErrorCode = 0;
    // No edit copy exists for a delete, so the current buffer is the one compared and must still
    // hold the record as it was read. Code -3 is set only when that comparison passed and the
    // table then refused.
    if (StoredRecordIs(FCurrentRecordBuffer, -7, -5) && !FTable->DeleteRecord(*this)) Fail(-3, "");
  }
  bool IsRecordLocked() override { return false; }
  void ApplyDistinct(const plat::TStrings&, const plat::TStrings&, const plat::TStrings&) override { NotUsed(); }
  void ActivateFilters(const std::string&, bool, bool) override { NotUsed(); }
  void DeactivateFilters() override { NotUsed(); }
  bool Locate(const std::string&, const plat::TVariant&, bool, bool) override { NotUsed(); }
  bool FindKey(TQDBSearchCondition SearchCondition) override { return FTable->FindKey(*this, SearchCondition); }
  bool IsAnyRecordMatchCondition(const std::string&, TQDBDataOperator, const TQDBVariant&) override { NotUsed(); }
  TQDBStream* InternalCreateBlobStream(bool, bool, std::int32_t, TQDBBLOBOpenMode, bool) override {
    NotUsed();
  }
  void InternalCloseBLOB(std::int32_t) override { NotUsed(); }
  void ClearBLOBStreams(bool) override {}
  std::int64_t LastAutoincValue(std::int32_t FieldNo) override { return FTable->LastAutoincValue(FieldNo, *FSession); }
  // Nothing is written or held back here; the flag is read by InternalPost, and the changes are
  // applied or cancelled by the two methods that end the batch.
  void BeginBatchUpdate() override { FBatchUpdate = true; }
  void EndBatchUpdate() override {
    FBatchUpdate = false;
    FTable->ApplyChanges(SessionID(), InTransaction());
  }
  void CancelBatchUpdate() override {
    FBatchUpdate = false;
    FTable->CancelChanges(SessionID(), InTransaction());
  }
  bool CheckConstraints(bool ToInsert) override {
    // Unlike in InternalPost, an exception reaches the caller instead of becoming an error code,
    // and temporary tables are checked too.
    return FTable->ConstraintManager()->CheckConstraints(SessionID(), FCurrentRecordBuffer, FEditRecordBuffer,
                                                         ToInsert, CurrentRecordID, false, true);
  }

  // The dataset's steps of a new record: prepare, set fields, post.
  template <class SetFields>
  void Insert(SetFields setFields) {
    // This overwrites the whole current buffer, so fields set before it would be lost. The outcome
    // of the post is in FErrorCode.
    InternalInsert();
    setFields();
    InternalPost(true);
  }
  // Edits the current record (read first).
  template <class SetFields>
  void Edit(SetFields setFields) {
    // The copy must be taken before setFields runs, or InternalPost would see the caller's own
    // changes as a difference from the stored record.
    InternalEdit();
    setFields();
    InternalPost(false);
  }

private:
  // Being noreturn, it lets overrides with a result type consist of this call alone, without a
  // return statement.
  [[noreturn]] static void NotUsed() { throw EQDBException(99002, "Not used by the tests"); }

  void Fail(std::int32_t Code, const std::string& Message) {
    FErrorCode = Code;
    FErrorMessage = Message;
  }
  // Re-reads the current record: false with ReadCode when it is gone, with DiffCode
  // when it differs from Copy (another session changed it).
  bool StoredRecordIs(const std::uint8_t* Copy, std::int32_t ReadCode, std::int32_t DiffCode) {
    // The re-read goes to a buffer of its own, because the current buffer may hold changes still
    // waiting to be written.
    TQDBMemoryBlock stored(FRecordSize);
    if (!FTable->ReadRecord(SessionID(), CurrentRecordID, stored.Data())) {
      Fail(ReadCode, "");
      return false;
    }
    if (!FTable->FieldManager()->CompareRecordBuffers(stored.Data(), Copy)) {
      Fail(DiffCode, "");
      return false;
    }
    return true;
  }
  // FIndexDefs is a copy of the table's list, so each method that adds or removes an index has to
  // call this afterwards.
  void RefreshIndexDefs() { FIndexDefs.Assign(FTable->IndexManager()->IndexDefs()); }

  // Borrowed from the database, and non-null only between a successful open and the close.
  TQDBTableData* FTable = nullptr;
};

}  // namespace qdb::test
