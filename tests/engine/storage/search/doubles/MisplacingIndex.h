#pragma once
// MisplacingIndex: a B-tree index that, once told, answers the position lookup of one
// record with the entry of another record of the same key, as an index out of step
// with its table would.

#include <memory>
#include <optional>
#include <utility>

#include "engine/storage/btree/QDBBTreeRecordIndex.h"

namespace qdb::test {

// The record asked for and the record whose entry answers instead.
using Misplacement = std::optional<std::pair<TQDBPageItemID, TQDBPageItemID>>;

class MisplacingIndex : public TQDBBTreeRecordIndex {
public:
  MisplacingIndex(TQDBBaseIndexManager& IndexManager, const Misplacement& Plan)
      : TQDBBTreeRecordIndex(IndexManager), FPlan(Plan) {}

  bool GetIndexPosition(std::int32_t SessionID, TQDBPageItemID RecordID, const std::uint8_t* RecordBuffer,
                        TQDBIndexPosition& IndexPosition) override {
    if (FPlan && FPlan->first == RecordID) RecordID = FPlan->second;
    return TQDBBTreeRecordIndex::GetIndexPosition(SessionID, RecordID, RecordBuffer, IndexPosition);
  }

private:
  const Misplacement& FPlan;
};

class MisplacingIndexFactory : public TQDBIndexFactory {
public:
  std::unique_ptr<TQDBIndex> CreateIndexObject(TQDBBaseIndexManager& IndexManager) override {
    return std::make_unique<MisplacingIndex>(IndexManager, Plan);
  }

  Misplacement Plan;
};

}  // namespace qdb::test
