// The disk table's structure: its files, managers, stored definition and counters,
// and creating, opening, closing, emptying, renaming and deleting the table.
#include "engine/storage/disktables/QDBDiskTableData.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/foundation/streams/QDBMemoryStream.h"
#include "engine/storage/catalog/QDBDefStream.h"
#include "engine/storage/catalog/QDBIndexDefs.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/diskrecords/QDBDiskBlobManager.h"
#include "engine/storage/diskrecords/QDBDiskRecordManager.h"
#include "engine/storage/disktables/QDBDiskDatabaseData.h"
#include "engine/storage/disktables/QDBSharedReadStretches.h"
#include "engine/storage/locks/QDBDatabaseTableLockManager.h"
#include "engine/storage/planner/QDBTableSearchPlanner.h"
#include "engine/storage/records/QDBBaseFieldManager.h"
#include "engine/storage/sessions/QDBBaseSession.h"
#include "engine/storage/system/QDBInternalDBTransactedAccessFile.h"
#include "engine/storage/system/QDBLockType.h"
#include "engine/storage/system/QDBTableLocksFile.h"
#include "engine/storage/tables/QDBBaseIndexManager.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/temporary/QDBTemporaryPageManager.h"
#include "platform/rtl/ScopeExit.h"

namespace qdb {

namespace {

constexpr std::uint8_t kMetadataCompressionMode = 1;
// The most-updated data: n, n last autoincrement values, TableState, RecordCount.
std::int32_t MostUpdatedSize(std::int32_t FieldCount) { return 12 + 8 * FieldCount; }

// Holds the database's table-list lock for a scope, unless the caller holds it.
class TTableListLock {
public:
  TTableListLock(TQDBDiskDatabaseData& Database, bool Take) : FDatabase(Take ? &Database : nullptr) {
    if (FDatabase != nullptr) FDatabase->LockTables();
  }
  TTableListLock(const TTableListLock&) = delete;
  TTableListLock& operator=(const TTableListLock&) = delete;
  ~TTableListLock() {
    if (FDatabase == nullptr) return;
    try {
      FDatabase->UnlockTables();
    } catch (...) {
      // The lock goes with the file's handle at the latest; the work is done.
    }
  }

private:
  TQDBDiskDatabaseData* FDatabase;
};

// Sets a flag for a scope and puts its value back.
class TFlagScope {
public:
  TFlagScope(bool& Flag, bool Value) : FFlag(Flag), FSaved(Flag) { FFlag = Value; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;
  ~TFlagScope() { FFlag = FSaved; }

private:
  bool& FFlag;
  bool FSaved;
};

// Lets the cursor's session work as the system session for a scope: the indexes of a
// new table are built where the rest of the creation is, committed with it at once.
class TSystemSessionScope {
public:
  explicit TSystemSessionScope(TQDBCursor& Cursor)
      : FSession(Cursor.FSession), FSaved(FSession != nullptr ? FSession->SessionID : 0) {
    if (FSession != nullptr) FSession->SessionID = kSystemSessionID;
  }
  TSystemSessionScope(const TSystemSessionScope&) = delete;
  TSystemSessionScope& operator=(const TSystemSessionScope&) = delete;
  ~TSystemSessionScope() {
    if (FSession != nullptr) FSession->SessionID = FSaved;
  }

private:
  TQDBBaseSession* FSession;
  std::int32_t FSaved;
};

std::uint64_t NextDefinitionGeneration() {
  static std::atomic<std::uint64_t> generation{0};
  return ++generation;
}

bool IsExclusiveOpenRefused(const EQDBException& Error) {
  return Error.NativeError == 20242 || Error.NativeError == 20208;
}

}  // namespace

TQDBDiskTableData::TQDBDiskTableData(TQDBDiskDatabaseData& aDatabaseData, const std::string& TableName)
    : TQDBTableData(aDatabaseData) {
  SetTableName(TableName);
  SetPageManager(aDatabaseData.PageManager());
  SetSearchPlanner(std::make_unique<TQDBTableSearchPlanner>(*this));
}

TQDBDiskTableData::~TQDBDiskTableData() {
  FreeManagers();
  FreeTableFiles();
}

TQDBDiskDatabaseData& TQDBDiskTableData::Database() const { return static_cast<TQDBDiskDatabaseData&>(FDatabaseData); }

TQDBDiskRecordManager& TQDBDiskTableData::DiskRecordManager() const {
  if (!FRecordManager) throw EQDBException(20135, "Nil pointer occured");
  return static_cast<TQDBDiskRecordManager&>(*FRecordManager);
}

// ---- managers ----

void TQDBDiskTableData::MakeFieldManager() { FFieldManager = std::make_unique<TQDBBaseFieldManager>(this); }

void TQDBDiskTableData::MakeIndexManager() {
  FIndexManager.reset();
  FTemporaryPageManager = std::make_unique<TQDBTemporaryPageManager>(FDisableTempFiles);
  FIndexManager = std::make_unique<TQDBBaseIndexManager>(*this, FTemporaryPageManager.get(), FIndexFactory);
}

void TQDBDiskTableData::MakeRecordManager() {
  FBlobManager.reset();
  FRecordManager = std::make_unique<TQDBDiskRecordManager>(*Database().DiskPageManager(), *FFieldManager, FTableID);
}

void TQDBDiskTableData::CreateRecordManager() {
  MakeRecordManager();
  InitRecordManager();
}

void TQDBDiskTableData::InitRecordManager() {
  DiskRecordManager().Init(GetMemoryRecordSize(), GetDiskRecordBufferSize(), FieldDefs().Count());
}

void TQDBDiskTableData::CreateFieldManager(TQDBFieldDefs& FieldDefs) {
  MakeFieldManager();
  TQDBTableData::CreateFieldManager(FieldDefs);
}

void TQDBDiskTableData::CreateIndexManager(TQDBIndexDefs& IndexDefs) {
  MakeIndexManager();
  TQDBTableData::CreateIndexManager(IndexDefs);
}

void TQDBDiskTableData::CreateConstraintManager(TQDBConstraintDefs& ConstraintDefs) {
  CheckConstraintKinds(ConstraintDefs, 30040);
  FConstraintManager = std::make_unique<TQDBBaseConstraintManager>(*this);
  TQDBTableData::CreateConstraintManager(ConstraintDefs);
}

void TQDBDiskTableData::CreateBlobManager() {
  FBlobManager.reset();
  FBlobManager = std::make_unique<TQDBDiskBlobManager>(*FPageManager, *FFieldManager, *FRecordManager);
}

// Empty managers, which the stored definition fills.
void TQDBDiskTableData::CreateManagers() {
  FDefinitionGeneration = NextDefinitionGeneration();
  MakeFieldManager();
  MakeIndexManager();
  FConstraintManager = std::make_unique<TQDBBaseConstraintManager>(*this);
  MakeRecordManager();
  CreateBlobManager();
}

void TQDBDiskTableData::FreeManagers() noexcept {
  // Each goes before what it refers to.
  FBlobManager.reset();
  FRecordManager.reset();
  FConstraintManager.reset();
  FIndexManager.reset();
  FTemporaryPageManager.reset();
  FFieldManager.reset();
}

std::int32_t TQDBDiskTableData::GetDiskRecordBufferSize() {
  if (FieldDefs().Count() == 0) throw EQDBException(20142, "Error creating table - no fields were specified");
  return FieldDefs().GetDiskRecordBufferSize();
}

void TQDBDiskTableData::ApplyChanges(std::int32_t SessionID, bool InTransaction) {
  if (FBlobManager) FBlobManager->KeepStagedReleases(SessionID);
  TQDBTableData::ApplyChanges(SessionID, InTransaction);
  if (FTemporaryPageManager) FTemporaryPageManager->ApplyChanges(SessionID);
}

void TQDBDiskTableData::CancelChanges(std::int32_t SessionID, bool InTransaction) {
  TQDBTableData::CancelChanges(SessionID, InTransaction);
  if (FTemporaryPageManager) FTemporaryPageManager->CancelChanges(SessionID);
  if (FBlobManager && !InTransaction) FBlobManager->ForgetReleases(SessionID);
}

void TQDBDiskTableData::DeleteReleasedBlobs(std::int32_t SessionID) {
  if (FBlobManager) FBlobManager->DeleteKeptReleases(SessionID);
}

// ---- files ----

void TQDBDiskTableData::CreateTableFiles() {
  TQDBDiskPageManager& pages = *Database().DiskPageManager();
  FTableLocksFile = std::make_unique<TQDBTableLocksFile>(pages);
  FTableLocksFile->CreateFile(Database().MaxSessionCount());
  FTableMetadataFile = std::make_unique<TQDBInternalDBTransactedAccessFile>(pages, ptTableMetaData);
  FTableMetadataFile->CreateFile(kSystemSessionID);
  FTableMostUpdatedFile = std::make_unique<TQDBInternalDBTransactedAccessFile>(pages, ptTableMostUpdated);
  FTableMostUpdatedFile->CreateFile(kSystemSessionID);
}

void TQDBDiskTableData::OpenTableFiles(std::int32_t MetadataFilePageNo, std::int32_t MostUpdatedFilePageNo,
                                       std::int32_t LocksFilePageNo, TQDBCursor& Cursor) {
  TQDBDiskPageManager& pages = *Database().DiskPageManager();
  FTableLocksFile = std::make_unique<TQDBTableLocksFile>(pages);
  try {
    FTableLocksFile->OpenFile(LocksFilePageNo);
  } catch (const EQDBException& E) {
    if (!IsRepairing()) throw;
    Cursor.FRepairedDamage = E.Message();
    const std::int32_t locksPageNo = FTableLocksFile->CreateFile(Database().MaxSessionCount());
    Database().SetTableLocksFileInList(FTableName, locksPageNo);
    Database().CommitSystemSession();
  }
  FTableMetadataFile = std::make_unique<TQDBInternalDBTransactedAccessFile>(pages, ptTableMetaData);
  FTableMetadataFile->OpenFile(MetadataFilePageNo);
  FTableMostUpdatedFile = std::make_unique<TQDBInternalDBTransactedAccessFile>(pages, ptTableMostUpdated);
  FTableMostUpdatedFile->OpenFile(MostUpdatedFilePageNo);
}

void TQDBDiskTableData::DeleteTableFiles() {
  FTableLocksFile->DeleteFile();
  FTableMetadataFile->DeleteFile(kSystemSessionID, -1);
  FTableMostUpdatedFile->DeleteFile(kSystemSessionID, -1);
}

void TQDBDiskTableData::DropStoredTable(TQDBCursor& Cursor) {
  FIndexManager->DropAllIndexes(kSystemSessionID);
  FBlobManager->Delete(kSystemSessionID);
  DiskRecordManager().Delete(kSystemSessionID);
  UnlockTable(Cursor.SessionID(), ltX, true);
  Cursor.FTableLockedByCursor = false;
  DeleteTableFiles();
  FreeTableFiles();
}

void TQDBDiskTableData::FreeTableFiles() noexcept {
  FSavedCountersSession = kNoSavedCounters;
  FTableLocksFile.reset();
  FTableMetadataFile.reset();
  FTableMostUpdatedFile.reset();
}

// ---- stored definition and counters ----

void TQDBDiskTableData::LoadMetadata(std::int32_t SessionID) {
  const std::vector<std::uint8_t>& content =
      FTableMetadataFile->ReadContent(SessionID, true, Database().LastTableDefinition(FTableID));
  TQDBMemoryStream stream;
  stream.Write(content.data(), std::int32_t(content.size()));
  stream.SetPosition(0);
  FFieldManager->LoadMetadata(stream);
  FIndexManager->LoadMetadata(stream);
  FConstraintManager->LoadMetadata(stream);
  DiskRecordManager().LoadMetadata(stream);
  FBlobManager->LoadMetadata(stream);
}

void TQDBDiskTableData::SaveMetadata(std::int32_t SessionID) {
  FKeptDefinition.clear();
  FDefinitionGeneration = NextDefinitionGeneration();
  TQDBMemoryStream stream;
  FFieldManager->SaveMetadata(stream);
  FIndexManager->SaveMetadata(stream);
  FConstraintManager->SaveMetadata(stream);
  DiskRecordManager().SaveMetadata(stream);
  FBlobManager->SaveMetadata(stream);
  FTableMetadataFile->WriteFile(SessionID, stream.Buffer(), std::int32_t(stream.Size()), acaZLIB,
                                kMetadataCompressionMode);
}

void TQDBDiskTableData::SaveMostUpdated(std::int32_t SessionID) {
  // A write that fails part way leaves the file's content unknown.
  FSavedCountersSession = kNoSavedCounters;
  FSavedCounters.assign(std::size_t(MostUpdatedSize(FieldDefs().Count())), 0);
  std::int32_t offset = 0;
  FFieldManager->SaveMostUpdated(FSavedCounters.data(), offset);
  DiskRecordManager().SaveMostUpdated(FSavedCounters.data(), offset);
  FSavedCounters.resize(std::size_t(offset));
  FTableMostUpdatedFile->WriteFile(SessionID, FSavedCounters.data(), offset, acaNone, 0);
  FSavedCountersSession = SessionID;
  FLastUsedTableState = FRecordManager->FTableState;
}

void TQDBDiskTableData::LoadMostUpdated(std::int32_t SessionID) {
  TQDBDatabaseLock lock(FDatabaseData);
  if (!FTableMostUpdatedFile || !FRecordManager) throw EQDBException(20176, "Pointer is nil");
  // The session's own uncommitted copy is what it wrote last: no other session or
  // process changes it, and its commit or cancel ends it. Nothing of the file is read
  // for it, so a transaction's inserts make no system call here.
  if (FSavedCountersSession == SessionID && FTableMostUpdatedFile->HasUncommittedChange(SessionID))
    return ApplyMostUpdated(FSavedCounters);
  // A writer that died in its commit left pages of it in the file: they go back
  // before any of them is read as the table's state.
  if (IsSharedFile()) Database().DiskPageManager()->PlayBackDeadCommit();
  ApplyMostUpdated(FTableMostUpdatedFile->ReadContent(SessionID, true));
}

void TQDBDiskTableData::ApplyMostUpdated(const std::vector<std::uint8_t>& Bytes) {
  const std::int32_t size = std::int32_t(Bytes.size());
  // The stored count must be this table's: a count that is only smaller would leave
  // the counters of the other fields and the table behind where they were.
  const std::int32_t fieldCount = FieldDefs().Count();
  if (size != MostUpdatedSize(fieldCount) || GetLittleEndian<std::int32_t>(Bytes.data()) != fieldCount)
    throw EQDBException(OwnErrorCode::DamagedAutoincValues, "Damaged autoincrement values at offset %d of %d bytes",
                        {0, size});
  std::int32_t offset = 0;
  FFieldManager->LoadMostUpdated(Bytes.data(), size, offset);
  DiskRecordManager().LoadMostUpdated(Bytes.data(), offset);
  FLastUsedTableState = FRecordManager->FTableState;
}

void TQDBDiskTableData::InitMostUpdatedFile(std::int32_t SessionID) {
  FSavedCountersSession = kNoSavedCounters;
  FTableMostUpdatedFile->InitFileHeader(SessionID);
}

void TQDBDiskTableData::ReloadCounters(std::int32_t SessionID) { LoadMostUpdated(SessionID); }

// ---- table operations ----

void TQDBDiskTableData::CreateTable(TQDBCursor* Cursor, TQDBFieldDefs& FieldDefs, TQDBIndexDefs& IndexDefs,
                                    TQDBConstraintDefs& ConstraintDefs) {
  TQDBDatabaseLock lock(FDatabaseData);
  if (FieldDefs.Count() == 0) throw EQDBException(20128, "Error creating table - no fields were specified");
  // An open table keeps its managers: the name is taken.
  if (!FCursorList.empty()) throw EQDBException(30395, "Cannot create table. Table '%s' already exists", {FTableName});
  // What an earlier table of the name left for its next cursor goes.
  ForgetKeptTable();
  if (Cursor != nullptr) {
    FTableName = Cursor->FTableName;
    FDisableTempFiles = Cursor->FDisableTempFiles;
  }
  FTableID = Database().GetNewObjectId();
  TTableListLock listLock(Database(), true);
  Database().PrepareSystemChange();
  try {
    CreateTableFiles();
    CreateFieldManager(FieldDefs);
    CreateIndexManager(IndexDefs);
    CreateConstraintManager(ConstraintDefs);
    CreateRecordManager();
    CreateBlobManager();
    SaveMostUpdated(kSystemSessionID);
    DiskRecordManager().CreateRecordPageIndex();
    if (FFieldManager->BlobFieldsPresent()) FBlobManager->CreateBlobPageIndex();
    if (Cursor != nullptr) {
      TSystemSessionScope systemSession(*Cursor);
      FIndexManager->CreateIndexesByIndexDefs(*Cursor);
    }
    SaveMetadata(kSystemSessionID);
    const std::int32_t metadataPageNo = FTableMetadataFile->StartPageNo();
    const std::int32_t mostUpdatedPageNo = FTableMostUpdatedFile->StartPageNo();
    const std::int32_t locksPageNo = FTableLocksFile->StartPageNo();
    FreeTableFiles();
    FreeManagers();
    // The table's own pages first, which no list names yet: a commit that stops half
    // way leaves pages nothing refers to. Then the list names the table.
    Database().CommitSystemSession();
    Database().AddTableToList(FTableID, FTableName, metadataPageNo, mostUpdatedPageNo, locksPageNo);
    Database().CommitSystemSession();
  } catch (...) {
    FreeTableFiles();
    FreeManagers();
    Database().CancelSystemSession();
    throw;
  }
}

void TQDBDiskTableData::OpenFirstCursor(TQDBCursor& Cursor) {
  std::int32_t tableID = -1, metadataPageNo = -1, mostUpdatedPageNo = -1, locksPageNo = -1;
  try {
    Database().FindTableInList(FTableName, tableID, metadataPageNo, mostUpdatedPageNo, locksPageNo);
    if (KeptTableStillValid(Cursor, tableID, metadataPageNo, mostUpdatedPageNo, locksPageNo)) {
      LoadMostUpdated(Cursor.SessionID());
      FExclusive = Cursor.FExclusive;
      return;
    }
  } catch (...) {
    ForgetKeptTable();
    throw;
  }
  ForgetKeptTable();
  FDisableTempFiles = Cursor.FDisableTempFiles;
  FTableID = tableID;
  try {
    OpenTableFiles(metadataPageNo, mostUpdatedPageNo, locksPageNo, Cursor);
    CreateManagers();
    LoadMetadata(Cursor.SessionID());
    InitRecordManager();
    if (IsRepairing())
      LoadMostUpdatedWithRepair(Cursor);
    else
      LoadMostUpdated(Cursor.SessionID());
    FExclusive = Cursor.FExclusive;
  } catch (...) {
    FreeManagers();
    FreeTableFiles();
    throw;
  }
  // A repair may have stored another definition than the one loaded.
  if (!IsRepairing()) FKeptDefinition = Database().LastTableDefinition(FTableID).Content;
}

bool TQDBDiskTableData::KeptTableStillValid(const TQDBCursor& Cursor, std::int32_t TableID,
                                            std::int32_t MetadataFilePageNo, std::int32_t MostUpdatedFilePageNo,
                                            std::int32_t LocksFilePageNo) {
  if (IsRepairing() || Cursor.FDisableTempFiles != FDisableTempFiles) return false;
  return StoredTableUnchanged(Cursor.SessionID(), TableID, MetadataFilePageNo, MostUpdatedFilePageNo, LocksFilePageNo);
}

bool TQDBDiskTableData::StoredTableUnchanged(std::int32_t SessionID, std::int32_t TableID,
                                             std::int32_t MetadataFilePageNo, std::int32_t MostUpdatedFilePageNo,
                                             std::int32_t LocksFilePageNo) {
  if (FKeptDefinition.empty() || !FRecordManager || !FTableLocksFile || TableID != FTableID) return false;
  if (MetadataFilePageNo != FTableMetadataFile->StartPageNo() ||
      MostUpdatedFilePageNo != FTableMostUpdatedFile->StartPageNo() ||
      LocksFilePageNo != FTableLocksFile->StartPageNo())
    return false;
  // Another process may have stored another definition under the same files.
  return FTableMetadataFile->ReadContent(SessionID, true, Database().LastTableDefinition(FTableID)) ==
         FKeptDefinition;
}

// Whatever keeps the check from an answer (the table-list lock refused, a list that
// no longer names the table, files that hold anything now) frees the kept objects
// all the same: nothing of them is needed, as the table's next cursor reads the
// table from the file.
bool TQDBDiskTableData::KeptTableStillListed(std::int32_t SessionID) {
  if (SessionHoldsTableForWriting(SessionID)) return true;
  try {
    TTableListLock listLock(Database(), true);
    std::int32_t tableID = -1, metadataPageNo = -1, mostUpdatedPageNo = -1, locksPageNo = -1;
    Database().FindTableInList(FTableName, tableID, metadataPageNo, mostUpdatedPageNo, locksPageNo);
    return StoredTableUnchanged(SessionID, tableID, metadataPageNo, mostUpdatedPageNo, locksPageNo);
  } catch (const plat::Exception&) {
    return false;
  }
}

bool TQDBDiskTableData::KeptTableHeldForWriting(const TQDBCursor& Cursor) const {
  if (IsRepairing() || Cursor.FDisableTempFiles != FDisableTempFiles) return false;
  return SessionHoldsTableForWriting(Cursor.SessionID());
}

bool TQDBDiskTableData::SessionHoldsTableForWriting(std::int32_t SessionID) const {
  if (FKeptDefinition.empty() || !FRecordManager) return false;
  const TQDBDatabaseTableLockManager* locks = LockManagerFor(SessionID);
  if (locks == nullptr) return false;
  const std::int32_t table = FTableLocksFile->StartPageNo();
  for (const TQDBTableLockItem& held : locks->SessionLocks(SessionID).Items())
    if (held.LocksFilePageNo == table && !IsLockCompatible(held.LockType, ltRW) &&
        !IsLockCompatible(held.LockType, ltXIRW))
      return true;
  return false;
}

void TQDBDiskTableData::ReleaseUnkeptTable() noexcept {
  if (!FCursorList.empty()) return;
  // A temporary index belongs to the cursors that used it, not to the next one.
  if (FIndexManager) {
    const TQDBIndexDefs& indexes = FIndexManager->IndexDefs();
    for (std::int32_t i = 0; i < indexes.Count(); ++i)
      if (indexes.GetIndexDef(i).Temporary()) FKeptDefinition.clear();
  }
  if (FKeptDefinition.empty()) ForgetKeptTable();
}

void TQDBDiskTableData::ForgetKeptTable() noexcept {
  FKeptDefinition.clear();
  if (!FCursorList.empty()) return;
  FreeManagers();
  FreeTableFiles();
}

void TQDBDiskTableData::LoadMostUpdatedWithRepair(TQDBCursor& Cursor) {
  const std::int32_t sessionID = Cursor.SessionID();
  TQDBDiskRecordManager& records = DiskRecordManager();
  // The count the table stored, when it could be read: what the rebuild does not find
  // again was on pages that cannot be read.
  std::int64_t storedCount = -1;
  try {
    LoadMostUpdated(sessionID);
    storedCount = records.FRecordCount;
    records.ValidateRecordPageIndex(sessionID);
    return;
  } catch (const EQDBException& E) {
    // Rebuilt below.
    Cursor.FRepairedDamage = E.Message();
  }
  if (GetDiskRecordBufferSize() >= FPageManager->PageDataSize())
    throw EQDBException(10512, "Cannot repair page index for large table. Table name: \"%s\"", {FTableName});
  records.RebuildRecordPageIndex(sessionID);
  Cursor.FRecordsLostByRepair = std::max<std::int64_t>(storedCount - records.FRecordCount, 0);
  Cursor.FRecordsUncertainByRepair = Database().MapsRebuilt();
  SaveMetadata(sessionID);
  InitMostUpdatedFile(sessionID);
  SaveMostUpdated(sessionID);
  ApplyChanges(sessionID, false);
}

void TQDBDiskTableData::OpenTable(TQDBCursor& Cursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  const bool keptUnderWriteLock = FCursorList.empty() && KeptTableHeldForWriting(Cursor);
  TTableListLock listLock(Database(), !FIsChangingTableList && !keptUnderWriteLock);
  if (!FCursorList.empty() && Cursor.FExclusive && !FExclusive)
    throw EQDBException(20242, "Cannot access table '%s' in exclusive mode. Table is open by another cursors",
                        {FTableName});
  if (keptUnderWriteLock) {
    LoadMostUpdated(Cursor.SessionID());
    FExclusive = Cursor.FExclusive;
  } else if (FCursorList.empty()) {
    OpenFirstCursor(Cursor);
  }
  FCursorList.push_back(&Cursor);
  const bool exclusive = Cursor.FExclusive;
  if (!LockTable(Cursor.SessionID(), exclusive ? ltX : ltIS, 50, 100, true)) {
    CloseTable(Cursor);
    if (exclusive)
      throw EQDBException(20208, "Cannot access table '%s' in exclusive mode. Table is open by another user",
                          {FTableName});
    throw EQDBException(20209, "Cannot open table '%s'. Table is locked", {FTableName});
  }
  Cursor.FTableLockedByCursor = true;
}

void TQDBDiskTableData::CloseTable(TQDBCursor& Cursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  const bool listed = std::find(FCursorList.begin(), FCursorList.end(), &Cursor) != FCursorList.end();
  if (TQDBSharedReadStretches* stretches = Database().ReadStretches()) stretches->EndStretch(*this, Cursor.SessionID());
  if (listed && FTableLocksFile && Cursor.FTableLockedByCursor) {
    UnlockTable(Cursor.SessionID(), Cursor.FExclusive ? ltX : ltIS, false);
    Cursor.FTableLockedByCursor = false;
  }
  TQDBTableData::CloseTable(Cursor);
  ReleaseUnkeptTable();
}

void TQDBDiskTableData::DeleteTable(TQDBCursor* Cursor, bool DesignMode) {
  TQDBDatabaseLock lock(FDatabaseData);
  const plat::TScopeExit forget([this] { ForgetKeptTable(); });
  TQDBTableData::DeleteTable(Cursor, DesignMode);
  if (Cursor == nullptr) throw EQDBException(20137, "Nil pointer occured");
  TTableListLock listLock(Database(), true);
  Database().PrepareSystemChange();
  TFlagScope changingList(FIsChangingTableList, true);
  TFlagScope exclusive(Cursor->FExclusive, true);
  std::exception_ptr failure;
  try {
    OpenTable(*Cursor);
  } catch (const EQDBException& e) {
    // Refused while others have it open: nothing changes. Too damaged to open: the
    // table is still dropped from the list.
    if (IsExclusiveOpenRefused(e)) throw;
    failure = std::current_exception();
  }
  // The list lets the table go first: a commit that stops half way then leaves it
  // whole under its name. Its pages go after, in a commit of their own, which at
  // worst leaves pages nothing refers to.
  try {
    Database().RemoveTableFromList(FTableName);
    Database().CommitSystemSession();
    Database().ForgetTableDefinition(FTableID);
  } catch (...) {
    CloseTable(*Cursor);
    throw;
  }
  if (!failure) {
    try {
      DropStoredTable(*Cursor);
    } catch (...) {
      failure = std::current_exception();
    }
    ReleaseDroppedPages();
  }
  CloseTable(*Cursor);
  if (failure) std::rethrow_exception(failure);
}

void TQDBDiskTableData::ReleaseDroppedPages() noexcept {
  try {
    Database().CommitSystemSession();
  } catch (...) {
    // The table is gone from the list already: what could not be released stays
    // unused, and the delete stands.
  }
}

void TQDBDiskTableData::EmptyTable(TQDBCursor* Cursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  const plat::TScopeExit forget([this] { ForgetKeptTable(); });
  if (Cursor == nullptr) throw EQDBException(20137, "Nil pointer occured");
  TFlagScope exclusive(Cursor->FExclusive, true);
  OpenTable(*Cursor);
  const std::int32_t sessionID = Cursor->SessionID();
  const bool inTransaction = Cursor->InTransaction();
  try {
    TQDBTableData::EmptyTable(Cursor);
    FBlobManager->Empty(sessionID);
    DiskRecordManager().Empty(sessionID);
    SaveMostUpdated(sessionID);
    ApplyChanges(sessionID, inTransaction);
  } catch (...) {
    try {
      CancelChanges(sessionID, inTransaction);
    } catch (...) {
    }
    CloseTable(*Cursor);
    throw;
  }
  CloseTable(*Cursor);
}

void TQDBDiskTableData::RenameTable(const std::string& NewTableName, TQDBCursor* Cursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  const plat::TScopeExit forget([this] { ForgetKeptTable(); });
  if (Cursor == nullptr) throw EQDBException(20137, "Nil pointer occured");
  TTableListLock listLock(Database(), true);
  TFlagScope changingList(FIsChangingTableList, true);
  TFlagScope exclusive(Cursor->FExclusive, true);
  OpenTable(*Cursor);
  CloseTable(*Cursor);
  const std::string oldName = FTableName;
  // 10150 while another cursor has the table open, before the list changes.
  TQDBTableData::RenameTable(NewTableName, Cursor);
  try {
    Database().RenameTableInList(oldName, NewTableName);
    Database().CommitSystemSession();
  } catch (...) {
    SetTableName(oldName);
    throw;
  }
}

void TQDBDiskTableData::ReplaceBy(TQDBDiskTableData& Replacing, TQDBCursor& Cursor, TQDBCursor& ReplacingCursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  const plat::TScopeExit forget([this, &Replacing] {
    ForgetKeptTable();
    Replacing.ForgetKeptTable();
  });
  TQDBTableData::DeleteTable(&Cursor, false);
  TTableListLock listLock(Database(), true);
  Database().PrepareSystemChange();
  TFlagScope changingList(FIsChangingTableList, true);
  TFlagScope replacingChangingList(Replacing.FIsChangingTableList, true);
  TFlagScope exclusive(Cursor.FExclusive, true);
  TFlagScope replacingExclusive(ReplacingCursor.FExclusive, true);
  Replacing.OpenTable(ReplacingCursor);
  Replacing.CloseTable(ReplacingCursor);
  const std::string replacingName = Replacing.FTableName;
  // 10150 while another cursor has it open, before anything changes.
  Replacing.TQDBTableData::RenameTable(FTableName, &ReplacingCursor);
  try {
    OpenTable(Cursor);
  } catch (...) {
    Replacing.SetTableName(replacingName);
    throw;
  }
  // The list change first, as for a delete: once it is in the file the replacement
  // stands, and the old table's pages go after it.
  try {
    Database().ReplaceTableInList(FTableName, replacingName);
    Database().CommitSystemSession();
  } catch (...) {
    Replacing.SetTableName(replacingName);
    CloseTable(Cursor);
    throw;
  }
  try {
    DropStoredTable(Cursor);
  } catch (...) {
    // The list names the new table already; what the drop could not release stays
    // unused.
  }
  ReleaseDroppedPages();
  CloseTable(Cursor);
}

void TQDBDiskTableData::RenameField(const std::string& FieldName, const std::string& NewFieldName) {
  TQDBDatabaseLock lock(FDatabaseData);
  // The renaming cursor is not named: on a shared file the lock is taken for the
  // session of the first cursor, which a cursor of another session refuses too.
  std::optional<TDefinitionLock> definition;
  if (IsSharedFile() && !FCursorList.empty()) definition.emplace(*this, FCursorList.front()->SessionID());
  Database().PrepareSystemChange();
  const TQDBFieldDef* field = FieldDefs().GetFieldDefByName(FieldName);
  const std::string oldName = field != nullptr ? field->Name() : FieldName;
  TQDBTableData::RenameField(FieldName, NewFieldName);
  try {
    SaveMetadata(kSystemSessionID);
    Database().CommitSystemSession();
  } catch (...) {
    // The file keeps the old name: so does the open table.
    Database().CancelSystemSession();
    try {
      TQDBTableData::RenameField(ToShortString(NewFieldName), oldName);
    } catch (...) {
      // The commit's error is the one to report.
    }
    throw;
  }
}

void TQDBDiskTableData::AddIndex(TQDBIndexDef& IndexDef, TQDBCursor& Cursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  std::optional<TDefinitionLock> definition;
  if (!IndexDef.Temporary()) definition.emplace(*this, Cursor.SessionID());
  TQDBTableData::AddIndex(IndexDef, Cursor);
  SaveMetadata(Cursor.SessionID());
  ApplyChanges(Cursor.SessionID(), Cursor.InTransaction());
}

void TQDBDiskTableData::DeleteIndex(std::int32_t IndexID, TQDBCursor* Cursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  const TQDBIndexDef* def = FIndexManager->FindIndexDef(IndexID);
  const bool temporary = def != nullptr && def->Temporary();
  std::optional<TDefinitionLock> definition;
  if (!temporary && Cursor != nullptr) definition.emplace(*this, Cursor->SessionID());
  TQDBTableData::DeleteIndex(IndexID, Cursor);
  if (Cursor == nullptr) return;
  if (!temporary) SaveMetadata(Cursor->SessionID());
  ApplyChanges(Cursor->SessionID(), Cursor->InTransaction());
}

// The BLOB values the session's changes released are forgotten first, so that no
// failure after it leaves them for the session's next commit to delete. A kept table
// that no cursor has open may have been dropped or made anew by another process since:
// its objects are then freed, not read.
void TQDBDiskTableData::Rollback(std::int32_t SessionID) {
  TQDBDatabaseLock lock(FDatabaseData);
  if (!FRecordManager) return;
  if (FBlobManager) FBlobManager->ForgetReleases(SessionID);
  if (FCursorList.empty() && !KeptTableStillListed(SessionID)) {
    ForgetKeptTable();
    return;
  }
  LoadMostUpdated(SessionID);
  if (FTemporaryPageManager) FTemporaryPageManager->CancelChanges(SessionID);
  TQDBTableData::Rollback(SessionID);
  if (FTemporaryPageManager) FTemporaryPageManager->ApplyChanges(SessionID);
}

void TQDBDiskTableData::FreeIfNoCursorsConnected() {
  bool none = false;
  {
    TQDBDatabaseLock lock(FDatabaseData);
    none = FCursorList.empty() && !FRecordManager;
    // The file's stretches go before the file; while it is open they must not outlive
    // the object.
    if (none && Database().ReadStretches()) Database().ReadStretches()->ForgetTable(*this);
  }
  if (none) delete this;
}

}  // namespace qdb
