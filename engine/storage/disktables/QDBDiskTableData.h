#pragma once
// TQDBDiskTableData: the open table object of a table in a database file, shared by
// every cursor of the process on it. On disk a table is an item of the table list and
// three internal files: its definition (metadata, ZLIB-compressed: field, index and
// constraint definitions, then the root pages of the record and BLOB page indexes),
// its counters (most-updated data, 12 + 8 x n bytes for n fields: n, the last
// autoincrement value of each field, the table state and the record count), and its
// lock bytes; then its record pages, BLOB pages and one B-tree per index.
//
// Creating, deleting and renaming a table is done in the system session under the
// database's table-list lock and committed at once, whatever transaction a cursor is
// in. A deletion whose exclusive open is refused changes nothing. Record changes
// follow the table object's rule for failures; the counters are saved with each
// change. The lock operations go to the database's lock manager (several connections
// of the process on one file lock each other out of their changes), with the table's
// locks file. On a file shared with other processes every read runs under ltS, which
// consecutive reads of a session keep for a short stretch (TQDBSharedReadStretches),
// with the counters read again at each new lock, and adding or dropping a permanent
// index or renaming a field takes ltX.
//
// The object outlives its last cursor with its files and managers, holding no lock:
// the next first cursor takes them over when the table list still names the same
// table files and the stored definition is the one they were loaded from (another
// process may have changed it meanwhile), and reloads the counters. A change of the
// definition or name in this process, temporary indexes or a repair let them go with
// the last cursor; the file's closing frees the object.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/btree/QDBBTreeRecordIndex.h"
#include "engine/storage/tables/QDBTableData.h"

namespace qdb {

class TQDBDiskBlobManager;
struct TQDBBLOBDescriptor;
class TQDBDiskTablePagesCacheManager;
class TQDBDatabaseTableLockManager;
class TQDBDiskDatabaseData;
class TQDBDiskRecordManager;
class TQDBInternalDBTransactedAccessFile;
class TQDBTableLocksFile;

class TQDBDiskTableData : public TQDBTableData {
public:
  TQDBDiskTableData(TQDBDiskDatabaseData& aDatabaseData, const std::string& TableName);
  ~TQDBDiskTableData() override;

  void CreateRecordManager() override;
  void CreateFieldManager(TQDBFieldDefs& FieldDefs) override;
  void CreateIndexManager(TQDBIndexDefs& IndexDefs) override;
  // 30040 "Not implemented yet" for a foreign key or an unknown kind.
  void CreateConstraintManager(TQDBConstraintDefs& ConstraintDefs) override;
  void ApplyChanges(std::int32_t SessionID, bool InTransaction) override;
  void CancelChanges(std::int32_t SessionID, bool InTransaction) override;
  // 20128 without fields; a failed creation leaves no list item and no pages.
  void CreateTable(TQDBCursor* Cursor, TQDBFieldDefs& FieldDefs, TQDBIndexDefs& IndexDefs,
                   TQDBConstraintDefs& ConstraintDefs) override;
  void DeleteTable(TQDBCursor* Cursor, bool DesignMode) override;
  void EmptyTable(TQDBCursor* Cursor) override;
  // 30395 when another table has the new name as the table list compares names.
  void RenameTable(const std::string& NewTableName, TQDBCursor* Cursor) override;
  // Drops this table and gives Replacing, another table of the file, its name in one
  // commit of the system session, so that the file holds either both tables as they
  // were or Replacing under this name. Each is held exclusively as RenameTable holds
  // its table, through Cursor and ReplacingCursor: 20017 while another cursor has this
  // table open, 10150 while one has Replacing open, 20242 and 20208 when the
  // exclusive open is refused. A failure changes neither table.
  void ReplaceBy(TQDBDiskTableData& Replacing, TQDBCursor& Cursor, TQDBCursor& ReplacingCursor);
  // 20242 for an exclusive cursor on a table open without it.
  void OpenTable(TQDBCursor& Cursor) override;
  void CloseTable(TQDBCursor& Cursor) override;
  void RenameField(const std::string& FieldName, const std::string& NewFieldName) override;
  void AddIndex(TQDBIndexDef& IndexDef, TQDBCursor& Cursor) override;
  void DeleteIndex(std::int32_t IndexID, TQDBCursor* Cursor) override;
  std::int64_t GetRecordBitmapSize(std::int32_t SessionID) override;
  bool IsDatabaseFileTable() const override { return true; }
  std::int64_t RecordIDToBitNo(TQDBPageItemID RecordID) override;
  TQDBPageItemID BitNoToRecordID(std::int64_t BitNo) override;
  void ClearBlobsCacheInRecordBuffer(std::uint8_t* Buffer) override;
  // Copies a written BLOB stream made by this table back into the current record.
  void WriteBLOBFieldToRecordBuffer(TQDBCursor& Cursor, std::int32_t FieldNo, TQDBStream& BLOBStream) override;
  void ClearBLOBFieldInRecordBuffer(std::uint8_t* RecordBuffer, std::int32_t FieldNo) override;
  // 20149 for a field whose block size is 0, 20248 for a stored value of negative size.
  std::unique_ptr<TQDBStream> InternalCreateBlobStream(TQDBCursor& Cursor, bool ToInsert, std::int32_t FieldNo,
                                                       TQDBBLOBOpenMode OpenMode) override;
  void GetDirectBlobData(TQDBCursor& Cursor, std::int32_t FieldNo, std::uint8_t* RecordBuffer,
                         TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor, std::uint8_t*& pBlobData) override;
  void SetDirectBlobData(TQDBCursor& Cursor, std::int32_t FieldNo, std::uint8_t* RecordBuffer,
                         TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor, std::uint8_t*& pBlobData) override;
  void FreeDirectBlobData(TQDBCursor& Cursor, std::int32_t FieldNo, std::uint8_t* RecordBuffer,
                          TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor, std::uint8_t*& pBlobData) override;
  bool InsertRecord(TQDBCursor& Cursor) override;
  bool DeleteRecord(TQDBCursor& Cursor) override;
  bool UpdateRecord(TQDBCursor& Cursor) override;
  void InternalSetRecNo(TQDBCursor& Cursor, std::int64_t RecNo) override;
  std::int64_t InternalGetRecNo(TQDBCursor& Cursor) override;
  std::int64_t InternalGetRecordCount(TQDBCursor& Cursor) override;
  // On a file shared with other processes each read holds ltS on the table (2250 tries
  // 40 ms apart, the database lock given back between them) with the counters loaded
  // from the file: GetRecordBuffer answers grrError without it, the others raise
  // "Table is locked" (20214 Locate, 20215 FindKey, 20216 SetRecNo, 20217 GetRecNo,
  // 20218 InternalGetRecordCount, 20219 InternalSetRecNo, 20220 InternalGetRecNo).
  // A GetRecordBuffer that finds no row (or fails) ends the session's stretch.
  TQDBGetRecordResult GetRecordBuffer(TQDBCursor& Cursor, TQDBGetRecordMode GetRecordMode) override;
  bool Locate(TQDBCursor& Cursor, TQDBBaseExpression* SearchExpression) override;
  bool FindKey(TQDBCursor& Cursor, TQDBSearchCondition SearchCondition) override;
  void SetRecNo(TQDBCursor& Cursor, std::int64_t RecNo) override;
  std::int64_t GetRecNo(TQDBCursor& Cursor) override;
  std::int64_t LastAutoincValue(std::int32_t FieldNo, TQDBBaseSession& Session) override;
  // The committed counters replace the cancelled ones; temporary indexes follow. Kept
  // objects of a table that another process dropped or made anew are freed instead.
  void Rollback(std::int32_t SessionID) override;
  // Deletes the small BLOB values that the session's changes released, inside the
  // commit of those changes, in the pages that commit writes.
  void DeleteReleasedBlobs(std::int32_t SessionID);

  // Deletes this object (made with new) when no cursor has the table open and it
  // keeps nothing for the next one.
  void FreeIfNoCursorsConnected();
  // Reads the counters: 20176 while the table is not open; a stored field count that
  // is not the table's, or a size that does not fit it, raises 30417. A session that
  // holds its own uncommitted copy of what it saved last takes them from that copy's
  // bytes kept here, without reading the file's pages.
  void LoadMostUpdated(std::int32_t SessionID);
  // Drops every changed BLOB value the record buffer holds (an edit cancelled).
  void ClearModifiedBLOBFieldsInRecordBuffer(std::uint8_t* RecordBuffer);
  // Granted and released ltS and ltRW are told to the cache validity of a shared file;
  // a granted ltRW loads the counters from the file.
  bool LockTable(std::int32_t SessionID, TQDBLockType LockType, std::int32_t TryCount, std::int32_t Delay,
                 bool AllowXIRWAfterSIRW);
  // SingleAttempt: see the lock manager's UnlockTable.
  bool UnlockTable(std::int32_t SessionID, TQDBLockType LockType, bool IgnoreIfNoLock, bool SingleAttempt = false);
  bool LockRecord(std::int32_t SessionID, TQDBPageItemID RecordID, std::int32_t TryCount, std::int32_t Delay);
  bool UnlockRecord(std::int32_t SessionID, TQDBPageItemID RecordID);
  bool IsRecordLocked(std::int32_t SessionID, TQDBPageItemID RecordID);

  std::int32_t TableID() const { return FTableID; }
  // Another number, unique in the process, each time the managers are made anew or
  // the definition changes in place: a cursor that let the table go knows by it
  // whether the table it takes up again is the one it had.
  std::uint64_t DefinitionGeneration() const { return FDefinitionGeneration; }
  TQDBDiskBlobManager* BlobManager() const { return FBlobManager.get(); }
  TQDBDiskRecordManager& DiskRecordManager() const;

protected:
  void BeforeStoreRecord(TQDBCursor& Cursor) override;
  void BeforeRemoveRecord(TQDBCursor& Cursor) override;
  void AfterIndexesChanged(TQDBCursor& Cursor) override;
  void ReloadCounters(std::int32_t SessionID) override;

private:
  // How a read holds ltS.
  enum class TReadLock {
    Refused,   // not granted
    Unneeded,  // a file of this process alone, or a system session
    OwnLock,   // taken for this read alone
    Stretch,   // the session's lock kept across consecutive reads
  };
  // One multi-user read: ltS and the loaded counters from construction to destruction.
  class TSharedRead {
  public:
    TSharedRead(TQDBDiskTableData& Table, std::int32_t SessionID, bool AsWorkTable)
        : FTable(Table), FSessionID(SessionID), FAsWorkTable(AsWorkTable),
          FLock(Table.BeginSharedRead(SessionID, AsWorkTable)) {}
    TSharedRead(const TSharedRead&) = delete;
    TSharedRead& operator=(const TSharedRead&) = delete;
    ~TSharedRead() {
      if (FLock == TReadLock::OwnLock || FLock == TReadLock::Stretch)
        FTable.EndSharedRead(FSessionID, FAsWorkTable, FLock, FFinished);
    }
    bool Locked() const { return FLock != TReadLock::Refused; }
    // Raises Code "Table is locked" when ltS was not granted.
    void Check(std::int32_t Code) const;
    // The read ran off the rows or failed: its stretch ends with it.
    void Finish() { FFinished = true; }

  private:
    TQDBDiskTableData& FTable;
    std::int32_t FSessionID;
    bool FAsWorkTable;
    TReadLock FLock;
    bool FFinished = false;
  };
  // ltX on the table for a change of its stored definition, so that no other process
  // keeps old definitions of it: 20208 while another session has the table open.
  class TDefinitionLock {
  public:
    TDefinitionLock(TQDBDiskTableData& Table, std::int32_t SessionID);
    TDefinitionLock(const TDefinitionLock&) = delete;
    TDefinitionLock& operator=(const TDefinitionLock&) = delete;
    ~TDefinitionLock();

  private:
    TQDBDiskTableData& FTable;
    std::int32_t FSessionID;
  };

  // The holding stream a BLOB stream opens over, with the stored value's counts in
  // the descriptor.
  std::unique_ptr<TQDBStream> HoldingStreamForBlob(std::int32_t SessionID, std::uint8_t* RecordBuffer,
                                                   std::int32_t FieldNo, TQDBBLOBOpenMode OpenMode,
                                                   TQDBBLOBDescriptor& Descriptor);
  TQDBDiskDatabaseData& Database() const;
  bool IsSharedFile() const;
  TQDBDiskTablePagesCacheManager& CacheValidity() const;
  bool LockForSharedRead(std::int32_t SessionID);
  // Joins the session's stretch on the table, or takes ltS and keeps it as a new
  // stretch when it may; the counters are loaded once per stretch of locks.
  TReadLock BeginSharedRead(std::int32_t SessionID, bool AsWorkTable);
  void EndSharedRead(std::int32_t SessionID, bool AsWorkTable, TReadLock Lock, bool Finished) noexcept;
  void LoadSharedCounters(std::int32_t SessionID);
  // On a shared file: the session's temporary indexes rebuilt when the counters show
  // another process changed the table since they were built, their pages committed.
  void SynchronizeSharedTemporaryIndexes(TQDBCursor& Cursor);
  // Before a record change on a shared file: the counters loaded (LoadCounters) and the
  // temporary indexes synchronised.
  void PrepareSharedChange(TQDBCursor& Cursor, bool LoadCounters);
  // A change on a shared file, made under ltRW, starts from the counters another
  // process may have committed: they are loaded when ltRW is granted (the lock is given
  // back when that fails).
  void LoadCountersForChange(std::int32_t SessionID);
  // The database's lock manager for a connection's lock on this table; nil for the
  // system sessions and while the locks file is closed.
  TQDBDatabaseTableLockManager* LockManagerFor(std::int32_t SessionID) const;
  void CreateTableFiles();
  // A repair gives the table a new, empty locks file when its own cannot be read (it
  // holds no rows), noting the damage in Cursor.
  void OpenTableFiles(std::int32_t MetadataFilePageNo, std::int32_t MostUpdatedFilePageNo,
                      std::int32_t LocksFilePageNo, TQDBCursor& Cursor);
  void DeleteTableFiles();
  void FreeTableFiles() noexcept;
  // Releases the table's pages and internal files in the system session, uncommitted,
  // and gives back the exclusive lock Cursor holds on it.
  void DropStoredTable(TQDBCursor& Cursor);
  // Commits what a drop released, once the list no longer names the table.
  void ReleaseDroppedPages() noexcept;
  void MakeFieldManager();
  // With the temporary page manager its temporary indexes live on.
  void MakeIndexManager();
  void MakeRecordManager();
  void CreateManagers();
  void FreeManagers() noexcept;
  void LoadMetadata(std::int32_t SessionID);
  void SaveMetadata(std::int32_t SessionID);
  void SaveMostUpdated(std::int32_t SessionID);
  // The counters from the most-updated file's content.
  void ApplyMostUpdated(const std::vector<std::uint8_t>& Bytes);
  void InitMostUpdatedFile(std::int32_t SessionID);
  // 20142 for a table without fields.
  std::int32_t GetDiskRecordBufferSize();
  void InitRecordManager();
  void CreateBlobManager();
  // Opening for repair: a damaged counter file or record page index is rebuilt.
  void LoadMostUpdatedWithRepair(TQDBCursor& Cursor);
  // The first cursor's work of OpenTable.
  void OpenFirstCursor(TQDBCursor& Cursor);
  // The files and managers kept from an earlier cursor still describe the table the
  // list names with these pages, for Cursor.
  bool KeptTableStillValid(const TQDBCursor& Cursor, std::int32_t TableID, std::int32_t MetadataFilePageNo,
                           std::int32_t MostUpdatedFilePageNo, std::int32_t LocksFilePageNo);
  // The files and managers kept from an earlier cursor are the table's for Cursor with
  // no look at the table list or the stored definition: its session holds a lock on the
  // table that keeps every other writer out (a transaction's ltXIRW or ltRW), taken
  // while one of its cursors had the table open, so no other session or process can
  // have renamed, dropped or restructured it since; a change in this process forgets
  // the kept objects.
  bool KeptTableHeldForWriting(const TQDBCursor& Cursor) const;
  // The session holds such a lock on the table whose objects are kept.
  bool SessionHoldsTableForWriting(std::int32_t SessionID) const;
  // The kept files and managers describe the table the list names with these pages,
  // with the definition they were loaded from.
  bool StoredTableUnchanged(std::int32_t SessionID, std::int32_t TableID, std::int32_t MetadataFilePageNo,
                            std::int32_t MostUpdatedFilePageNo, std::int32_t LocksFilePageNo);
  // Checked against the table list for a rollback: the kept objects are still the
  // table's.
  bool KeptTableStillListed(std::int32_t SessionID);
  // Once no cursor is left: the files and managers go unless they may be kept.
  void ReleaseUnkeptTable() noexcept;
  // A change of the definition or name: nothing is kept past the last cursor.
  void ForgetKeptTable() noexcept;
  // Runs a record change; a change that fails drops the BLOB values it wrote from the
  // cursor's buffer.
  template <class Change>
  bool ChangeRecord(TQDBCursor& Cursor, Change change);
  // Runs a record change whose released BLOB values stay where they are unless it was
  // applied, which kept them for its commit.
  template <class Change>
  bool KeepingAppliedReleases(std::int32_t SessionID, Change change);

  std::int32_t FTableID = -1;
  std::unique_ptr<TQDBTableLocksFile> FTableLocksFile;
  std::unique_ptr<TQDBInternalDBTransactedAccessFile> FTableMetadataFile;
  std::unique_ptr<TQDBInternalDBTransactedAccessFile> FTableMostUpdatedFile;
  std::unique_ptr<TQDBDiskBlobManager> FBlobManager;
  std::unique_ptr<TQDBPageManager> FTemporaryPageManager;
  bool FExclusive = false;
  bool FIsChangingTableList = false;
  std::int32_t FLastUsedTableState = -1;
  // The content SaveMostUpdated wrote last and the session it wrote it in; no session
  // (kNoSavedCounters) once the file may hold anything else for it.
  static constexpr std::int32_t kNoSavedCounters = -1;
  std::vector<std::uint8_t> FSavedCounters;
  std::int32_t FSavedCountersSession = kNoSavedCounters;
  TQDBBTreeIndexFactory FIndexFactory;
  // The managers were loaded from this stored definition and nothing changed it since:
  // they may be kept for the next cursor. Empty when they may not.
  std::vector<std::uint8_t> FKeptDefinition;
  std::uint64_t FDefinitionGeneration = 0;
};

}  // namespace qdb
