/*
 * Retries locking a whole operator tree, undoing a partly successful attempt before waiting.
 */
#include "engine/sql/algebra/SharedLockAttempts.h"

#include <cstdint>

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/operators/QDBAO.h"
#include "platform/os/Clock.h"

namespace qdb {

namespace {

constexpr int kLockAttempts = 900;
constexpr std::uint32_t kLockPauseMs = 100;

}  // namespace

bool TakeSharedLocks(TQDBAO& Root) {
  for (int attempt = 1; attempt <= kLockAttempts; ++attempt) {
    if (Root.LockTables()) return true;
    if (!Root.UnlockTables()) throw EQDBException(20226, "Cannot unlock table");
    // No pause follows the last attempt, so 900 attempts wait 899 times, about 90 seconds in all.
    if (attempt < kLockAttempts) plat::Clock().Sleep(kLockPauseMs);
  }
  return false;
}

}  // namespace qdb
