#pragma once
// TQDBTableData: the one open table object that every cursor on a table of one
// database shares inside the process. It owns the table's four managers (fields,
// constraints, indexes, records), keeps the cursors that have the table open, works
// under the database's lock, and offers the cursor layer structure changes, navigation,
// counting and positioning, Locate and FindKey, and the record changes that the
// database-file, in-memory and temporary variants implement.
//
// Calling order expected by the variants: create, then CreateFieldManager,
// CreateIndexManager, CreateConstraintManager (or the managers' LoadMetadata), then
// CreateRecordManager; cursors call OpenTable before and CloseTable after their work.
//
// A record change (StoreNewRecord, StoreChangedRecord, RemoveRecord, which the
// variants' InsertRecord, UpdateRecord and DeleteRecord follow) that raises part-way is
// taken back before the error passes on, so that no later commit writes half of it:
// outside a transaction and batch update, on a store whose cached pages own their
// buffers, by throwing the session's pages away and reloading the counters; otherwise
// by undoing the steps already done in reverse order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/compression/QDBCompression.h"
#include "engine/foundation/types/QDBEnums.h"
#include "engine/storage/search/QDBRecordNumbering.h"
#include "engine/storage/search/QDBSearchPlanner.h"
#include "engine/storage/tables/QDBBaseConstraintManager.h"
#include "engine/storage/tables/QDBBaseIndexManager.h"
#include "engine/storage/tables/QDBBaseRecordManager.h"
#include "engine/storage/tables/QDBDatabaseData.h"
#include "engine/storage/tables/QDBRecordSource.h"
#include "platform/rtl/StringList.h"

namespace qdb {

class TQDBBaseExpression;
class TQDBBaseFieldManager;
class TQDBBaseSession;
class TQDBCursor;
class TQDBMetaObjectDefs;
class TQDBScanSearchCondition;
class TQDBStream;
struct TQDBPartialTemporaryBLOBDescriptor;

class TQDBTableData : public TQDBRecordSource, public TQDBRecordNumbering {
public:
  explicit TQDBTableData(TQDBDatabaseData& aDatabaseData);
  TQDBTableData(const TQDBTableData&) = delete;
  TQDBTableData& operator=(const TQDBTableData&) = delete;
  // Frees the managers and leaves the database's list of tables.
  ~TQDBTableData() override;

  // Frees any record manager and makes the variant's.
  virtual void CreateRecordManager() = 0;
  // New object IDs for the definitions, which the field manager takes over.
  virtual void CreateFieldManager(TQDBFieldDefs& FieldDefs);
  virtual void CreateIndexManager(TQDBIndexDefs& IndexDefs);
  // Only NOT NULL, CHECK, PRIMARY KEY and UNIQUE: 30058 "Not implemented yet" for any
  // other kind, before anything reaches the constraint manager.
  virtual void CreateConstraintManager(TQDBConstraintDefs& ConstraintDefs);
  virtual void InitCursorRecordLayout(TQDBCursor& Cursor);
  // Commits (or throws away) the session's pages unless it is in a transaction.
  virtual void ApplyChanges(std::int32_t SessionID, bool InTransaction);
  virtual void CancelChanges(std::int32_t SessionID, bool InTransaction);
  virtual void CreateTable(TQDBCursor* Cursor, TQDBFieldDefs& FieldDefs, TQDBIndexDefs& IndexDefs,
                           TQDBConstraintDefs& ConstraintDefs) = 0;
  // 20017 while a cursor has the table open, unless DesignMode.
  virtual void DeleteTable(TQDBCursor* Cursor, bool DesignMode);
  virtual void EmptyTable(TQDBCursor* Cursor);
  // 10150 while a cursor has the table open.
  virtual void RenameTable(const std::string& NewTableName, TQDBCursor* Cursor);
  virtual void OpenTable(TQDBCursor& Cursor);
  virtual void CloseTable(TQDBCursor& Cursor);
  // 30343 for a missing field, 30344 for a name (cut to 255 characters) that another
  // field has; index columns follow the field.
  virtual void RenameField(const std::string& FieldName, const std::string& NewFieldName);
  // Builds the index from the records; a permanent index added through a cursor that
  // is not temporary adds its PRIMARY KEY or UNIQUE constraint.
  virtual void AddIndex(TQDBIndexDef& IndexDef, TQDBCursor& Cursor);
  virtual void DeleteIndex(std::int32_t IndexID, TQDBCursor* Cursor);
  virtual std::int64_t GetRecordBitmapSize(std::int32_t SessionID) = 0;
  // Whether records lie on the pages of a database file (not in memory or temporary).
  virtual bool IsDatabaseFileTable() const { return false; }
  std::int64_t RecordIDToBitNo(TQDBPageItemID RecordID) override = 0;
  TQDBPageItemID BitNoToRecordID(std::int64_t BitNo) override = 0;
  // Bits by position in an index: the position's number for the index's entries per page.
  std::int64_t IndexPositionToBitNo(std::int32_t IndexID, const TQDBIndexPosition& IndexPos) override;
  void BitNoToIndexPosition(std::int32_t IndexID, TQDBIndexPosition& IndexPos, std::int64_t BitNo) override;
  std::int32_t CurrentTableState() const override { return FRecordManager->FTableState; }
  std::uint64_t TableStateGeneration() const override { return FRecordManager->TableStateGeneration(); }
  virtual void ClearBlobsCacheInRecordBuffer(std::uint8_t*) {}
  // Drops what opening the buffer's large objects for reading cached, keeping values
  // written into the buffer and not yet posted (an expression may read the record
  // being posted). Base: ClearBlobsCacheInRecordBuffer, which keeps those.
  virtual void ReleaseBlobReadCaches(std::uint8_t* Buffer) { ClearBlobsCacheInRecordBuffer(Buffer); }
  // The current, next or prior record of the cursor in its view.
  virtual TQDBGetRecordResult GetRecordBuffer(TQDBCursor& Cursor, TQDBGetRecordMode GetRecordMode);
  // 10272 without an expression; a search that finds nothing keeps the position.
  virtual bool Locate(TQDBCursor& Cursor, TQDBBaseExpression* SearchExpression);
  virtual bool FindKey(TQDBCursor& Cursor, TQDBSearchCondition SearchCondition);
  // The value of a BLOB stream being closed into the cursor's record buffer; the
  // stream is not read again, so a table may take over what it holds.
  virtual void WriteBLOBFieldToRecordBuffer(TQDBCursor& Cursor, std::int32_t FieldNo, TQDBStream& BLOBStream) = 0;
  virtual void ClearBLOBFieldInRecordBuffer(std::uint8_t*, std::int32_t) {}
  virtual void ClearBLOBFieldsInRecordBuffer(std::uint8_t* RecordBuffer);
  virtual std::unique_ptr<TQDBStream> InternalCreateBlobStream(TQDBCursor& Cursor, bool ToInsert, std::int32_t FieldNo,
                                                               TQDBBLOBOpenMode OpenMode) = 0;
  virtual void GetDirectBlobData(TQDBCursor& Cursor, std::int32_t FieldNo, std::uint8_t* RecordBuffer,
                                 TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor, std::uint8_t*& pBlobData) = 0;
  virtual void SetDirectBlobData(TQDBCursor& Cursor, std::int32_t FieldNo, std::uint8_t* RecordBuffer,
                                 TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor, std::uint8_t*& pBlobData) = 0;
  virtual void FreeDirectBlobData(TQDBCursor& Cursor, std::int32_t FieldNo, std::uint8_t* RecordBuffer,
                                  TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor, std::uint8_t*& pBlobData) = 0;
  virtual bool InsertRecord(TQDBCursor& Cursor) = 0;
  virtual bool DeleteRecord(TQDBCursor& Cursor) = 0;
  virtual bool UpdateRecord(TQDBCursor& Cursor) = 0;
  // Positions on the RecNo-th record of the view; below 1 the first, beyond the count
  // the last; nothing on an empty view.
  virtual void SetRecNo(TQDBCursor& Cursor, std::int64_t RecNo);
  // 1-based; -1 at an end or on an empty view.
  virtual std::int64_t GetRecNo(TQDBCursor& Cursor);
  virtual void InternalSetRecNo(TQDBCursor& Cursor, std::int64_t RecNo) = 0;
  virtual std::int64_t InternalGetRecNo(TQDBCursor& Cursor) = 0;
  virtual std::int64_t InternalGetRecordCount(TQDBCursor& Cursor) = 0;
  virtual std::int64_t LastAutoincValue(std::int32_t, TQDBBaseSession&) { return 0; }
  // The table's own last value of autoincrement field FieldNo as the store keeps it,
  // whatever a session last got (0 for another field).
  std::int64_t TableLastAutoincValue(TQDBCursor& Cursor, std::int32_t FieldNo);
  // Raises that value to Value in a change of its own, so that the next value given
  // is above it; a lower Value changes nothing. A copy of a table carries its counters
  // over this way rather than restarting them at the highest value copied.
  void RaiseLastAutoincValue(TQDBCursor& Cursor, TQDBBaseSession& Session, std::int32_t FieldNo, std::int64_t Value);
  // Brings the session's temporary indexes back in line with the table.
  virtual void Rollback(std::int32_t SessionID);

  void Lock() { FDatabaseData.Lock(); }
  void Unlock() { FDatabaseData.Unlock(); }
  void EmptyIndex(std::int32_t IndexID, std::int32_t SessionID);
  void DeleteAllIndexes(TQDBCursor* Cursor);
  void EmptyAllIndexes(std::int32_t SessionID);
  // The name of an index serving the fields, made as a temporary index when none
  // exists; 10324 "Cannot find index by ID = %d" when the index found has no definition.
  std::string FindOrCreateIndex(TQDBCursor& Cursor, const plat::TStrings& FieldNamesList,
                                const plat::TStrings& AscDescList, const plat::TStrings& CaseSensitivityList,
                                bool& IsCreated);
  bool IndexExists(TQDBCursor& Cursor, const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                   const plat::TStrings& CaseSensitivityList);
  bool IsUniqueConstraintFailed(std::int32_t SessionID, std::int32_t IndexID, const std::uint8_t* NewRecordBuffer,
                                const std::uint8_t* OldRecordBuffer, bool ToInsert, TQDBPageItemID CurrentRecordID);
  // Records in the cursor's view.
  std::int64_t GetRecordCount(TQDBCursor& Cursor);
  void RebuildTemporaryIndexes(std::int32_t SessionID);
  // 10131 "Error creating table - no fields were specified" without fields, unless the
  // engine is in design mode.
  std::int32_t GetMemoryRecordSize();
  void AssignObjectIDs(TQDBMetaObjectDefs& Defs);

  const TQDBFieldDefs& FieldDefs() const override;
  bool ReadRecord(std::int32_t SessionID, TQDBPageItemID RecordID, std::uint8_t* Buffer) override;

  TQDBDatabaseData& DatabaseData() const { return FDatabaseData; }
  TQDBPageManager* PageManager() const { return FPageManager; }
  const std::string& TableName() const { return FTableName; }
  void SetTableName(std::string Name) { FTableName = std::move(Name); }
  bool IsRepairing() const { return FIsRepairing; }
  void SetIsRepairing(bool Value) { FIsRepairing = Value; }
  bool DisableTempFiles() const { return FDisableTempFiles; }
  void SetDisableTempFiles(bool Value) { FDisableTempFiles = Value; }
  TQDBBaseFieldManager* FieldManager() const { return FFieldManager.get(); }
  TQDBBaseConstraintManager* ConstraintManager() const { return FConstraintManager.get(); }
  TQDBBaseIndexManager* IndexManager() const { return FIndexManager.get(); }
  TQDBBaseRecordManager* RecordManager() const { return FRecordManager.get(); }
  TQDBSearchPlanner* SearchPlanner() const { return FSearchPlanner.get(); }
  const std::vector<TQDBCursor*>& CursorList() const { return FCursorList; }

protected:
  // The record change protocol. Each checks for its record manager and record buffer
  // with the variant's codes, runs under the lock, and takes a failed change back.
  struct TNilCodes {
    std::int32_t NoRecordManager;
    std::int32_t NoRecordBuffer;
  };
  bool StoreNewRecord(TQDBCursor& Cursor, TNilCodes Codes);
  bool StoreChangedRecord(TQDBCursor& Cursor, TNilCodes Codes);
  bool RemoveRecord(TQDBCursor& Cursor, TNilCodes Codes);
  // Where a variant does its own work inside a change: before the record is stored
  // (BLOBs) and after the indexes followed it (its saved counters).
  virtual void BeforeStoreRecord(TQDBCursor&) {}
  // Between taking a deleted record's index entries away (the cursor's buffer then
  // holds the stored record) and deleting the record (its BLOB values).
  virtual void BeforeRemoveRecord(TQDBCursor&) {}
  virtual void AfterIndexesChanged(TQDBCursor&) {}
  // Whether the pages of this table's store are copies the cache owns, so that
  // throwing a session's pages away undoes its changes (not so for stores that change
  // their pages in place).
  virtual bool CachedPagesOwnTheirBuffers() const { return true; }
  // Reads the record manager's counters (and what else the variant keeps on pages)
  // back after the session's pages were thrown away.
  virtual void ReloadCounters(std::int32_t) {}

  // ErrorCode "Not implemented yet" for a definition of a kind other than NOT NULL,
  // CHECK, PRIMARY KEY and UNIQUE.
  static void CheckConstraintKinds(const TQDBConstraintDefs& ConstraintDefs, std::int32_t ErrorCode);
  void SetPageManager(TQDBPageManager* PageManager) { FPageManager = PageManager; }
  void SetSearchPlanner(std::unique_ptr<TQDBSearchPlanner> Planner) { FSearchPlanner = std::move(Planner); }

  bool FIsRepairing = false;
  TQDBPageManager* FPageManager = nullptr;
  TQDBDatabaseData& FDatabaseData;
  std::string FTableName;
  TQDBCompression FBLOBCompression{};
  bool FActive = false;
  std::unique_ptr<TQDBBaseFieldManager> FFieldManager;
  std::unique_ptr<TQDBBaseConstraintManager> FConstraintManager;
  std::unique_ptr<TQDBBaseIndexManager> FIndexManager;
  std::unique_ptr<TQDBBaseRecordManager> FRecordManager;
  std::vector<TQDBCursor*> FCursorList;
  bool FDisableTempFiles = false;

private:
  class TRecordChange;

  // Runs the steps of one record change under the lock; a change the store refused
  // (steps false) or that raised is taken back, a done one is applied unless in a
  // transaction or batch update.
  template <class Steps>
  bool RunRecordChange(TQDBCursor& Cursor, TNilCodes Codes, Steps steps);

  TQDBSearchPlanner& Planner() const;
  // Searches from the start for a record matching the expression or key: found, the
  // cursor stands on it (nothing read); not found or failed, it keeps its position.
  bool PositionOnMatch(TQDBCursor& Cursor, TQDBBaseExpression* Expression, TQDBScanSearchCondition* KeyCondition);
  // Shows or hides the cursor's current record in its active bitmap.
  void UpdateBitmapForRecord(TQDBCursor& Cursor);
  // The record that becomes current when the cursor's record is deleted: the next, else
  // the prior; false when there is none. The cursor's position and buffer stay.
  bool FindDeleteNeighbour(TQDBCursor& Cursor, TQDBPageItemID& Neighbour);

  std::unique_ptr<TQDBSearchPlanner> FSearchPlanner;
};

}  // namespace qdb
