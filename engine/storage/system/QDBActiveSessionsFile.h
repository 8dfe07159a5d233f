#pragma once
// TQDBActiveSessionsFile: one lock byte per connection of a database file, in a direct
// internal file of type ptActiveSessionList. A multi-user connection holds the byte of
// its session number; a single-user connection holds them all, which keeps every other
// connection out. Every operation but the multi-user pair in single-user mode runs
// under the file's mutex (its first page byte), taken with the counted retries of
// byte locks: without it the operation fails with its own code and changes nothing.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/storage/system/QDBInternalDBDirectAccessFile.h"

namespace qdb {

class TQDBActiveSessionsFile {
public:
  explicit TQDBActiveSessionsFile(TQDBDiskPageManager& PageManager);
  ~TQDBActiveSessionsFile();

  // -1 while closed.
  std::int32_t StartPageNo() const;
  std::int32_t MaxSessionCount() const { return FMaxSessionCount; }

  // Creates a file of aMaxSessionCount bytes through the system session; answers its
  // start page and leaves it closed.
  std::int32_t CreateFile(std::int32_t aMaxSessionCount);
  void OpenFile(std::int32_t aStartPageNo);
  void CloseFile();

  // The lowest free session number, its byte kept locked until the session
  // disconnects; 0 at once in single-user mode. 20094 when every byte is taken.
  // UsedHere names the numbers of this process's own connections: a byte lock of the
  // process does not keep out another of its own. WhenAlone, when given, runs with the
  // byte taken and under the mutex when no other connection holds a byte: no other
  // can come until it returns.
  std::int32_t MultiUserConnect(const std::function<bool(std::int32_t)>& UsedHere = [](std::int32_t) { return false; },
                                const std::function<void()>& WhenAlone = {});
  // 20095 when the byte cannot be unlocked.
  void MultiUserDisconnect(std::int32_t SessionID);
  // Takes every byte when none is taken, one lock per page of the file; a claim that
  // misses a byte gives back what it took and answers False.
  bool SingleUserConnect();
  void SingleUserDisconnect();
  // The bytes locked, by this process too.
  std::int32_t GetDBFileConnectionsCount();

private:
  TQDBInternalDBDirectAccessFile& Handle(const char* OperationName) const;
  // The session bytes now: the stored size, within the usable size.
  std::int32_t SessionByteCount(TQDBInternalDBDirectAccessFile& File);
  // Runs Work under the file's mutex; ErrorCode when the mutex cannot be taken or
  // given back.
  void UnderMutex(const char* OperationName, std::int32_t ErrorCode,
                  const std::function<void(TQDBInternalDBDirectAccessFile&)>& Work);

  TQDBDiskPageManager& LPageManager;
  std::unique_ptr<TQDBInternalDBDirectAccessFile> FHandle;
  std::int32_t FMaxSessionCount = 0;
};

}  // namespace qdb
