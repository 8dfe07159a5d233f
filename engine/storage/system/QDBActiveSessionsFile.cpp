/*
 * Hands out session numbers by locking bytes of an internal file: the number a connection gets is
 * the position of the byte it holds. Connecting, disconnecting and counting each run as a callback
 * between taking and releasing the file's mutex, so that a scan of the bytes and the lock that
 * follows act as one step. These operations need OpenFile first, and raise 20156 on a closed file.
 */
#include "engine/storage/system/QDBActiveSessionsFile.h"

#include <algorithm>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/file/RetryCall.h"

namespace qdb {

TQDBActiveSessionsFile::TQDBActiveSessionsFile(TQDBDiskPageManager& PageManager) : LPageManager(PageManager) {}

TQDBActiveSessionsFile::~TQDBActiveSessionsFile() = default;

std::int32_t TQDBActiveSessionsFile::StartPageNo() const { return FHandle ? FHandle->StartPageNo() : -1; }

std::int32_t TQDBActiveSessionsFile::CreateFile(std::int32_t aMaxSessionCount) {
  TQDBInternalDBDirectAccessFile file(LPageManager, ptActiveSessionList);
  file.CreateFile(aMaxSessionCount);
  return file.StartPageNo();
}

void TQDBActiveSessionsFile::OpenFile(std::int32_t aStartPageNo) {
  auto file = std::make_unique<TQDBInternalDBDirectAccessFile>(LPageManager, ptActiveSessionList);
  file->OpenFile(aStartPageNo);
  // The members change only once the open and the size read have succeeded, so a failure leaves
  // the earlier handle and count in place.
  FMaxSessionCount = SessionByteCount(*file);
  FHandle = std::move(file);
}

void TQDBActiveSessionsFile::CloseFile() {
  FHandle.reset();
  FMaxSessionCount = 0;
}

TQDBInternalDBDirectAccessFile& TQDBActiveSessionsFile::Handle(const char* OperationName) const {
  if (!FHandle)
    throw EQDBException(20156, "Cannot perform this operation (%s) on closed internal file", {OperationName});
  return *FHandle;
}

std::int32_t TQDBActiveSessionsFile::SessionByteCount(TQDBInternalDBDirectAccessFile& File) {
  // The usable size of a one-page file is its whole data part, so the stored size sets the limit
  // there: 100 stored with 4000 usable gives 100. A negative stored size gives 0.
  return std::max(std::min(File.GetSize(), File.FileSize()), 0);
}

void TQDBActiveSessionsFile::UnderMutex(const char* OperationName, std::int32_t ErrorCode,
                                        const std::function<void(TQDBInternalDBDirectAccessFile&)>& Work) {
  TQDBInternalDBDirectAccessFile& file = Handle(OperationName);
  if (!RetryCall(kFileLockTryCount, kFileLockDelayMS, [&] { return file.LockFile(); }))
    throw EQDBException(ErrorCode, "Cannot lock sessions file");
  try {
    Work(file);
  } catch (...) {
    // The result is ignored here so that the exception from Work is the one that reaches the
    // caller.
    file.UnlockFile();
    throw;
  }
  if (!file.UnlockFile()) throw EQDBException(ErrorCode, "Cannot unlock sessions file");
}

std::int32_t TQDBActiveSessionsFile::MultiUserConnect(const std::function<bool(std::int32_t)>& UsedHere,
                                                     const std::function<void()>& WhenAlone) {
  if (!LPageManager.MultiUser()) return 0;
  std::int32_t sessionID = -1;
  UnderMutex("MultiUserConnect", 20093, [&](TQDBInternalDBDirectAccessFile& File) {
    const std::int32_t count = SessionByteCount(File);
    // UsedHere is asked before the lock is tried: locking a byte this process already holds could
    // succeed and give two connections one number.
    for (std::int32_t byte = 0; byte < count && sessionID < 0; ++byte)
      if (!UsedHere(byte) && File.LockByte(byte)) sessionID = byte;
    if (sessionID < 0 || !WhenAlone) return;
    // Looks on both sides of the byte just taken, which would itself count as locked: with 10
    // bytes and number 3, bytes 0 to 2 and then the 6 bytes from byte 4.
    if (!File.IsRegionLocked(0, sessionID) && !File.IsRegionLocked(sessionID + 1, count - sessionID - 1)) WhenAlone();
  });
  if (sessionID < 0)
    throw EQDBException(20094,
                        "Cannot connect session. Maximum connections quantity exceeded or database is open in "
                        "single-user mode");
  return sessionID;
}

void TQDBActiveSessionsFile::MultiUserDisconnect(std::int32_t SessionID) {
  if (!LPageManager.MultiUser()) return;
  UnderMutex("MultiUserDisconnect", 20096, [&](TQDBInternalDBDirectAccessFile& File) {
    // Thrown inside the callback, so the mutex is released on the way out and the caller sees
    // 20095, not 20096.
    if (!File.UnlockByte(SessionID)) throw EQDBException(20095, "Cannot disconnect session");
  });
}

bool TQDBActiveSessionsFile::SingleUserConnect() {
  bool connected = false;
  UnderMutex("SingleUserConnect", 20240, [&](TQDBInternalDBDirectAccessFile& File) {
    const std::int32_t count = SessionByteCount(File);
    // The check comes first because LockRegion alone could succeed over bytes held by this
    // process's own connections.
    connected = !File.IsRegionLocked(0, count) && File.LockRegion(0, count);
  });
  return connected;
}

void TQDBActiveSessionsFile::SingleUserDisconnect() {
  UnderMutex("SingleUserDisconnect", 20241, [&](TQDBInternalDBDirectAccessFile& File) {
    File.UnlockRegion(0, SessionByteCount(File));
  });
}

std::int32_t TQDBActiveSessionsFile::GetDBFileConnectionsCount() {
  std::int32_t connections = 0;
  UnderMutex("GetDBFileConnectionsCount", 30484, [&](TQDBInternalDBDirectAccessFile& File) {
    const std::int32_t count = SessionByteCount(File);
    for (std::int32_t byte = 0; byte < count; ++byte)
      if (File.IsByteLocked(byte)) ++connections;
  });
  return connections;
}

}  // namespace qdb
