#include "engine/sql/statements/KeptStatementTable.h"

#include <atomic>

#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/foundation/memory/QDBException.h"

namespace qdb {

namespace {

constexpr std::int32_t kTableLockedCode = 20209;

std::uint64_t NextMaking() {
  static std::atomic<std::uint64_t> making{0};
  return ++making;
}

TQDBLocalCursor* LocalCursorOf(TQDBTable& Table) {
  return Table.Active() ? dynamic_cast<TQDBLocalCursor*>(Table.Handle()) : nullptr;
}

}  // namespace

TQDBTable& TKeptStatementTable::Open(const std::function<TQDBSQLTableObjects()>& Make) {
  if (FSuspended && Resume()) return *FObjects.Table;
  FObjects = {};
  FObjects = Make();
  FMaking = NextMaking();
  FObjects.Table->Open();
  return *FObjects.Table;
}

bool TKeptStatementTable::Resume() {
  FSuspended = false;
  try {
    return ResumeTable(*FObjects.Table);
  } catch (...) {
    FObjects = {};
    throw;
  }
}

void TKeptStatementTable::Release() noexcept {
  if (!FObjects.Table) return;
  if (FObjects.Database == nullptr && SuspendTable(*FObjects.Table)) {
    FSuspended = true;
    return;
  }
  try {
    FObjects.Table->Close();
  } catch (...) {
    // The run's own outcome stands; the component goes all the same.
  }
  FObjects = {};
}

bool TKeptStatementTable::SuspendTable(TQDBTable& Table) noexcept {
  try {
    TQDBLocalCursor* cursor = LocalCursorOf(Table);
    return cursor != nullptr && Table.State() == plat::dsBrowse && cursor->SuspendTable();
  } catch (...) {
    // A table that cannot be let go is not kept.
    return false;
  }
}

bool TKeptStatementTable::ResumeTable(TQDBTable& Table) {
  TQDBLocalCursor* cursor = LocalCursorOf(Table);
  if (cursor == nullptr) return false;
  try {
    return cursor->ResumeTable();
  } catch (const EQDBException& e) {
    // A locked table is refused as an open would refuse it, after the same tries; any
    // other failure is left to the open of a new component, which reports it as a
    // first run does.
    if (e.NativeError != kTableLockedCode) return false;
    throw;
  }
}

}  // namespace qdb
