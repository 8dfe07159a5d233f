#pragma once
// The table the lock tests count on: a unique ID, a name (not null) under a text index
// and a counter of hits, with records 1, 2 and 3 at 0 hits to start with.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/disktables/QDBDiskDatabaseData.h"
#include "engine/storage/locks/QDBDatabaseTableLockManager.h"
#include "tests/support/cursor/CursorTable.h"

namespace qdb::test {

enum TallyColumn : std::int32_t { tcID, tcName, tcHits };

inline void CreateTallies(TQDBLocalSession& Session) {
  CreateTable(Session, "Tallies", {{"ID", aftInteger}, {"Name", aftString, 20, true}, {"Hits", aftInteger}},
              {{"idxID", {"ID"}, true, true}, {"idxName", {"Name"}}});
  CursorTable tallies(Session, "Tallies");
  for (std::int64_t id : {1, 2, 3}) tallies.Append({id, "tally " + std::to_string(id), std::int64_t{0}});
}

inline std::int64_t Hits(CursorTable& Tallies, std::int64_t ID) {
  if (!Tallies.SeekKey({ID})) return -1;
  return std::get<std::int64_t>(Tallies.CurrentRow()[tcHits]);
}

// The locks a connection holds beyond the ltIS of its open cursors and the ltS its
// reads keep for a stretch on a shared file.
inline std::vector<TQDBLockType> ChangeLocks(TQDBLocalSession& Session) {
  auto& database = static_cast<TQDBDiskDatabaseData&>(*Session.DatabaseData());
  std::vector<TQDBLockType> kinds;
  for (const TQDBTableLockItem& item : database.TableLockManager()->SessionLocks(Session.SessionID).Items())
    if (item.LockType != ltIS && item.LockType != ltS) kinds.push_back(item.LockType);
  return kinds;
}

}  // namespace qdb::test
