#pragma once
// TQDBIndexPosition: a place inside one index, made by that index (the B-tree's key
// path derives from it). Callers only hold it and hand it back to the index, the
// planner or a record bitmap.

namespace qdb {

class TQDBIndexPosition {
public:
  virtual ~TQDBIndexPosition() = default;
};

}  // namespace qdb
