/*
 * Performs file I/O at caller-given offsets over one system handle and repeats a failed call once
 * after checking or replacing that handle. A read, write or size call first checks FIsOpened, then
 * passes a small lambda to WithReopen, which runs it, calls ReopenDatabaseFile on failure and runs
 * it again; lock calls go through ChangeLock, which also records critical errors. FIsOpened says
 * that the user has the file open, while FHandle may be lost in the meantime. FPosition is kept in
 * memory and follows each transfer. FSyncPending is set before data or size change and cleared by
 * a flush that succeeded.
 */
#include "engine/storage/file/QDBDatabaseFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBMemoryBlock.h"
#include "engine/foundation/memory/QDBSystemError.h"
#include "engine/storage/file/QDBDBHeader.h"
#include "engine/storage/file/QDBUnplacedFile.h"
#include "platform/os/Clock.h"
#include "platform/os/FileSystemCalls.h"
#include "platform/os/FolderSync.h"

namespace qdb {

namespace {

constexpr int kReopenAttempts = 3;
// The pause falls between attempts only, so three failed attempts block the caller for two pauses,
// 2000 ms, plus the time of the opens.
constexpr std::uint32_t kReopenDelayMS = 1000;
// The signature search reads the file in windows that overlap by the signature's
// length, so that a signature cut by one window's end lies whole in the next.
constexpr std::int64_t kSearchWindowSize = 10000;
constexpr std::int64_t kSearchWindowStep = kSearchWindowSize - kSignatureSize;
constexpr std::int64_t kFirstHeaderReadSize = kSignatureSize + kDBHeaderSize;

plat::TFileAccess DesiredAccess(TQDBAccessMode AccessMode) {
  switch (AccessMode) {
    case amReadOnly: return plat::TFileAccess::Read;
    case amReadWrite: return plat::TFileAccess::ReadWrite;
  }
  throw EQDBException(30366, "Unknown Access mode: '%d'", {int(AccessMode)});
}

plat::TFileShare ShareFlags(TQDBShareMode ShareMode) {
  switch (ShareMode) {
    case smExclusive: return plat::TFileShare::Exclusive;
    case smShareDenyNone: return plat::TFileShare::DenyNone;
    case smShareDenyWrite: return plat::TFileShare::DenyWrite;
  }
  throw EQDBException(30367, "Unknown Share mode: '%d'", {int(ShareMode)});
}

// Deletes a file unless some handle has it open (EBUSY then): deleting a database
// that another process works on would take its file away from under it. The probe
// only reads, so that a file this process may not write is probed too.
plat::TSysResult DeleteUnlessInUse(const std::string& FileName) {
  // The probe lives until the function returns, so an exclusive open that succeeded still stands
  // while Unlink removes the name.
  plat::TFileHandle probe;
  const plat::TSysResult probed =
      probe.OpenShared(FileName, plat::TFileAccess::Read, plat::TFileCreation::OpenExisting, plat::TFileShare::Exclusive);
  // Only EBUSY stops the deletion. After any other probe failure, such as a missing file, Unlink
  // runs all the same and its own errno becomes the answer.
  if (probed.ErrorCode() == EBUSY) return probed;
  return plat::TSysResult(plat::FileSystemCalls().Unlink(FileName.c_str()) == 0 ? 0 : errno);
}

// Puts the file position back when the scope ends.
class TPositionKeeper {
public:
  explicit TPositionKeeper(std::int64_t& Position) : FPosition(Position), FSaved(Position) {}
  ~TPositionKeeper() { FPosition = FSaved; }

private:
  // A reference, so the keeper must not outlive the position it restores.
  std::int64_t& FPosition;
  const std::int64_t FSaved;
};

}  // namespace

// ChangeLock passes in the code of successful calls too; 0 reaches the default and counts as not
// critical.
bool IsCriticalFileError(int ErrorCode) {
  switch (ErrorCode) {
    case EBADF:         // the handle is no longer valid
    case EIO:           // read, write or general fault of the medium
    case EREMOTEIO:
    case ENXIO:         // the device is gone
    case ENODEV:
    case ESTALE:        // the network file vanished
    case ENOLINK:
    case ENETDOWN:      // the network failed
    case ENETUNREACH:
    case ENETRESET:
    case ECONNABORTED:
    case ECONNRESET:
    case EHOSTDOWN:
    case EHOSTUNREACH:
      return true;
    default:
      return false;
  }
}

// The result is dropped because a destructor must not throw. A caller that has to know of a failed
// close calls CloseFile first.
TQDBDatabaseFile::~TQDBDatabaseFile() { (void)FHandle.Close(); }

// Tests FIsOpened and not the handle: a file whose handle was lost passes, so that the operation
// can go on to re-establish it.
void TQDBDatabaseFile::CheckOpened(const char* OperationName) const {
  if (!FIsOpened) throw EQDBException(30376, "Cannot perform this operation (%s) on a closed file", {OperationName});
}

void TQDBDatabaseFile::CheckClosed(const char* OperationName) const {
  if (FIsOpened) throw EQDBException(30377, "Cannot perform this operation (%s) on a opened file", {OperationName});
}

// Works from the stored name and modes, so a reopened handle gets the same access and sharing as
// the first. OpenExisting makes a vanished file an error instead of creating an empty one in its
// place.
plat::TSysResult TQDBDatabaseFile::OpenHandle() {
  return FHandle.OpenShared(FFileName, DesiredAccess(FAccessMode), plat::TFileCreation::OpenExisting,
                            ShareFlags(FShareMode));
}

void TQDBDatabaseFile::CreateAndOpenFile(const std::string& FileName) {
  CheckClosed("CreateFile");
  if (FileName.empty()) throw EQDBException(30374, "Cannot create file with blank FileName");
  // Removing the old file first is what lets a read-only one be replaced, as unlinking needs
  // rights on the folder and not on the file. Of the failures here only EBUSY matters; others,
  // such as no file to delete, are overwritten by the result of the open.
  plat::TSysResult created = DeleteUnlessInUse(FileName);
  // Stored before the outcome is known: after a failure FileName() gives the new name while
  // IsOpened() is False. A later reopen uses these three values.
  FFileName = FileName;
  FAccessMode = amReadWrite;
  FShareMode = smExclusive;
  if (created.ErrorCode() != EBUSY)
    created = FHandle.OpenShared(FileName, plat::TFileAccess::ReadWrite, plat::TFileCreation::CreateAlways,
                                 plat::TFileShare::Exclusive);
  if (!created.Ok())
    throw EQDBSystemError(created.ErrorCode(), 30361, "Cannot create file: '%s' Error code: %d. ErrorMessage: %s",
                          {FileName, created.ErrorCode(), created.ErrorMessage()});
  FIsOpened = true;
  FSyncPending = true;
  FPosition = 0;
}

void TQDBDatabaseFile::OpenFile(const std::string& FileName, TQDBAccessMode AccessMode, TQDBShareMode ShareMode) {
  CheckClosed("OpenFile");
  FFileName = FileName;
  FAccessMode = AccessMode;
  FShareMode = ShareMode;
  const plat::TSysResult opened = OpenHandle();
  if (!opened.Ok())
    throw EQDBException(30364, "Cannot open file:'%s' Error code: %d. ErrorMessage: %s",
                        {FileName, opened.ErrorCode(), opened.ErrorMessage()});
  FIsOpened = true;
  FSyncPending = true;
  FPosition = 0;
}

void TQDBDatabaseFile::CloseFile() {
  CheckOpened("CloseFile");
  // The state is reset before the close, so that the raise below still leaves the object closed
  // and ready to open another file.
  FIsOpened = false;
  FSyncPending = true;
  // Locks of a handle that was lost and never replaced must not be taken on the next file opened.
  FLocksToRetake.clear();
  const plat::TSysResult closed = FHandle.Close();
  if (!closed.Ok())
    throw EQDBException(30365, "Cannot close file:'%s' Error code: %d. ErrorMessage: %s",
                        {FFileName, closed.ErrorCode(), closed.ErrorMessage()});
}

bool TQDBDatabaseFile::ReopenDatabaseFile() {
  if (!FIsOpened) return false;
  std::int64_t size = 0;
  if (FHandle.IsOpen()) {
    // Asking for the size is the test of the handle. When it answers, nothing is reopened and the
    // caller simply repeats its operation.
    if (FHandle.GetSize(size).Ok()) return true;
    // Copied before the first Close, which gives the locks up. If an earlier reopening failed, the
    // handle is already closed and this line is skipped, so the list saved then is kept and not
    // replaced by an empty one.
    FLocksToRetake = FHandle.LockedRanges();
  }
  for (int attempt = 1; attempt <= kReopenAttempts; ++attempt) {
    (void)FHandle.Close();  // releases what is left of the old handle's locks
    // An attempt counts only when the file opens and every lock is taken again. If one lock is
    // refused, the handle is closed once more, which releases those already retaken, and the list
    // stays for the next attempt.
    if (OpenHandle().Ok() && RetakeLocks(FLocksToRetake).Ok()) {
      FLocksToRetake.clear();
      return true;
    }
    (void)FHandle.Close();
    if (attempt < kReopenAttempts) plat::Clock().Sleep(kReopenDelayMS);
  }
  return false;
}

// Stops at the first refused range and leaves the earlier ones locked; the caller closes the
// handle to drop them. An empty list succeeds.
plat::TSysResult TQDBDatabaseFile::RetakeLocks(const std::vector<plat::TByteRange>& Ranges) {
  for (const plat::TByteRange& range : Ranges) {
    const plat::TSysResult locked = FHandle.LockRange(range.Offset, range.Count);
    if (!locked.Ok()) return locked;
  }
  return {};
}

// The attempt may run twice, so it must start afresh each time and reset its own outputs, as
// ReadAt does with Done. The second run also happens when the handle proves sound. If the handle
// cannot be re-established, the first failure is returned.
template <class Attempt>
plat::TSysResult TQDBDatabaseFile::WithReopen(Attempt attempt) {
  plat::TSysResult result = attempt();
  if (!result.Ok() && ReopenDatabaseFile()) result = attempt();
  return result;
}

// Makes no system call and accepts a position past the end of the file. Answering EBADF for a
// closed handle is what sends WithReopen to re-establish it.
plat::TSysResult TQDBDatabaseFile::InternalSeek(std::int64_t NewPosition) {
  if (!FHandle.IsOpen()) return plat::TSysResult(EBADF);
  if (NewPosition < 0) return plat::TSysResult(EINVAL);
  FPosition = NewPosition;
  return {};
}

// An ErrorCode of 0 stands for 30372. For a NewPosition of -1 both tries answer EINVAL, even on a
// sound handle, and the error is raised with FPosition unchanged.
void TQDBDatabaseFile::Seek(std::int64_t NewPosition, std::int32_t ErrorCode) {
  CheckOpened("Seek");
  if (WithReopen([&] { return InternalSeek(NewPosition); }).Ok()) return;
  throw EQDBException(ErrorCode != 0 ? ErrorCode : 30372,
                      "Cannot Set File Position to %d. FileName='%s'. FilePosition = %d, FileSize = %d",
                      {NewPosition, FFileName, FPosition, SizeForMessage()});
}

std::int64_t TQDBDatabaseFile::Position() {
  CheckOpened("GetPosition");
  // The position itself is in memory; this step makes a lost handle come back or be reported.
  // Reopening leaves FPosition alone, so it is still valid afterwards.
  const plat::TSysResult valid = WithReopen([&] { return plat::TSysResult(FHandle.IsOpen() ? 0 : EBADF); });
  if (!valid.Ok())
    throw EQDBException(30373, "Cannot Get File Position. FileName='%s' ErrorCode:%d. ErrorMessage: %s",
                        {FFileName, valid.ErrorCode(), valid.ErrorMessage()});
  return FPosition;
}

void TQDBDatabaseFile::SetPosition(std::int64_t NewPosition) {
  CheckOpened("SetPosition");
  Seek(NewPosition, 30372);
}

std::int64_t TQDBDatabaseFile::Size() {
  CheckOpened("GetSize");
  std::int64_t size = 0;
  const plat::TSysResult result = WithReopen([&] { return FHandle.GetSize(size); });
  if (!result.Ok())
    throw EQDBException(30371, "Cannot Get File Size for file: '%s'. ErrorCode:%d. ErrorMessage: %s",
                        {FFileName, result.ErrorCode(), result.ErrorMessage()});
  return size;
}

void TQDBDatabaseFile::SetSize(std::int64_t NewSize) {
  CheckOpened("SetSize");
  // The guard is asked while the file still has its old size; nothing has been changed if it
  // raises.
  if (FWriteGuard != nullptr) FWriteGuard->BeforeResize(NewSize);
  // Leaves the position at the new end of the file, and rejects a negative size with 30372 before
  // the system is asked to resize.
  Seek(NewSize, 30372);
  FSyncPending = true;
  const plat::TSysResult result = WithReopen([&] { return FHandle.SetSize(NewSize); });
  if (!result.Ok())
    throw EQDBSystemError(result.ErrorCode(), 30370, "Cannot Truncate File '%s' to %d bytes. ErrorCode:%d. ErrorMessage: %s",
                          {FFileName, NewSize, result.ErrorCode(), result.ErrorMessage()});
}

// Asks the handle directly, because Size() might reopen, wait and raise an error of its own in
// place of the one being reported.
std::int64_t TQDBDatabaseFile::SizeForMessage() {
  std::int64_t size = -1;
  return FHandle.GetSize(size).Ok() ? size : -1;
}

plat::TSysResult TQDBDatabaseFile::ReadAt(void* Buffer, std::int64_t Count, std::int64_t Position,
                                          std::int64_t& Done) {
  // Reset on every run, so a repeated read does not count bytes from the failed one.
  Done = 0;
  // Must return before the memset below, where a negative count would turn into a huge unsigned
  // length.
  if (Count < 0) return plat::TSysResult(EINVAL);
  plat::TSysResult result = InternalSeek(Position);
  if (result.Ok()) {
    result = FHandle.ReadAt(Buffer, Count, Position, Done);
    FPosition = Position + Done;
  }
  // Clears what the read did not fill, after a failure too, so no old buffer contents pass for
  // file data. With Count 4096 and 1000 bytes left in the file, Done is 1000, the position moves
  // by 1000 and bytes 1000 to 4095 become zero.
  std::memset(static_cast<char*>(Buffer) + Done, 0, static_cast<std::size_t>(Count - Done));
  return result;
}

bool TQDBDatabaseFile::ReadBuffer(void* Buffer, std::int64_t Count, std::int64_t Position) {
  CheckOpened("ReadBuffer");
  std::int64_t done = 0;
  return WithReopen([&] { return ReadAt(Buffer, Count, Position, done); }).Ok();
}

bool TQDBDatabaseFile::ReadWholeBuffer(void* Buffer, std::int64_t Count, std::int64_t Position) {
  CheckOpened("ReadBuffer");
  std::int64_t done = 0;
  // The count is compared after WithReopen, so a short read answers False at once; only a failed
  // read is repeated.
  return WithReopen([&] { return ReadAt(Buffer, Count, Position, done); }).Ok() && done == Count;
}

void TQDBDatabaseFile::ReadBuffer(void* Buffer, std::int64_t Count, std::int64_t Position, std::int32_t ErrorCode) {
  ReadAvailable(Buffer, Count, Position, ErrorCode);
}

std::int64_t TQDBDatabaseFile::ReadAvailable(void* Buffer, std::int64_t Count, std::int64_t Position,
                                             std::int32_t ErrorCode) {
  CheckOpened("ReadBuffer");
  std::int64_t done = 0;
  const plat::TSysResult result = WithReopen([&] { return ReadAt(Buffer, Count, Position, done); });
  if (!result.Ok())
    RaiseTransferError("Cannot Read from file: '%s' Position = %d, Count = %d, FilePosition = %d, FileSize = %d, "
                       "ErrorCode:%d. ErrorMessage: %s",
                       ErrorCode, Position, Count, result);
  return done;
}

void TQDBDatabaseFile::GuardWrite(std::int64_t Position, std::int64_t Count) {
  // Checked before the guard is called, so that it is not asked about a write to a closed file.
  CheckOpened("WriteBuffer");
  if (FWriteGuard != nullptr) FWriteGuard->BeforeWrite(Position, Count);
}

// Both tries write the whole range from the same Position, so bytes stored by a first try that
// broke off are overwritten with the same data. The guard must have been asked before, since
// nothing here asks it.
template <class Transfer>
void TQDBDatabaseFile::WriteThrough(std::int64_t Count, std::int64_t Position, std::int32_t ErrorCode,
                                    Transfer transfer) {
  // Needed besides the check in GuardWrite: RewriteBuffer with an empty Changed list arrives here
  // without having called that.
  CheckOpened("WriteBuffer");
  Seek(Position, ErrorCode);
  FSyncPending = true;  // also when the write fails part way
  const plat::TSysResult result = WithReopen([&] {
    // Declared inside the lambda so that a second try counts from 0.
    std::int64_t done = 0;
    plat::TSysResult written = InternalSeek(Position);
    if (!written.Ok()) return written;
    written = Count < 0 ? plat::TSysResult(EINVAL) : transfer(done);
    // Set on failure as well: a last try that reports 100 bytes stored at Position 8192 leaves
    // 8292, which the error message shows as FilePosition.
    FPosition = Position + done;
    return written;
  });
  if (!result.Ok())
    RaiseTransferError("Cannot Write to file: '%s' Position = %d, Count = %d, FilePosition = %d, FileSize = %d, "
                       "ErrorCode:%d. ErrorMessage: %s",
                       ErrorCode, Position, Count, result);
}

void TQDBDatabaseFile::WriteBuffer(const void* Buffer, std::int64_t Count, std::int64_t Position,
                                   std::int32_t ErrorCode) {
  GuardWrite(Position, Count);
  WriteThrough(Count, Position, ErrorCode,
               [&](std::int64_t& Done) { return FHandle.WriteAt(Buffer, Count, Position, Done); });
}

void TQDBDatabaseFile::RewriteBuffer(const void* Buffer, std::int64_t Count, std::int64_t Position,
                                     std::int32_t ErrorCode,
                                     const std::vector<std::pair<std::int64_t, std::int64_t>>& Changed) {
  // Every range is put to the guard before the first byte is written. Offsets count from the start
  // of the file, not of Buffer: for 4096 bytes at 4096 with Changed holding (4100, 8), the guard
  // hears of 8 bytes at 4100 while all 4096 are written.
  for (const auto& [offset, length] : Changed) GuardWrite(offset, length);
  WriteThrough(Count, Position, ErrorCode,
               [&](std::int64_t& Done) { return FHandle.WriteAt(Buffer, Count, Position, Done); });
}

void TQDBDatabaseFile::WriteBuffers(const struct iovec* Buffers, int Count, std::int64_t Position,
                                    std::int32_t ErrorCode) {
  // Count is the number of buffers here, whereas the guard and WriteThrough need bytes: lengths of
  // 40 and 4056 give 4096.
  std::int64_t total = 0;
  for (int i = 0; i < Count; ++i) total += std::int64_t(Buffers[i].iov_len);
  GuardWrite(Position, total);
  WriteThrough(total, Position, ErrorCode,
               [&](std::int64_t& Done) { return FHandle.WriteAt(Buffers, Count, Position, Done); });
}

// Reads and writes share this argument list, so both templates must keep its order: name,
// Position, Count, FilePosition, FileSize, code, message.
void TQDBDatabaseFile::RaiseTransferError(const char* Template, std::int32_t ErrorCode, std::int64_t Position,
                                          std::int64_t Count, const plat::TSysResult& Result) {
  throw EQDBSystemError(Result.ErrorCode(), ErrorCode, Template,
                        {FFileName, Position, Count, FPosition, SizeForMessage(), Result.ErrorCode(), Result.ErrorMessage()});
}

void TQDBDatabaseFile::FlushFileBuffers() {
  CheckOpened("FlushFileBuffers");
  // An unplaced file's commits only start writing their pages out, so that the disk
  // works while the copy goes on and the one sync before its rename finds little left
  // to wait for. A failure is that sync's to report.
  if (TQDBUnplacedFile::IsUnplaced(FFileName)) {
    (void)FHandle.StartWriteBack();
    // FSyncPending stays set, since starting the write-back does not prove that anything reached
    // the disk.
    return;
  }
  const plat::TSysResult result = FHandle.Flush();
  if (!result.Ok())
    throw EQDBSystemError(result.ErrorCode(), 30379, "Cannot flush file buffers for file: '%s'. ErrorCode:%d. ErrorMessage: %s",
                          {FFileName, result.ErrorCode(), result.ErrorMessage()});
  // Reached only after a successful flush; a failed one raises above and leaves the sync pending.
  FSyncPending = false;
}

// Works by file name and not through FHandle, and leaves FSyncPending alone: a synced folder entry
// says nothing about the file's data.
void TQDBDatabaseFile::FlushFolder() {
  CheckOpened("FlushFolder");
  if (TQDBUnplacedFile::IsUnplaced(FFileName)) return;
  const plat::TSysResult result = plat::SyncFolderOf(FFileName);
  if (!result.Ok())
    throw EQDBSystemError(result.ErrorCode(), 30379, "Cannot flush file buffers for file: '%s'. ErrorCode:%d. ErrorMessage: %s",
                          {FFileName, result.ErrorCode(), result.ErrorMessage()});
}

// Contention also takes the second try: when another handle holds the range, the size query finds
// this handle sound and the call is repeated at once, without a pause. After a real loss the old
// locks are back before that try, so an unlock finds its range again.
bool TQDBDatabaseFile::ChangeLock(plat::TSysResult (plat::TFileHandle::*Call)(std::int64_t, std::int64_t),
                                  std::int64_t Offset, std::int32_t Count) {
  const auto attempt = [&] {
    const plat::TSysResult result = (FHandle.*Call)(Offset, Count);
    if (IsCriticalFileError(result.ErrorCode())) FWasCriticalError = true;
    return result.Ok();
  };
  if (attempt()) return true;
  if (!ReopenDatabaseFile()) return false;
  // The handle is sound again, so the mark is cleared; the second attempt sets it anew if it meets
  // another critical error.
  FWasCriticalError = false;
  return attempt();
}

bool TQDBDatabaseFile::LockByte(std::int64_t Offset, std::int32_t Count) {
  CheckOpened("LockByte");
  return ChangeLock(&plat::TFileHandle::LockRange, Offset, Count);
}

bool TQDBDatabaseFile::UnlockByte(std::int64_t Offset, std::int32_t Count) {
  CheckOpened("UnlockByte");
  if (ChangeLock(&plat::TFileHandle::UnlockRange, Offset, Count)) return true;
  // A lost handle took the lock with it; the holder gave it up, so the handle that
  // replaces the lost one does not take it again.
  std::erase(FLocksToRetake, plat::TByteRange{Offset, Count});
  return false;
}

bool TQDBDatabaseFile::IsByteLocked(std::int64_t Offset) {
  CheckOpened("IsByteLocked");
  bool locked = false;
  const plat::TSysResult result = WithReopen([&] { return FHandle.IsRangeLocked(Offset, 1, locked); });
  return !result.Ok() || locked;
}

bool TQDBDatabaseFile::IsRegionLocked(std::int64_t Offset, std::int32_t Count) {
  CheckOpened("IsRegionLocked");
  // An empty range contains no byte that could be locked, so the system is not asked.
  if (Count <= 0) return false;
  bool locked = false;
  const plat::TSysResult result = WithReopen([&] { return FHandle.IsRangeLocked(Offset, Count, locked); });
  return !result.Ok() || locked;
}

// Tries offset 0 first, then scans the file window by window and takes the first match that
// IsDBHeaderStart accepts. The reads bypass WithReopen, but Size() does not, and it raises 30371
// if the size cannot be had.
bool TQDBDatabaseFile::FindSignature(std::int64_t& Offset) {
  TPositionKeeper keeper(FPosition);
  TQDBMemoryBlock window(kSearchWindowSize);
  std::uint8_t* bytes = window.Data();
  std::int64_t done = 0;
  if (ReadAt(bytes, kFirstHeaderReadSize, 0, done).Ok() && IsDBHeaderStart(bytes, done)) {
    Offset = 0;
    return true;
  }
  const std::int64_t size = Size();
  for (std::int64_t start = 0; start < size; start += kSearchWindowStep) {
    // A window that cannot be read is passed over, and the search goes on with the next.
    if (!ReadAt(bytes, kSearchWindowSize, start, done).Ok()) continue;
    for (std::int64_t e = 0; e + kSignatureSize <= done; ++e) {
      // A signature too close to the end of the file for a whole header after it is no match.
      if (std::memcmp(bytes + e, kDBSignature, kSignatureSize) != 0 || start + e + kDBHeaderSize > size) continue;
      // The size field may lie past this window's bytes; it is read from the file then.
      std::uint8_t header[kSignatureSize + 2];
      std::int64_t got = 0;
      // If the signature fills the last bytes of a full window, e + sizeof header is 10002 against
      // a done of 10000, so the two bytes after it must come from the file. That read uses its own
      // buffer and count, because the scan of this window continues if the candidate is rejected.
      const bool whole = e + std::int64_t(sizeof header) <= done;
      if (whole ? IsDBHeaderStart(bytes + e, done - e)
                : ReadAt(header, sizeof header, start + e, got).Ok() && IsDBHeaderStart(header, got)) {
        Offset = start + e;
        return true;
      }
    }
  }
  return false;
}

void TQDBDatabaseFile::DeleteFile(const std::string& FileName) {
  CheckClosed("DeleteFile");
  const plat::TSysResult deleted = DeleteUnlessInUse(FileName);
  if (!deleted.Ok())
    throw EQDBException(30362, "Cannot delete file: '%s' Error code: %d. ErrorMessage: %s",
                        {FileName, deleted.ErrorCode(), deleted.ErrorMessage()});
}

// Uses neither the handle nor the open state, and leaves FFileName as it was. On POSIX systems an
// existing file of the new name is replaced.
void TQDBDatabaseFile::RenameFile(const std::string& OldFileName, const std::string& NewFileName) {
  if (plat::FileSystemCalls().Rename(OldFileName.c_str(), NewFileName.c_str()) == 0) return;
  const plat::TSysResult failed(errno);
  throw EQDBException(30378, "Cannot rename file: '%s' to '%s' Error code: %d. ErrorMessage: %s",
                      {OldFileName, NewFileName, failed.ErrorCode(), failed.ErrorMessage()});
}

}  // namespace qdb
