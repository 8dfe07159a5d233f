// The database component's operations on its file as a whole: creating, deleting,
// renaming and truncating it, and writing it behind an executable stub.
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessioncomponents/QDBFlagRestore.h"
#include "engine/components/sessioncomponents/QDBSession.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "platform/os/FileHandle.h"
#include "platform/os/FileOperations.h"
#include "platform/os/FileSystemCalls.h"
#include "platform/os/FolderSync.h"
#include "platform/os/ReplaceFile.h"

namespace qdb {

namespace {

// Appends every byte of Source to Target from Offset on; Offset then stands after them.
plat::TSysResult AppendContent(plat::TFileHandle& Source, plat::TFileHandle& Target, std::int64_t& Offset) {
  constexpr std::int64_t kChunk = 1 << 20;
  std::vector<std::uint8_t> buffer(kChunk);
  // The loop ends at the first read shorter than a chunk. A source of 2.5 MiB is read as 1, 1 and
  // 0.5 MiB; one of exactly 1 MiB takes a second read that returns 0 bytes and writes nothing.
  for (std::int64_t read = kChunk, from = 0; read == kChunk; from += read) {
    plat::TSysResult result = Source.ReadAt(buffer.data(), kChunk, from, read);
    std::int64_t written = 0;
    if (result.Ok() && read > 0) result = Target.WriteAt(buffer.data(), read, Offset, written);
    if (!result.Ok()) return result;
    Offset += written;
  }
  return {};
}

// Does not return, so callers go on after it without a return of their own. Action is the failed
// step, as in "Cannot make executable database: cannot open the stub 'x': ...".
[[noreturn]] void RaiseFileError(const char* Action, const std::string& FileName, const plat::TSysResult& Result) {
  throw EQDBException(OwnErrorCode::ExecutableDatabaseFailed, "Cannot make executable database: %s '%s': %s",
                      {std::string(Action), FileName, Result.ErrorMessage()});
}

// A comparison that fails raises instead of answering false: a target must not pass for a
// different file when that could not be found out.
bool NamesSameFile(const std::string& First, const std::string& Second) {
  bool same = false;
  const plat::TSysResult result = plat::SameFile(First, Second, same);
  if (!result.Ok()) RaiseFileError("cannot examine", First, result);
  return same;
}

// Opens FileName exclusively into Held: false while any other connection of any
// process has it open, which would write on into a deleted or moved file.
bool HoldExclusively(const std::string& FileName, plat::TFileHandle& Held) {
  return Held
      .OpenShared(FileName, plat::TFileAccess::ReadWrite, plat::TFileCreation::OpenExisting,
                  plat::TFileShare::Exclusive)
      .Ok();
}

}  // namespace

// The session is joined before the operation starts because CreateDatabase goes on to use FSession
// for its lock.
void TQDBDatabase::CheckWholeDatabaseOperation() {
  CheckDatabaseName();
  JoinSession(true);
  CheckDatabaseInactive();
}

// The connection made here lasts only for this call. It is freed on both paths, so the component
// ends closed, as the check required it to be at the start.
void TQDBDatabase::CreateDatabase() {
  CheckWholeDatabaseOperation();
  TQDBSessionLockScope lock(*FSession);
  CreateHandle();
  try {
    FHandle->CreateDatabase();
  } catch (...) {
    FreeHandle();
    throw;
  }
  FreeHandle();
}

void TQDBDatabase::DeleteDatabase() {
  CheckWholeDatabaseOperation();
  // Lives until the function returns, so the exclusive hold covers the unlink and the sync of the
  // folder as well.
  plat::TFileHandle held;
  if (!HoldExclusively(FDatabaseFileName, held)) return;
  if (plat::FileSystemCalls().Unlink(FDatabaseFileName.c_str()) == 0) (void)plat::SyncFolderOf(FDatabaseFileName);
}

void TQDBDatabase::RenameDatabase(const std::string& NewDatabaseFileName) {
  CheckWholeDatabaseOperation();
  plat::TFileHandle held;
  if (!HoldExclusively(FDatabaseFileName, held)) return;
  if (!plat::RenameNoReplace(FDatabaseFileName, NewDatabaseFileName).Ok()) return;
  (void)plat::SyncFolderOf(NewDatabaseFileName);
  (void)plat::SyncFolderOf(FDatabaseFileName);
  // Changed only after the rename went through: a refused or failed one leaves the component
  // pointing at the file that still exists. Both folders are synced because the new name may lie
  // in another one.
  FDatabaseFileName = NewDatabaseFileName;
}

void TQDBDatabase::TruncateDatabase() {
  CheckWholeDatabaseOperation();
  // Both flags get their old values back when the function ends, which is after Close on either
  // path, so the whole connection runs exclusive and silent.
  TFlagRestore exclusive(Exclusive, true);
  TFlagRestore silent(SilentMode, true);
  Open();
  try {
    // The header of a file left by an interrupted commit may not tell its last page.
    if (FHandle->RepairNeeded)
      throw EQDBException(OwnErrorCode::TruncateNeedsRepair, "Cannot truncate database '%s': the file needs repair",
                          {FDatabaseFileName});
    FHandle->TruncateDatabase();
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

void TQDBDatabase::MakeExecutableDatabase(const std::string& ExeStubFileName, const std::string& ExeDbFileName) {
  // Checked before anything is opened or written, because the last step puts the new file in the
  // place of whatever ExeDbFileName names.
  if (NamesSameFile(ExeDbFileName, ExeStubFileName) || NamesSameFile(ExeDbFileName, FDatabaseFileName))
    throw EQDBException(OwnErrorCode::ExecutableDatabaseFailed,
                        "Cannot make executable database '%s' over its own stub or database file", {ExeDbFileName});
  plat::TFileHandle stub, database;
  plat::TSysResult result = stub.Open(ExeStubFileName, plat::TFileAccess::Read, plat::TFileCreation::OpenExisting);
  if (!result.Ok()) RaiseFileError("cannot open the stub", ExeStubFileName, result);
  // Writers are kept out until the copy is done; otherwise the pages copied first and those copied
  // last could come from different states of the database.
  result = database.OpenShared(FDatabaseFileName, plat::TFileAccess::Read, plat::TFileCreation::OpenExisting,
                               plat::TFileShare::DenyWrite);
  if (!result.Ok()) RaiseFileError("cannot open the database", FDatabaseFileName, result);
  struct stat stubStat {};
  if (plat::FileSystemCalls().FStat(stub.Descriptor(), &stubStat) != 0)
    RaiseFileError("cannot examine", ExeStubFileName, plat::TSysResult(errno));

  const std::string written = ExeDbFileName + ".tmp";
  // O_EXCL makes an existing file of that name an error instead of overwriting it. The mode takes
  // the permission bits of the stub, so the result can be executed like it.
  const int descriptor =
      plat::FileSystemCalls().Open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, stubStat.st_mode & 07777);
  if (descriptor < 0) RaiseFileError("cannot create", written, plat::TSysResult(errno));
  plat::TFileHandle target(descriptor);
  std::int64_t offset = 0;
  // The offset runs on from one copy to the next: after a stub of 300000 bytes the database's
  // first byte is written at offset 300000.
  result = AppendContent(stub, target, offset);
  if (result.Ok()) result = AppendContent(database, target, offset);
  // Closed even after a failed copy, and before the rename. An error of the close counts only when
  // the copy went well, so the first failure is the one reported.
  const plat::TSysResult closed = target.Close();
  if (result.Ok()) result = closed;
  if (result.Ok()) result = plat::ReplaceFile(written, ExeDbFileName);
  if (!result.Ok()) {
    (void)plat::FileSystemCalls().Unlink(written.c_str());
    RaiseFileError("cannot write", ExeDbFileName, result);
  }
}

}  // namespace qdb
