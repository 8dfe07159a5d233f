#pragma once
// TQDBIndexPositionCache: where a cursor last stood in an index, kept so that the next
// step along the index need not search again. It is current only while its table
// state equals the table's within the same generation of that state; the index and
// the planner fill it.

#include <cstdint>
#include <memory>

#include "engine/storage/file/QDBPageItemID.h"
#include "engine/storage/search/QDBIndexPosition.h"

namespace qdb {

struct TQDBIndexPositionCache {
  std::unique_ptr<TQDBIndexPosition> Position;
  std::int32_t IndexID = -1;
  TQDBPageItemID RecordID{0, 0};
  std::int32_t TableState = -1;
  std::uint64_t TableStateGeneration = 0;

  // Whether the cache stands on RecordID of that index at that table state: the record
  // is then still there and the cached position still leads to it.
  bool IsAt(std::int32_t aIndexID, TQDBPageItemID aRecordID, std::int32_t aTableState) const {
    return Position != nullptr && IndexID == aIndexID && RecordID == aRecordID && TableState == aTableState;
  }

  // Called before the cache is used: a position taken in another generation of the
  // table state no longer matches any state, whatever value the counter has now. The
  // position itself goes too, with whatever it keeps stamped with the old state.
  void KeepOnlyWithin(std::uint64_t Generation) {
    if (Generation == TableStateGeneration) return;
    Position.reset();
    TableState = -1;
    TableStateGeneration = Generation;
  }
};

}  // namespace qdb
