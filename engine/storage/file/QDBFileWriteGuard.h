#pragma once
// TQDBFileWriteGuard: what a database file asks before it changes bytes that may hold
// data. While a guard is set, every write and every change of size waits until the
// guard has made the bytes it replaces recoverable (the rollback journal of a commit).

#include <cstdint>

namespace qdb {

class TQDBFileWriteGuard {
public:
  virtual ~TQDBFileWriteGuard() = default;
  // Before Count bytes at Position are overwritten.
  virtual void BeforeWrite(std::int64_t Position, std::int64_t Count) = 0;
  // Before the file is cut or grown to NewSize bytes.
  virtual void BeforeResize(std::int64_t NewSize) = 0;
};

}  // namespace qdb
