#pragma once
// TQDBIndexPositionCache: where a cursor last stood in an index, kept so that the next
// step along the index need not search again. It is current only while its table
// state equals the table's; the index and the planner fill it.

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

  // Whether the cache stands on RecordID of that index at that table state: the record
  // is then still there and the cached position still leads to it.
  bool IsAt(std::int32_t aIndexID, TQDBPageItemID aRecordID, std::int32_t aTableState) const {
    return Position != nullptr && IndexID == aIndexID && RecordID == aRecordID && TableState == aTableState;
  }
};

}  // namespace qdb
