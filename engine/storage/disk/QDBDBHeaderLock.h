#pragma once
// TQDBDBHeaderLock: holds the header lock of a database file for one scope. The lock
// serialises, between processes, the file header, the free-space maps and commits; it
// nests within one page manager, so an allocation inside a commit takes it again.

#include <cstdint>

namespace qdb {

class TQDBDiskPageManager;

class TQDBDBHeaderLock {
public:
  enum class TWait { Retry, Once };

  // Takes the lock, waiting with the counted retries of file byte locks unless Once,
  // or raises ErrorCode with "Database is locked".
  TQDBDBHeaderLock(TQDBDiskPageManager& Manager, std::int32_t ErrorCode, TWait Wait = TWait::Retry);
  TQDBDBHeaderLock(const TQDBDBHeaderLock&) = delete;
  TQDBDBHeaderLock& operator=(const TQDBDBHeaderLock&) = delete;
  // Releases the lock; a failure to release is not reported.
  ~TQDBDBHeaderLock();

private:
  TQDBDiskPageManager& FManager;
};

}  // namespace qdb
