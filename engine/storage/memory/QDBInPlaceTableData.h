#pragma once
// TQDBInPlaceTableData: the table object of a store whose index pages are changed in
// place (TQDBInPlacePageManager: the in-memory and temporary databases, which keep no
// database-wide page manager and so have nothing that a commit could apply later).
//
// The table applies its page changes after every change, inside a transaction and a
// batch update too, so that no uncommitted page outlives the change that made it. A
// cancel keeps what the pages hold, and a failed record change is taken back by the
// table step by step, in reverse order. Transactions therefore do not cover these
// tables.

#include "engine/storage/tables/QDBTableData.h"

namespace qdb {

class TQDBInPlaceTableData : public TQDBTableData {
public:
  using TQDBTableData::TQDBTableData;

  void ApplyChanges(std::int32_t SessionID, bool InTransaction) override;
  void CancelChanges(std::int32_t SessionID, bool InTransaction) override;

protected:
  bool CachedPagesOwnTheirBuffers() const override { return false; }
};

}  // namespace qdb
