#pragma once
// TQDBTableLocksFile: the lock bytes and record slots of one table, shared by every
// process, in a direct internal file of type ptTableLocks of 12 x N bytes for N
// sessions: six lock bytes per session (one per table lock type, the last one also
// the session's record lock), then a 6-byte slot per session for the record it locked
// last. This class creates, opens, closes and deletes the file; its whole-file lock is
// the file's mutex.

#include <cstdint>
#include <memory>

#include "engine/storage/system/QDBInternalDBDirectAccessFile.h"

namespace qdb {

constexpr std::int32_t kTableLocksBytesPerSession = 12;

class TQDBTableLocksFile {
public:
  explicit TQDBTableLocksFile(TQDBDiskPageManager& PageManager);
  ~TQDBTableLocksFile();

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

private:
  TQDBInternalDBDirectAccessFile& Handle(const char* OperationName) const;

  TQDBDiskPageManager& LPageManager;
  std::unique_ptr<TQDBInternalDBDirectAccessFile> FHandle;
  std::int32_t FMaxSessionCount = 0;
};

}  // namespace qdb
