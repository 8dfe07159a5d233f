#pragma once
// TQDBPagesCacheValidity: what the disk page manager asks, on a file shared between
// processes, before it uses a cached page without comparing it with the file.
//
// A session that works with a table under a lock that keeps other processes from
// changing it, and that has loaded the table's current state under that lock, may use
// every cached page it stamped under that same table and state. The tracking of table
// locks and loads answers here.

#include <cstdint>

namespace qdb {

class TQDBPagesCacheValidity {
public:
  virtual ~TQDBPagesCacheValidity() = default;

  // True, with the table and the state the session loaded it at (and, when asked for,
  // the generation of that state in this process), while the session works with a table
  // under such a lock; False when it has no such work now.
  virtual bool GetWorkTableState(std::int32_t SessionID, std::int32_t& TableID, std::int32_t& TableState,
                                 std::uint64_t* Generation = nullptr) = 0;
};

}  // namespace qdb
