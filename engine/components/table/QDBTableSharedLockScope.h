#pragma once
// TQDBTable::TSharedLockScope: the shared table lock held while the table repositions
// after a key search or a range change, so that no other session changes the table
// between the search and the re-reading. When it cannot be had in 900 attempts 100 ms
// apart the repositioning runs without it; nothing is raised.

#include "engine/components/table/QDBTable.h"

namespace qdb {

class TQDBTable::TSharedLockScope {
public:
  explicit TSharedLockScope(TQDBCursor& Cursor) : FCursor(Cursor) {
    try {
      FLocked = Cursor.LockTable(ltS, kTries, kDelayMs, true);
    } catch (...) {
      FLocked = false;  // repositioning without the lock, as when it is refused
    }
  }
  ~TSharedLockScope() {
    if (!FLocked) return;
    try {
      FCursor.UnlockTable(ltS, false);
    } catch (...) {
      // A lock the session cannot give back goes with its connection.
    }
  }
  TSharedLockScope(const TSharedLockScope&) = delete;
  TSharedLockScope& operator=(const TSharedLockScope&) = delete;

private:
  static constexpr std::int32_t kTries = 900;
  static constexpr std::int32_t kDelayMs = 100;

  TQDBCursor& FCursor;
  bool FLocked = false;
};

}  // namespace qdb
