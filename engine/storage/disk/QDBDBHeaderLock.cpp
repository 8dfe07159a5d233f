/*
 * Ties one hold of the header lock to a scope: the constructor takes it or throws, the destructor
 * gives it back.
 */
#include "engine/storage/disk/QDBDBHeaderLock.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/file/RetryCall.h"

namespace qdb {

TQDBDBHeaderLock::TQDBDBHeaderLock(TQDBDiskPageManager& Manager, std::int32_t ErrorCode, TWait Wait)
    : FManager(Manager) {
  const bool locked = Wait == TWait::Once
                          ? Manager.LockDBHeader()
                          : RetryCall(kFileLockTryCount, kFileLockDelayMS, [&] { return Manager.LockDBHeader(); });
  // Throwing from the constructor keeps the destructor from running, so a lock not taken is not
  // released.
  if (!locked) throw EQDBException(ErrorCode, "Database is locked");
}

TQDBDBHeaderLock::~TQDBDBHeaderLock() {
  // An exception leaving a destructor would end the process.
  try {
    (void)FManager.UnlockDBHeader();
  } catch (...) {
    // The file was closed under the lock; closing released it.
  }
}

}  // namespace qdb
