#pragma once
// TQDBDatabaseFile: the one system handle of an open database file. Every byte the
// disk engine reads from or writes to a database file passes through it: positioned
// reads and writes, the size, flushing, the byte locks that serve as mutexes between
// processes, the recovery of a handle that the system has lost (a vanished network
// share), and the search for the file signature when the database does not start at
// byte 0. It knows nothing of pages or records; its user hands it file offsets.
//
// Failures of reads, writes, sizing and locks are retried once: when a call fails and
// the handle can be re-established (ReopenDatabaseFile), the call is made once more
// before the failure is reported. A flush is never tried again: a failed fdatasync has
// already reported, and may have dropped, the written data it could not store, so a
// second call would answer success for data that never reached the disk.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/storage/file/QDBFileWriteGuard.h"
#include "platform/os/ByteLockTable.h"
#include "platform/os/FileHandle.h"
#include "platform/os/SysResult.h"

namespace qdb {

// Whether a system error means that the handle or the medium has failed, rather than
// that a resource is busy: a bad handle, an I/O fault, a stale or unreachable network
// file. Lock contention (EAGAIN, EACCES) never counts.
bool IsCriticalFileError(int ErrorCode);

class TQDBDatabaseFile {
public:
  TQDBDatabaseFile() = default;
  TQDBDatabaseFile(const TQDBDatabaseFile&) = delete;
  TQDBDatabaseFile& operator=(const TQDBDatabaseFile&) = delete;
  // Closes the file when open; a failure of that close is not reported.
  ~TQDBDatabaseFile();

  // Creates a new, empty file, read-write and exclusive, and keeps it open. A file of
  // that name is replaced, also a read-only one, unless another handle has it open.
  void CreateAndOpenFile(const std::string& FileName);
  void OpenFile(const std::string& FileName, TQDBAccessMode AccessMode, TQDBShareMode ShareMode);
  // The file is closed afterwards also when the system reports a failure (30365).
  void CloseFile();
  // Re-establishes a handle that the system no longer accepts: reopens the file with
  // the same name and modes and takes again every byte lock the handle held, but for
  // those unlocked since it was lost. True when the handle is sound afterwards, also
  // when it needed no reopening.
  bool ReopenDatabaseFile();

  // Reads Count bytes at Position or raises ErrorCode. A read that reaches the end of
  // the file succeeds; the bytes past the end read as zero.
  void ReadBuffer(void* Buffer, std::int64_t Count, std::int64_t Position, std::int32_t ErrorCode);
  // The same read, answering False instead of raising.
  bool ReadBuffer(void* Buffer, std::int64_t Count, std::int64_t Position);
  // Reads all of Count bytes at Position: False also when the file ends before them.
  bool ReadWholeBuffer(void* Buffer, std::int64_t Count, std::int64_t Position);
  // Reads Count bytes at Position or raises ErrorCode, answering how many the file
  // held; those past its end read as zero.
  std::int64_t ReadAvailable(void* Buffer, std::int64_t Count, std::int64_t Position, std::int32_t ErrorCode);
  // Writes every one of Count bytes at Position or raises ErrorCode.
  void WriteBuffer(const void* Buffer, std::int64_t Count, std::int64_t Position, std::int32_t ErrorCode);
  // Writes the buffers one after the other from Position, in one system call where the
  // system takes them all, or raises ErrorCode: the guard is asked once, for them all.
  void WriteBuffers(const struct iovec* Buffers, int Count, std::int64_t Position, std::int32_t ErrorCode);
  // Writes Count bytes at Position, of which only the ranges Changed (offset and length
  // each) differ from what the file holds: the guard is asked for those alone, and the
  // other bytes go back as they are.
  void RewriteBuffer(const void* Buffer, std::int64_t Count, std::int64_t Position, std::int32_t ErrorCode,
                     const std::vector<std::pair<std::int64_t, std::int64_t>>& Changed);
  // While Guard is set (nil: none), it is asked before every write and change of size.
  void SetWriteGuard(TQDBFileWriteGuard* Guard) { FWriteGuard = Guard; }
  // Brings the written data to the disk, one try (30379 on failure).
  void FlushFileBuffers();
  // Whether a sync may still have something to bring to the disk: this object wrote or
  // resized the file since its last sync that succeeded, or opened it since.
  bool SyncPending() const { return FSyncPending; }
  // Brings the file's entry in its folder to the disk, so that a new file keeps its
  // name after a power cut (30379 on failure).
  void FlushFolder();
  // Neither syncs a file not yet in its place (TQDBUnplacedFile): it is synced whole
  // before it is put there, and FlushFileBuffers only starts writing its data out.

  // Byte locks, exclusive between handles and processes: False when another handle
  // holds a byte of the range, when this one already does (LockByte) or does not hold
  // exactly this range (UnlockByte), or when the system fails.
  bool LockByte(std::int64_t Offset, std::int32_t Count);
  bool UnlockByte(std::int64_t Offset, std::int32_t Count);
  // Whether any handle, this one included, holds the byte or a byte of the range; the
  // answer is True when the system cannot tell. Nothing is locked to find out.
  bool IsByteLocked(std::int64_t Offset);
  bool IsRegionLocked(std::int64_t Offset, std::int32_t Count);

  // Finds the database header inside the file: True with its offset, or False. The
  // position is the same afterwards.
  bool FindSignature(std::int64_t& Offset);

  // Deletes the named file while this object is closed (30362 on failure).
  void DeleteFile(const std::string& FileName);
  // Renames a file (30378 on failure).
  void RenameFile(const std::string& OldFileName, const std::string& NewFileName);

  const std::string& FileName() const { return FFileName; }
  bool IsOpened() const { return FIsOpened; }
  TQDBAccessMode AccessMode() const { return FAccessMode; }
  TQDBShareMode ShareMode() const { return FShareMode; }
  // A failed lock call met a critical system error since the handle was last found
  // sound.
  bool WasCriticalError() const { return FWasCriticalError; }

  std::int64_t Size();
  void SetSize(std::int64_t NewSize);
  // The file position: where the last read or write ended.
  std::int64_t Position();
  void SetPosition(std::int64_t NewPosition);

private:
  void CheckOpened(const char* OperationName) const;
  void CheckClosed(const char* OperationName) const;
  plat::TSysResult OpenHandle();
  plat::TSysResult RetakeLocks(const std::vector<plat::TByteRange>& Ranges);

  // Runs Attempt, and once more when it failed and the handle can be re-established.
  template <class Attempt>
  plat::TSysResult WithReopen(Attempt attempt);
  // Writes Count bytes at Position through Transfer(Done); the guard was asked before.
  template <class Transfer>
  void WriteThrough(std::int64_t Count, std::int64_t Position, std::int32_t ErrorCode, Transfer transfer);
  // Asks the guard, if one is set, before Count bytes at Position are overwritten.
  void GuardWrite(std::int64_t Position, std::int64_t Count);
  plat::TSysResult InternalSeek(std::int64_t NewPosition);
  void Seek(std::int64_t NewPosition, std::int32_t ErrorCode);
  // Reads at Position; Done receives the bytes that were in the file.
  plat::TSysResult ReadAt(void* Buffer, std::int64_t Count, std::int64_t Position, std::int64_t& Done);
  bool ChangeLock(plat::TSysResult (plat::TFileHandle::*Call)(std::int64_t, std::int64_t), std::int64_t Offset,
                  std::int32_t Count);
  // The size for an error message; -1 when the system cannot tell it either.
  std::int64_t SizeForMessage();
  [[noreturn]] void RaiseTransferError(const char* Template, std::int32_t ErrorCode, std::int64_t Position,
                                       std::int64_t Count, const plat::TSysResult& Result);

  std::string FFileName;
  TQDBAccessMode FAccessMode = amReadWrite;
  TQDBShareMode FShareMode = smExclusive;
  plat::TFileHandle FHandle;
  bool FIsOpened = false;
  bool FWasCriticalError = false;
  TQDBFileWriteGuard* FWriteGuard = nullptr;
  bool FSyncPending = true;
  std::int64_t FPosition = 0;
  // The byte locks of a handle that was lost and not yet re-established.
  std::vector<plat::TByteRange> FLocksToRetake;
};

}  // namespace qdb
