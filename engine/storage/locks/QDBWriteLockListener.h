#pragma once
// TQDBWriteLockListener: told by the lock manager about each attempt at a table lock
// that a shared read keeps out (ltRW and ltX), so that reads holding ltS on the table
// across calls can make way for the writer. Its calls run inside the manager's
// critical section and must neither wait for another lock nor raise.

#include <cstdint>

namespace qdb {

class TQDBWriteLockListener {
public:
  virtual ~TQDBWriteLockListener() = default;
  // Before each attempt on the table (its locks file's first page).
  virtual void BeforeWriteAttempt(std::int32_t Table) noexcept = 0;
  // The attempt was refused: the session will try again or give up.
  virtual void WriteRefused(std::int32_t SessionID, std::int32_t Table) noexcept = 0;
  // The lock was granted.
  virtual void WriteGranted(std::int32_t SessionID, std::int32_t Table) noexcept = 0;
};

}  // namespace qdb
