#pragma once
// TQDBIndexPosition: a place inside one index, made by that index (the B-tree's key
// path derives from it). Callers hold it and hand it back to the index, the planner or
// a record bitmap, which numbers its bits by it.

#include <cstdint>

namespace qdb {

class TQDBIndexPosition {
public:
  virtual ~TQDBIndexPosition() = default;

  // The position as a bit number of a record bitmap, for an index with at most
  // MaxEntriesPerPage entries on a page; FillItemsByBitmapRecNo is the inverse.
  virtual std::int64_t GetBitmapRecNoByIndexPosition(std::int32_t MaxEntriesPerPage) const = 0;
  virtual void FillItemsByBitmapRecNo(std::int64_t RecordNo, std::int32_t MaxEntriesPerPage) = 0;
};

}  // namespace qdb
