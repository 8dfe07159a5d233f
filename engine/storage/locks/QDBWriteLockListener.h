#pragma once
// TQDBWriteLockListener: told by the lock manager about each attempt at a table lock
// that a shared read keeps out (ltRW and ltX), so that reads holding ltS on the table
// across calls can make way for the writer, and about each refused request of a
// session, so that the session's own reads held across calls do not keep out, while it
// waits, a session it waits for (a commit's ltRW waited for by the holder of the
// ltXIRW this session wants). Its calls run inside the manager's critical section and
// must neither wait for another lock nor raise.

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
  // A table or record lock the session asked for was refused: it pauses before trying
  // again, or gives up.
  virtual void SessionRefused(std::int32_t SessionID) noexcept = 0;
};

}  // namespace qdb
