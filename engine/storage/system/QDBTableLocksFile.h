#pragma once
// TQDBTableLocksFile: the lock bytes and record slots of one table, shared by every
// process, in a direct internal file of type ptTableLocks of 12 x N bytes for N
// sessions: six lock bytes per session (one per table lock type, the last one also
// the session's record lock), then a 6-byte slot per session for the record it locked
// last. This class creates, opens, closes and deletes the file, and takes and tests
// single bytes; the file's mutex (LockFile) makes a test and a take atomic between
// processes, and the lock manager holds it around each one. ltX has no byte: it is held
// by keeping the mutex.
//
// Each byte operation on a closed file raises "Nil pointer occured" with its own code
// (10489 to 10494), and refuses with 20200 a session number outside 0 to N - 1, whose
// bytes would be another session's or a record slot.

#include <cstdint>
#include <memory>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/storage/file/QDBPageItemID.h"
#include "engine/storage/system/QDBInternalDBDirectAccessFile.h"

namespace qdb {

constexpr std::int32_t kTableLocksBytesPerSession = 12;
// The writers' announcement byte, as an offset in the file's start page: a byte of its
// page header, where neither the mutex (the first byte) nor any session's lock byte or
// record slot (the content, after the header) lies. A writer that is refused ltRW or
// ltX holds it locked while it waits, so that reads keeping ltS across calls make way.
constexpr std::uint16_t kWriterAnnouncementByte = 1;

class TQDBTableLocksFile {
public:
  explicit TQDBTableLocksFile(TQDBDiskPageManager& PageManager);
  ~TQDBTableLocksFile();

  TQDBDiskPageManager& PageManager() const { return LPageManager; }
  std::int32_t MaxSessionCount() const { return FMaxSessionCount; }
  // 10483 while closed.
  std::int32_t StartPageNo() const;

  // Creates a file for aMaxSessionCount sessions through the system session and keeps
  // it open; answers its start page.
  std::int32_t CreateFile(std::int32_t aMaxSessionCount);
  // Releases the open file's pages with the system session's commit.
  void DeleteFile();
  void OpenFile(std::int32_t aStartPageNo);
  void CloseFile();

  bool LockFile();
  bool UnlockFile();

  // The session's byte of the kind; False for ltX, which has none.
  bool LockTable(std::int32_t SessionID, TQDBLockType LockType);
  bool UnlockTable(std::int32_t SessionID, TQDBLockType LockType);
  // Whether a session other than SessionID holds the kind's byte; False for ltX.
  bool IsTableLockedByAnyOtherSession(std::int32_t SessionID, TQDBLockType LockType);
  // Whether the request is compatible with every kind other sessions hold; the bytes of
  // a kind are tested only when the matrix does not already allow the request beside
  // it. Another session's ltX is not seen here: its mutex keeps the caller out.
  bool IsTableLockAllowed(std::int32_t SessionID, TQDBLockType LockType, bool AllowXIRWAfterSIRW);
  // The session's record-lock byte (its ltU byte), RecordID written into its slot once
  // the byte is taken.
  bool LockRecord(std::int32_t SessionID, TQDBPageItemID RecordID);
  // The byte only; the slot keeps its content, which means nothing without the byte.
  bool UnlockRecord(std::int32_t SessionID, TQDBPageItemID RecordID);
  // Whether another session holds its record-lock byte with RecordID in its slot.
  bool IsRecordLockedByAnyOtherSession(std::int32_t SessionID, TQDBPageItemID RecordID);

private:
  TQDBInternalDBDirectAccessFile& Handle(const char* OperationName) const;
  // The open file for a byte operation: ErrorCode while closed, 20200 for a session
  // number outside the file.
  TQDBInternalDBDirectAccessFile& SessionHandle(std::int32_t ErrorCode, std::int32_t SessionID) const;
  std::int32_t GetTableLockByteNo(std::int32_t SessionID, TQDBLockType LockType) const;
  std::int32_t GetRecordLockByteNo(std::int32_t SessionID) const;
  std::int32_t GetRecordIDPosition(std::int32_t SessionID) const;
  // Whether a session other than SessionID holds its byte in the row of N bytes from
  // RowStart.
  bool IsRowLockedByOtherSession(TQDBInternalDBDirectAccessFile& File, std::int32_t RowStart,
                                 std::int32_t SessionID);

  TQDBDiskPageManager& LPageManager;
  std::unique_ptr<TQDBInternalDBDirectAccessFile> FHandle;
  std::int32_t FMaxSessionCount = 0;
};

}  // namespace qdb
