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
  // 20017 while cursors are open (unless DesignMode); then the table frees itself,
  // except in design mode with cursors still open. The caller must not use it after.
  void DeleteTable(TQDBCursor* Cursor, bool DesignMode) override;

protected:
  static constexpr std::int32_t kSystemSession = -2;

  bool CachedPagesOwnTheirBuffers() const override { return false; }
  // The session a structural change works in: the cursor's, else the system session.
  static std::int32_t SessionOf(const TQDBCursor* Cursor);
  // Applies the pages of SessionID and of the system session.
  void ApplyPages(std::int32_t SessionID);
  // Runs Work and applies the pages after it, also when it fails: a cancel undoes
  // nothing on these stores, so pages a failed step changed are kept as they are.
  template <class Work>
  void WithPagesApplied(std::int32_t SessionID, Work work) {
    try {
      work();
    } catch (...) {
      try {
        ApplyPages(SessionID);
      } catch (...) {
        // The error that ended the work is the one reported.
      }
      throw;
    }
    ApplyPages(SessionID);
  }
};

}  // namespace qdb
