/*
 * Ties one database file to the sessions and tables that use it. The first ConnectSession opens
 * the file and builds the system directory, sessions file, lock manager and table list over one
 * page manager; the last DisconnectSession closes them again. Commit and Rollback wrap the base
 * class's work in the table locks. Changes to the table list go a separate way: they are made
 * under the system session and stay pending until CommitSystemSession or CancelSystemSession. Most
 * entry points take the database's lock first, and inner calls take it again.
 */
#include "engine/storage/disktables/QDBDiskDatabaseData.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/storage/componentservices/QDBDesignMode.h"
#include "engine/storage/disk/QDBDatabaseFreeSpaceManager.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/disktables/QDBDiskTableData.h"
#include "engine/storage/file/RetryCall.h"
#include "engine/storage/disktables/QDBSharedReadStretches.h"
#include "engine/storage/locks/QDBDatabaseTableLockManager.h"
#include "engine/storage/sessions/QDBBaseSession.h"
#include "engine/storage/system/QDBActiveSessionsFile.h"
#include "engine/storage/system/QDBChainStartScan.h"
#include "engine/storage/system/QDBSystemDirectory.h"
#include "engine/storage/system/QDBTableListFile.h"
#include "engine/storage/system/QDBTableListRecovery.h"
#include "engine/storage/tables/QDBCursor.h"
#include "platform/os/FileSystemCalls.h"

namespace qdb {

namespace {

// LockTables hands both to RetryCall: 4500 tries with 20 ms between them come to about 90 seconds,
// besides the time the tries take.
constexpr std::int32_t kTableListLockTryCount = 4500;
constexpr std::int32_t kTableListLockDelayMS = 20;

}  // namespace

TQDBDiskDatabaseData::TQDBDiskDatabaseData() = default;

TQDBDiskDatabaseData::~TQDBDiskDatabaseData() { CloseDatabaseFile(); }

// The cast relies on OpenDatabaseFile installing a TQDBDiskPageManager. The answer is null while
// the file is closed, which callers that may run then have to test.
TQDBDiskPageManager* TQDBDiskDatabaseData::DiskPageManager() const {
  return static_cast<TQDBDiskPageManager*>(PageManager());
}

bool TQDBDiskDatabaseData::Encrypted() const {
  const TQDBDiskPageManager* pages = DiskPageManager();
  return pages != nullptr && pages->Encrypted();
}

// Works on a page manager of its own, so the object is still closed afterwards and a session has
// to connect to open the new file. The directory, the sessions file and the table list reach the
// file in a single commit of the system session.
void TQDBDiskDatabaseData::CreateDatabase() {
  TQDBDatabaseLock lock(*this);
  // A cipher value outside the eight would leave a file marked encrypted whose pages
  // are stored plain.
  if (!FPassword.Password.empty() && FPassword.CryptoAlgorithm >= CryptoAlgorithmCount)
    throw EQDBException(OwnErrorCode::UnknownCipher, "Cannot create database '%s': unknown cipher %d",
                        {DatabaseName(), int(FPassword.CryptoAlgorithm)});
  TQDBDiskPageManager pages;
  try {
    pages.CreateAndOpenDatabase(DatabaseName(), FPassword, std::uint16_t(FPageSize), std::uint16_t(FPageCountInExtent));
    TQDBSystemDirectory directory(pages);
    TQDBActiveSessionsFile sessions(pages);
    TQDBTableListFile tables(pages);
    directory.CreateDirectory();
    directory.CreateFile(dbftActiveSessionsList, sessions.CreateFile(FMaxSessionCount));
    directory.CreateFile(dbftTablesList, tables.CreateFile());
    directory.SaveDirectory();
    pages.ApplyChanges(kSystemSessionID);
    pages.CloseDatabase();
  } catch (...) {
    // Only a file this creation made and still holds open is taken away again: a
    // failure to create it may mean that another process works on it.
    const bool made = pages.IsOpened();
    // The file is closed before it is unlinked, and whether it was open is asked before the close.
    pages.CloseDatabase();
    if (made) plat::FileSystemCalls().Unlink(DatabaseName().c_str());
    throw;
  }
}

// Opens the file and builds the objects that work on it, each from those before it. A failure at
// any step closes everything again, which leaves the page manager null, so that the next
// connection opens afresh.
void TQDBDiskDatabaseData::OpenDatabaseFile(TQDBBaseSession& Session, bool Exclusive, bool& RepairNeeded) {
  TQDBDatabaseLock lock(*this);
  SetPageManager(std::make_unique<TQDBDiskPageManager>());
  TQDBDiskPageManager& pages = *DiskPageManager();
  // Lets each disk table delete the BLOBs that the given session released. The function holds a
  // pointer to this object, whose close drops the page manager that keeps it.
  pages.SetCommitCompletion([this](std::int32_t SessionID) {
    for (TQDBTableData* table : TableDataList())
      if (auto* disk = dynamic_cast<TQDBDiskTableData*>(table)) disk->DeleteReleasedBlobs(SessionID);
  });
  bool multiUser = Session.MultiUser;
  try {
    // The mode flags go in as asked and are stored from the same variables after the call, as the
    // open left them.
    bool readOnly = ReadOnly();
    pages.SetTakeCutFile(Session.OpensForRepair);
    pages.OpenDatabase(DatabaseName(), FPassword, readOnly, RepairNeeded, Exclusive, multiUser);
    SetReadOnly(readOnly);
    SetMultiUser(multiUser);
    FPassword = pages.Password();
    FPageSize = pages.PageSize();
    FPageCountInExtent = pages.DBHeader().PageCountInExtent;
    // Rebuilding writes to the file, so it takes an open for repair that is both exclusive and
    // writable; otherwise the first read error ends the open.
    const bool mayRebuild = Session.OpensForRepair && Exclusive && !readOnly;
    FRepairNotes.clear();
    // The maps come before the steps below, which may create new system files. Without leave to
    // rebuild, the call is not made and FMapsRebuilt is False.
    FMapsRebuilt = mayRebuild && pages.FreeSpaceManager()->RebuildUnreadableMaps();
    if (FMapsRebuilt) FRepairNotes.push_back("The free-space maps could not be read and are rebuilt from the page headers");
    // The order matters: the directory gives the first pages of the sessions file and the table
    // list, the sessions file gives the number of sessions the lock manager is made for, and the
    // read stretches refer to the lock manager.
    FSystemDir = std::make_unique<TQDBSystemDirectory>(pages);
    LoadSystemDirectory(mayRebuild);
    FActiveSessionsFile = std::make_unique<TQDBActiveSessionsFile>(pages);
    OpenActiveSessionsFile(mayRebuild);
    FMaxSessionCount = FActiveSessionsFile->MaxSessionCount();
    FTableLockManager = std::make_unique<TQDBDatabaseTableLockManager>(FMaxSessionCount, pages);
    if (MultiUser()) FReadStretches = std::make_unique<TQDBSharedReadStretches>(*this, *FTableLockManager, pages);
    FTableListFile = std::make_unique<TQDBTableListFile>(pages);
    LoadTableList(mayRebuild);
  } catch (...) {
    CloseDatabaseFile();
    throw;
  }
}

// Without a table list there is nothing to rebuild the directory for, so a negative chain start
// rethrows the first error. The start of the sessions list is not tested: OpenActiveSessionsFile
// makes a new list when the page named here cannot be opened.
void TQDBDiskDatabaseData::LoadSystemDirectory(bool MayRebuild) {
  try {
    FSystemDir->LoadDirectory();
  } catch (const EQDBException&) {
    if (!MayRebuild) throw;
    TQDBDiskPageManager& pages = *DiskPageManager();
    const std::int32_t tables = FindOnlyChainStart(pages, ptTableList);
    if (tables < 0) throw;
    FSystemDir->Rebuild({{dbftActiveSessionsList, FindOnlyChainStart(pages, ptActiveSessionList)},
                         {dbftTablesList, tables}});
    pages.ApplyChanges(kSystemSessionID);
    FRepairNotes.push_back("The system directory could not be read and is rebuilt from the page headers");
  }
}

void TQDBDiskDatabaseData::OpenActiveSessionsFile(bool MayRebuild) {
  try {
    FActiveSessionsFile->OpenFile(FSystemDir->GetFileFirstPageNo(dbftActiveSessionsList));
  } catch (const EQDBException&) {
    if (!MayRebuild) throw;
    // The file's own session count is read only after this step, so the new list is sized by the
    // FMaxSessionCount this object already holds. The directory must name the new first page
    // before the commit.
    const std::int32_t startPageNo = FActiveSessionsFile->CreateFile(FMaxSessionCount);
    FSystemDir->SetFileFirstPageNo(dbftActiveSessionsList, startPageNo);
    FSystemDir->SaveDirectory();
    DiskPageManager()->ApplyChanges(kSystemSessionID);
    FActiveSessionsFile->OpenFile(startPageNo);
    FRepairNotes.push_back("The list of sessions could not be read and is made anew");
  }
}

// Only a failure to load the list leads to a rebuild; one from OpenFile goes to the caller even in
// a repair.
void TQDBDiskDatabaseData::LoadTableList(bool MayRebuild) {
  const std::int32_t startPageNo = FSystemDir->GetFileFirstPageNo(dbftTablesList);
  FTableListFile->OpenFile(startPageNo);
  try {
    FTableListFile->Load();
  } catch (const EQDBException&) {
    if (!MayRebuild) throw;
    TQDBDiskPageManager& pages = *DiskPageManager();
    const TQDBTableListRecovery recovered(pages, startPageNo);
    // A list of which nothing reads would make an empty file of the repair.
    if (recovered.Items().empty()) throw;
    // The items were collected from the old pages first. The new file, its contents and the
    // directory entry that points to it are then committed together, so the directory does not
    // name a half-written list.
    FTableListFile->CloseFile();
    const std::int32_t newStartPageNo = FTableListFile->CreateFile();
    FTableListFile->OpenFile(newStartPageNo);
    FTableListFile->Restore(recovered.Items());
    FSystemDir->SetFileFirstPageNo(dbftTablesList, newStartPageNo);
    FSystemDir->SaveDirectory();
    pages.ApplyChanges(kSystemSessionID);
    FRepairNotes.push_back(recovered.Summary());
  }
}

// Can be called with nothing open or after an open that stopped halfway, as each step accepts what
// is missing. The loop runs over a copy of the table list because deleting a table may change the
// list; tables that still have cursors are left to them.
void TQDBDiskDatabaseData::CloseDatabaseFile() noexcept {
  TQDBDatabaseLock lock(*this);
  // Goes first because it refers to the lock manager and the page manager, both dropped below.
  FReadStretches.reset();
  // The tables kept open past their last cursor work on the file's pages.
  for (TQDBTableData* table : std::vector<TQDBTableData*>(TableDataList()))
    if (table->CursorList().empty()) delete table;
  FSystemDir.reset();
  FTableListFile.reset();
  FActiveSessionsFile.reset();
  FTableLockManager.reset();
  FSingleUserConnected = false;
  FTableDefinitions.clear();
  // The page manager goes last: the system files and the lock manager reset above were built over
  // it.
  if (TQDBDiskPageManager* pages = DiskPageManager()) pages->CloseDatabase();
  SetPageManager(nullptr);
}

// Numbers are compared with the sessions connected through this object. With 0 and 2 taken the
// answer is 1; once all numbers below FMaxSessionCount are taken it raises 20094.
std::int32_t TQDBDiskDatabaseData::LowestFreeSessionID() const {
  const std::vector<TQDBBaseSession*>& sessions = SessionList();
  for (std::int32_t id = 0; id < FMaxSessionCount; ++id)
    if (std::none_of(sessions.begin(), sessions.end(), [id](const TQDBBaseSession* s) { return s->SessionID == id; }))
      return id;
  throw EQDBException(20094,
                      "Cannot connect session. Maximum connections quantity exceeded or database is open in "
                      "single-user mode");
}

// The sessions file chooses the number; the function passed to it tells which numbers sessions of
// this object already have. WhenAlone is handed on and may be empty.
std::int32_t TQDBDiskDatabaseData::MultiUserSessionID(const std::function<void()>& WhenAlone) {
  const std::vector<TQDBBaseSession*>& sessions = SessionList();
  return FActiveSessionsFile->MultiUserConnect(
      [&sessions](std::int32_t id) {
        return std::any_of(sessions.begin(), sessions.end(),
                           [id](const TQDBBaseSession* s) { return s->SessionID == id; });
      },
      WhenAlone);
}

// Nothing else can hold such pages now: a session of another process holds its byte of
// the sessions file, and a process that died took its locks along. A commit it left
// cut off goes back first, so that the maps read are those of the last returned
// commit. A failure leaves the pages used, as they were, for the next such open.
void TQDBDiskDatabaseData::ReleaseDeadSessionsPages() noexcept {
  TQDBDiskPageManager* pages = DiskPageManager();
  if (pages == nullptr || pages->FreeSpaceManager() == nullptr) return;
  try {
    if (MultiUser()) pages->PlayBackDeadCommit();
    pages->FreeSpaceManager()->ReleaseUnwrittenPages();
  } catch (...) {
    // The pages stay lost to free space, and to no data.
  }
}

// The first connection opens the file; later ones join it and must ask for the same user mode. A
// session number is taken next, then the base class adds the session. A failure gives back what
// this call took, and closes the file only if this call opened it.
void TQDBDiskDatabaseData::ConnectSession(TQDBBaseSession& Session) {
  TQDBDatabaseLock lock(*this);
  const bool opening = PageManager() == nullptr;
  // What the file's open decided is undone with a refused first connection: the next
  // one asks afresh.
  const bool askedMultiUser = Session.MultiUser;
  const bool askedReadOnly = ReadOnly();
  if (opening) {
    bool repairNeeded = false;
    OpenDatabaseFile(Session, Session.Exclusive, repairNeeded);
    Session.RepairNeeded = repairNeeded;
    Session.MultiUser = MultiUser();
  }
  try {
    // Can refuse only a later connection: the one that opened the file has just been given the
    // file's mode.
    if (Session.MultiUser != MultiUser())
      throw EQDBException(20235, "Cannot open database in multi-user and signle-user mode at the same time");
    // Pages are released only by the connection that opens a writable file in good order. During a
    // repair, or when one is needed, the maps are left alone.
    const bool mayReleaseDeadPages = opening && !ReadOnly() && !Session.RepairNeeded && !Session.OpensForRepair;
    std::function<void()> releaseDeadPages;
    // Left empty when no release is allowed. In multi-user mode it is passed on with the request
    // for a number; in single-user mode the release runs below, once SingleUserConnect has
    // succeeded.
    if (mayReleaseDeadPages) releaseDeadPages = [this] { ReleaseDeadSessionsPages(); };
    const std::int32_t sessionID = MultiUser() ? MultiUserSessionID(releaseDeadPages) : LowestFreeSessionID();
    // The single-user mark is taken once for the file, not once per session: further sessions of
    // this object find FSingleUserConnected set and skip it.
    if (!MultiUser() && !FSingleUserConnected) {
      if (!FActiveSessionsFile->SingleUserConnect())
        throw EQDBException(20094,
                            "Cannot connect session. Maximum connections quantity exceeded or database is open in "
                            "single-user mode");
      FSingleUserConnected = true;
      if (mayReleaseDeadPages) ReleaseDeadSessionsPages();
    }
    Session.SessionID = sessionID;
    try {
      TQDBDatabaseData::ConnectSession(Session);
    } catch (...) {
      // The number was already taken in the sessions file, and a session that never connected
      // would not give it back.
      if (MultiUser()) FActiveSessionsFile->MultiUserDisconnect(sessionID);
      throw;
    }
    // Set again so that the session ends up with the number taken here, whatever the base call
    // left in it.
    Session.SessionID = sessionID;
  } catch (...) {
    // When other sessions were connected already, the file and its modes stay as they are for
    // them.
    if (opening) {
      CloseDatabaseFile();
      Session.MultiUser = askedMultiUser;
      SetReadOnly(askedReadOnly);
    }
    throw;
  }
}

// Every step is tried even after an earlier one failed, so a session does not stay half connected.
// The failure is kept and rethrown at the end; one from the rollback replaces one from the read
// stretches, and later steps record theirs only when there is none yet.
void TQDBDiskDatabaseData::DisconnectSession(TQDBBaseSession& Session) {
  TQDBDatabaseLock lock(*this);
  std::exception_ptr failure;
  if (FReadStretches) {
    try {
      FReadStretches->EndSession(Session.SessionID);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // Its pages must not stay under its number for the next connection to commit.
  if (Session.InTransaction && PageManager() != nullptr) {
    // The rollback runs while the session still has its number and locks. InTransaction is cleared
    // even when it fails.
    try {
      Rollback(Session.SessionID);
    } catch (...) {
      failure = std::current_exception();
    }
    Session.InTransaction = false;
  }
  // Nor its locks, for the next connection given its number to inherit.
  if (FTableLockManager && Session.SessionID >= 0 && Session.SessionID < FMaxSessionCount) {
    try {
      // Locks left over raise 20201 only when nothing failed before; the handler below catches it,
      // so the disconnect goes on.
      if (!FTableLockManager->ReleaseSessionLocks(Session.SessionID) && !failure)
        throw EQDBException(20201, "Some table locks still exist");
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  // Gives the number back in the sessions file, after the rollback and the release of locks, so
  // that no other connection gets it while they are still under way. In design mode a failure here
  // is dropped.
  if (MultiUser() && FActiveSessionsFile) {
    try {
      FActiveSessionsFile->MultiUserDisconnect(Session.SessionID);
    } catch (...) {
      if (!failure && !EngineDesignMode()) failure = std::current_exception();
    }
  }
  const std::vector<TQDBBaseSession*>& sessions = SessionList();
  // Asked while the session is still in the list. Only the last one gives up the single-user mark
  // that all sessions of this object share.
  const bool last = sessions.size() == 1 && sessions.front() == &Session;
  if (last && FSingleUserConnected) {
    try {
      FActiveSessionsFile->SingleUserDisconnect();
      FSingleUserConnected = false;
    } catch (...) {
      if (!failure && !EngineDesignMode()) failure = std::current_exception();
    }
  }
  TQDBDatabaseData::DisconnectSession(Session);
  // The file is closed before the kept failure is rethrown, so an error does not leave it open
  // with no session.
  if (SessionList().empty()) CloseDatabaseFile();
  if (failure) std::rethrow_exception(failure);
}

// The inner block ends the lock before the delete, since the lock works on this object. The object
// must have been made with new, and the caller must not use it afterwards.
void TQDBDiskDatabaseData::FreeIfNoSessionsConnected() {
  bool none = false;
  {
    TQDBDatabaseLock lock(*this);
    none = SessionList().empty();
  }
  if (none) delete this;
}

// Answers from the list in memory without reloading it, unlike FindTableInList.
void TQDBDiskDatabaseData::GetTablesList(plat::TStrings& List) {
  TQDBDatabaseLock lock(*this);
  TableList(20129).GetTablesList(List);
}

TQDBTableData* TQDBDiskDatabaseData::FindTableData(const TQDBCursor& Cursor) {
  TQDBDatabaseLock lock(*this);
  for (TQDBTableData* table : TableDataList())
    if (SameStoredTableName(table->TableName(), Cursor.FTableName)) return table;
  return nullptr;
}

TQDBTableData* TQDBDiskDatabaseData::CreateTableData(const TQDBCursor& Cursor) {
  TQDBDatabaseLock lock(*this);
  return AddTableData(std::make_unique<TQDBDiskTableData>(*this, Cursor.FTableName));
}

std::int32_t TQDBDiskDatabaseData::GetNewObjectId() {
  TQDBDatabaseLock lock(*this);
  TQDBDiskPageManager* pages = DiskPageManager();
  if (pages == nullptr)
    throw EQDBException(OwnErrorCode::ObjectIDOfClosedDatabase, "Cannot get NextObjectID. Database file is closed");
  return pages->GetNextObjectID();
}

// A negative session number gets no lock manager, and neither does a closed file; Commit and
// Rollback then leave out their lock steps.
TQDBDatabaseTableLockManager* TQDBDiskDatabaseData::SessionLockManager(std::int32_t SessionID) const {
  return SessionID >= 0 ? FTableLockManager.get() : nullptr;
}

void TQDBDiskDatabaseData::Commit(std::int32_t SessionID, bool DoFlushBuffers) {
  TQDBDatabaseLock lock(*this);
  TQDBDatabaseTableLockManager* locks = SessionLockManager(SessionID);
  // The locks are taken before anything is committed, so a refusal raises 20233 with the
  // transaction still open for another try or a rollback.
  if (locks && !locks->AddRWLocksBeforeCommit(SessionID))
    throw EQDBException(20233, "Cannot commit changes. Locks of modified tables failed");
  TQDBDatabaseData::Commit(SessionID, DoFlushBuffers);
  // The flush comes before the locks are released. If the commit or the flush raises, the locks
  // stay with the session.
  if (DoFlushBuffers) FlushBuffers();
  if (locks) locks->ClearTransactionLocks(SessionID);
}

void TQDBDiskDatabaseData::Rollback(std::int32_t SessionID) {
  TQDBDatabaseLock lock(*this);
  // The tables reload their stored counters while the transaction's locks still keep
  // other writers out: a commit of another process in between could bring a counter
  // to the value the taken-back changes had left in memory, and what was built over
  // those changes would pass for current.
  std::exception_ptr failure;
  try {
    TQDBDatabaseData::Rollback(SessionID);
  } catch (...) {
    failure = std::current_exception();
  }
  // Reached after a failed rollback too, so that the session's locks do not keep other writers
  // out; the failure is rethrown afterwards.
  if (TQDBDatabaseTableLockManager* locks = SessionLockManager(SessionID)) locks->ClearTransactionLocks(SessionID);
  if (failure) std::rethrow_exception(failure);
}

// A commit ends with a sync of its own: the flush a committing caller asks for after it
// has nothing left to bring to the disk then.
void TQDBDiskDatabaseData::FlushBuffers() {
  TQDBDiskPageManager* pages = DiskPageManager();
  if (pages != nullptr && pages->DatabaseFile().SyncPending()) pages->DatabaseFile().FlushFileBuffers();
}

void TQDBDiskDatabaseData::TruncateDatabase() {
  if (TQDBDiskPageManager* pages = DiskPageManager()) pages->TruncateDatabase();
}

std::int32_t TQDBDiskDatabaseData::GetDBFileConnectionsCount() {
  return FActiveSessionsFile ? FActiveSessionsFile->GetDBFileConnectionsCount() : 0;
}

// Tries until the lock is got or the tries run out. A closed file raises the same 20210 at once;
// UnlockTables makes a single try.
void TQDBDiskDatabaseData::LockTables() {
  TQDBDiskPageManager* pages = DiskPageManager();
  if (pages == nullptr ||
      !RetryCall(kTableListLockTryCount, kTableListLockDelayMS, [pages] { return pages->LockTables(); }))
    throw EQDBException(20210, "Database tables are locked");
}

void TQDBDiskDatabaseData::UnlockTables() {
  TQDBDiskPageManager* pages = DiskPageManager();
  if (pages == nullptr || !pages->UnlockTables()) throw EQDBException(20211, "Cannot unlock database tables");
}

bool TQDBDiskDatabaseData::GetSuppressDBHeaderErrors() {
  const TQDBDiskPageManager* pages = DiskPageManager();
  return pages != nullptr && pages->FreeSpaceManager() != nullptr &&
         pages->FreeSpaceManager()->SuppressDBHeaderErrors();
}

// The value is kept by the free-space manager, so with no file open it is dropped, and the getter
// answers False.
void TQDBDiskDatabaseData::SetSuppressDBHeaderErrors(bool Value) {
  const TQDBDiskPageManager* pages = DiskPageManager();
  if (pages != nullptr && pages->FreeSpaceManager() != nullptr)
    pages->FreeSpaceManager()->SetSuppressDBHeaderErrors(Value);
}

// NilCode lets each caller raise its own error code for a closed file: 20129 for adding and
// finding, 20130 for removing and replacing, 20131 for renaming.
TQDBTableListFile& TQDBDiskDatabaseData::TableList(std::int32_t NilCode) const {
  if (!FTableListFile) throw EQDBException(NilCode, "Pointer is nil");
  return *FTableListFile;
}

// Runs one edit of the table list and saves it without committing; the caller ends it with
// CommitSystemSession or CancelSystemSession. TableList is asked before the try, so a closed file
// raises before there is anything to cancel. If the edit or the save fails, the cancel also brings
// the list in memory back.
template <class Change>
void TQDBDiskDatabaseData::ChangeTableList(std::int32_t NilCode, Change change) {
  TQDBDatabaseLock lock(*this);
  TQDBTableListFile& list = TableList(NilCode);
  PrepareSystemChange();
  try {
    // The edit must start from what other processes have committed, or saving would write an
    // outdated list over theirs.
    ReloadSharedTableList(list);
    change(list);
    list.Save();
  } catch (...) {
    CancelSystemSession();
    throw;
  }
}

// A process killed in the commit of a table made or dropped may have left part of the
// list in the file: it goes back before the list is read.
void TQDBDiskDatabaseData::ReloadSharedTableList(TQDBTableListFile& List) {
  // In single-user mode no other process changes the list, so the one in memory is current.
  if (!MultiUser()) return;
  DiskPageManager()->PlayBackDeadCommit();
  List.Load();
}

// A failed commit left nothing of the change in the file, or left it to the journal
// to undo: the change is cancelled either way.
void TQDBDiskDatabaseData::CommitSystemSession() {
  TQDBDatabaseLock lock(*this);
  try {
    PageManager()->ApplyChanges(kSystemSessionID);
  } catch (...) {
    CancelSystemSession();
    throw;
  }
}

void TQDBDiskDatabaseData::CancelSystemSession() noexcept {
  TQDBDatabaseLock lock(*this);
  // The error that ended the change is the one reported.
  try {
    // The flag is set before the cancel and cleared only once it returns. If the cancel raises,
    // the flag stays set and PrepareSystemChange tries again before the next change. Loading the
    // list then drops the edits still held in memory.
    FSystemCancelUnfinished = true;
    PageManager()->CancelChanges(kSystemSessionID);
    FSystemCancelUnfinished = false;
    if (FTableListFile) FTableListFile->Load();
  } catch (...) {
  }
}

// Without this, pages left by a cancel that failed could be committed along with the next change,
// as both belong to the system session.
void TQDBDiskDatabaseData::PrepareSystemChange() noexcept {
  TQDBDatabaseLock lock(*this);
  if (FSystemCancelUnfinished) CancelSystemSession();
}

void TQDBDiskDatabaseData::AddTableToList(std::int32_t TableID, const std::string& TableName,
                                          std::int32_t MetadataFilePageNo, std::int32_t MostUpdatedFilePageNo,
                                          std::int32_t LocksFilePageNo) {
  ChangeTableList(20129, [&](TQDBTableListFile& list) {
    list.AddTable(TableID, TableName, MetadataFilePageNo, MostUpdatedFilePageNo, LocksFilePageNo);
  });
}

void TQDBDiskDatabaseData::FindTableInList(const std::string& TableName, std::int32_t& TableID,
                                           std::int32_t& MetadataFilePageNo, std::int32_t& MostUpdatedFilePageNo,
                                           std::int32_t& LocksFilePageNo) {
  TQDBDatabaseLock lock(*this);
  TQDBTableListFile& list = TableList(20129);
  // Reloaded first so that a table another process made, renamed or dropped is seen as it now
  // stands.
  ReloadSharedTableList(list);
  list.OpenTable(TableName, TableID, MetadataFilePageNo, MostUpdatedFilePageNo, LocksFilePageNo);
}

void TQDBDiskDatabaseData::RemoveTableFromList(const std::string& TableName) {
  ChangeTableList(20130, [&](TQDBTableListFile& list) { list.RemoveTable(TableName); });
}

void TQDBDiskDatabaseData::RenameTableInList(const std::string& TableName, const std::string& NewTableName) {
  ChangeTableList(20131, [&](TQDBTableListFile& list) { list.RenameTable(TableName, NewTableName); });
}

void TQDBDiskDatabaseData::SetTableLocksFileInList(const std::string& TableName, std::int32_t LocksFilePageNo) {
  ChangeTableList(20131, [&](TQDBTableListFile& list) { list.SetLocksFile(TableName, LocksFilePageNo); });
}

// The old entry goes first to free its name. Replacing Orders by Orders_new removes the entry
// Orders, then renames Orders_new to Orders. Both steps share one change and one save, so a failed
// rename also takes back the removal.
void TQDBDiskDatabaseData::ReplaceTableInList(const std::string& TableName, const std::string& ReplacingName) {
  ChangeTableList(20130, [&](TQDBTableListFile& list) {
    list.RemoveTable(TableName);
    list.RenameTable(ReplacingName, TableName);
  });
}

}  // namespace qdb
