#pragma once
// TQDBCopyLosses: what a copy under IgnoreErrors could not carry over, counted for the
// repair's account of each table: the records it left out and the BLOB values it could
// not read (copied as Null).

#include <cstdint>

namespace qdb {

struct TQDBCopyLosses {
  std::int64_t Records = 0;
  std::int64_t BLOBValues = 0;

  bool Any() const { return Records > 0 || BLOBValues > 0; }
};

}  // namespace qdb
