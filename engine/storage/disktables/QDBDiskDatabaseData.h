#pragma once
// TQDBDiskDatabaseData: one open database file, shared by every session of the process
// with the same session name. It creates new database files with their system files,
// opens the file for the first session and closes it with the last, numbers the
// sessions, keeps the table list and the sessions file, and wraps commit, rollback,
// flush, truncation and object IDs.
//
// Multi-user connections share the file with other processes: each holds its byte of
// the sessions file, and the table list is read again from the file, under the
// table-list lock its callers hold, before each lookup or change. A single-user open
// that finds another process on the file connects as a read-only multi-user session
// (20094 next to a single-user holder). Each connection of the process gets its own
// session number, the lowest one free, so that one connection's commit never writes
// another's pages; their write locks (table and record) run through the lock manager,
// so that one never changes what another holds.
// A commit first takes ltRW on the tables it changed (20233 when it cannot) and gives
// the transaction's locks back after it, as a rollback does.
//
// A session that disconnects ends its reads' stretches, is rolled back first when inside
// a transaction, and every lock it still holds is given back; the disconnect always completes, and a failure on the
// way is reported afterwards.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/storage/disk/QDBPassword.h"
#include "engine/storage/system/QDBInternalDBTransactedAccessFile.h"
#include "engine/storage/tables/QDBDatabaseData.h"

namespace qdb {

class TQDBActiveSessionsFile;
class TQDBDatabaseTableLockManager;
class TQDBDiskPageManager;
class TQDBSharedReadStretches;
class TQDBSystemDirectory;
class TQDBTableListFile;

class TQDBDiskDatabaseData : public TQDBDatabaseData {
public:
  TQDBDiskDatabaseData();
  ~TQDBDiskDatabaseData() override;

  // Opens the file for the first session; 20235 for a session whose multi-user
  // setting differs from the open file's.
  void ConnectSession(TQDBBaseSession& Session) override;
  void DisconnectSession(TQDBBaseSession& Session) override;
  void FreeIfNoSessionsConnected() override;
  // The stored table names, read again from the file.
  void GetTablesList(plat::TStrings& List) override;
  // Creates the file with its system files and closes it again: 30440 for a cipher
  // outside the eight. A creation that fails leaves no file behind.
  void CreateDatabase() override;
  // The open table of the cursor's table name as the table list compares names: ASCII
  // letters folded, every other character exact.
  TQDBTableData* FindTableData(const TQDBCursor& Cursor) override;
  std::int32_t GetNewObjectId() override;
  void Commit(std::int32_t SessionID, bool DoFlushBuffers) override;
  void Rollback(std::int32_t SessionID) override;
  void FlushBuffers() override;

  void TruncateDatabase();
  std::int32_t GetDBFileConnectionsCount();
  // The table-list lock of the file: 20210 when it cannot be taken, 20211 when it
  // cannot be given back.
  void LockTables();
  void UnlockTables();
  bool GetSuppressDBHeaderErrors();
  void SetSuppressDBHeaderErrors(bool Value);

  // The table list of the open file, each change saved at once through the system
  // session. Find, remove and rename raise 20129, 20130 and 20131 "Pointer is nil"
  // while no table list is open; the list raises its own errors for missing or taken
  // names.
  void AddTableToList(std::int32_t TableID, const std::string& TableName, std::int32_t MetadataFilePageNo,
                      std::int32_t MostUpdatedFilePageNo, std::int32_t LocksFilePageNo);
  void FindTableInList(const std::string& TableName, std::int32_t& TableID, std::int32_t& MetadataFilePageNo,
                       std::int32_t& MostUpdatedFilePageNo, std::int32_t& LocksFilePageNo);
  void RemoveTableFromList(const std::string& TableName);
  void RenameTableInList(const std::string& TableName, const std::string& NewTableName);
  // Gives the table the locks file that starts at LocksFilePageNo.
  void SetTableLocksFileInList(const std::string& TableName, std::int32_t LocksFilePageNo);
  // Removes TableName and gives ReplacingName its name in one saved change.
  void ReplaceTableInList(const std::string& TableName, const std::string& ReplacingName);
  // Commits the system session's pages. A commit that fails throws the session's pages
  // away and reads the table list again from the file, so that it names only what the
  // file holds, and raises: the failed commit was played back, or is left to its
  // journal to undo at the next open (30614). A change
  // whose pages come in more than one commit makes the one that names it in the
  // catalogue last.
  void CommitSystemSession();
  void CancelSystemSession() noexcept;
  // Completes a cancel of the system session that a failing disk cut short (pages it
  // had taken still counted as its own), before the next change begins.
  void PrepareSystemChange() noexcept;

  // Settings given before creation or the first connection; the file's own after it
  // is opened.
  const TQDBPassword& Password() const { return FPassword; }
  void SetPassword(TQDBPassword Value) { FPassword = std::move(Value); }
  std::int32_t MaxSessionCount() const { return FMaxSessionCount; }
  void SetMaxSessionCount(std::int32_t Value) { FMaxSessionCount = Value; }
  std::int32_t PageSize() const { return FPageSize; }
  void SetPageSize(std::int32_t Value) { FPageSize = Value; }
  std::int32_t PageCountInExtent() const { return FPageCountInExtent; }
  void SetPageCountInExtent(std::int32_t Value) { FPageCountInExtent = Value; }
  bool Encrypted() const;
  // Nil while the file is closed.
  TQDBDiskPageManager* DiskPageManager() const;
  TQDBDatabaseTableLockManager* TableLockManager() const { return FTableLockManager.get(); }
  // The reads that keep ltS across calls; nil unless the file is open multi-user.
  TQDBSharedReadStretches* ReadStretches() const { return FReadStretches.get(); }
  // The stored definition of table TableID as it was last read while the file is
  // open: a table opened again whose definition is stored unchanged is not
  // decompressed again.
  TQDBDecompressedContent& LastTableDefinition(std::int32_t TableID) { return FTableDefinitions[TableID]; }
  void ForgetTableDefinition(std::int32_t TableID) { FTableDefinitions.erase(TableID); }

  // What the last open for a repair rebuilt of the file's own structures, one line each.
  std::vector<std::string> RepairNotes() const override { return FRepairNotes; }
  // The last open for a repair wrote the free-space maps anew from the page headers: a
  // scan of the pages on such maps may take a page freed before.
  bool MapsRebuilt() const { return FMapsRebuilt; }

protected:
  TQDBTableData* CreateTableData(const TQDBCursor& Cursor) override;

private:
  void OpenDatabaseFile(TQDBBaseSession& Session, bool Exclusive, bool& RepairNeeded);
  void CloseDatabaseFile() noexcept;
  // With MayRebuild (an open for a repair, which holds the file alone): a directory
  // that cannot be read is written anew with the starts of the system files found by
  // their pages' headers; the list of sessions, which holds no rows, is made anew
  // when it cannot be read.
  void LoadSystemDirectory(bool MayRebuild);
  void OpenActiveSessionsFile(bool MayRebuild);
  // With MayRebuild: a table list that cannot be read is written anew with the tables
  // whose items can still be read from its pages (see TQDBTableListRecovery); when none
  // can, the list's error stands.
  void LoadTableList(bool MayRebuild);
  // The lowest session number no connected session has: 20094 when all are taken.
  std::int32_t LowestFreeSessionID() const;
  // The lowest session byte free in the sessions file and among this process's
  // connections, kept locked until the session disconnects: 20094 when none is.
  // WhenAlone: see TQDBActiveSessionsFile::MultiUserConnect.
  std::int32_t MultiUserSessionID(const std::function<void()>& WhenAlone);
  // The first connection of a file that no other connection works on gives back the
  // pages that sessions which died before their commits left used (see
  // TQDBDatabaseFreeSpaceManager::ReleaseUnwrittenPages).
  void ReleaseDeadSessionsPages() noexcept;
  // Another process may have changed the stored list since it was read.
  void ReloadSharedTableList(TQDBTableListFile& List);
  TQDBTableListFile& TableList(std::int32_t NilCode) const;
  // The lock manager for a connection's commit or rollback; nil for the system
  // sessions and while the file is closed.
  TQDBDatabaseTableLockManager* SessionLockManager(std::int32_t SessionID) const;
  // Runs Change on the table list and saves it in the system session, whose pages are
  // thrown away when either fails.
  template <class Change>
  void ChangeTableList(std::int32_t NilCode, Change change);

  std::unique_ptr<TQDBSystemDirectory> FSystemDir;
  std::unique_ptr<TQDBActiveSessionsFile> FActiveSessionsFile;
  std::unique_ptr<TQDBTableListFile> FTableListFile;
  std::unique_ptr<TQDBDatabaseTableLockManager> FTableLockManager;
  std::unique_ptr<TQDBSharedReadStretches> FReadStretches;
  TQDBPassword FPassword;
  std::int32_t FMaxSessionCount = 500;
  std::int32_t FPageSize = 4096;
  std::int32_t FPageCountInExtent = 8;
  bool FSingleUserConnected = false;
  bool FSystemCancelUnfinished = false;
  std::vector<std::string> FRepairNotes;
  bool FMapsRebuilt = false;
  std::unordered_map<std::int32_t, TQDBDecompressedContent> FTableDefinitions;
};

}  // namespace qdb
